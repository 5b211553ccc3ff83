// A caller may run with floating-point exceptions unmasked (some Windows hosts do): for the length of
// a call every exception is masked, so that no input (a NaN, an overflowing white) can trap, and the
// caller's control and status words are put back as they were. Rounding mode and the other control
// bits are left alone, so every result keeps its bits; a caller with every exception masked (the usual
// case) pays two register reads.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#include <xmmintrin.h>
#define CALCFRAME_X86 1
#endif

namespace calcframe {

class MaskedExceptions {
public:
#ifdef CALCFRAME_X86
    MaskedExceptions() : csr_(_mm_getcsr()) {
        if ((csr_ & kSseMasks) != kSseMasks) {
            _mm_setcsr(csr_ | kSseMasks);
            restoreSse_ = true;
        }
#if defined(__GNUC__) || defined(__clang__)
        // The x87 unit: the C library's atan2 may use it (MinGW's does). fnstenv saves the environment and
        // masks every x87 exception; fldenv puts it back, status word included, so none is left pending.
        std::uint16_t cw = 0;
        __asm__ volatile("fnstcw %0" : "=m"(cw));
        if ((cw & kX87Masks) != kX87Masks) {
            __asm__ volatile("fnstenv %0" : "=m"(x87_));
            restoreX87_ = true;
        }
#endif
    }
#else
    MaskedExceptions() = default;
#endif
    ~MaskedExceptions() {
#ifdef CALCFRAME_X86
#if defined(__GNUC__) || defined(__clang__)
        if (restoreX87_) __asm__ volatile("fldenv %0" : : "m"(x87_));
#endif
        if (restoreSse_) _mm_setcsr(csr_);
#endif
    }
    MaskedExceptions(const MaskedExceptions&) = delete;
    MaskedExceptions& operator=(const MaskedExceptions&) = delete;
    MaskedExceptions(MaskedExceptions&&) = delete;
    MaskedExceptions& operator=(MaskedExceptions&&) = delete;

private:
#ifdef CALCFRAME_X86
    static constexpr unsigned kSseMasks = 0x1F80;  // MXCSR bits 7-12: invalid ... precision masked
    static constexpr std::uint16_t kX87Masks = 0x3F;  // control word bits 0-5
    unsigned csr_ = 0;
    bool restoreSse_ = false;
    bool restoreX87_ = false;
    struct {
        std::uint32_t words[7];  // the 28-byte protected-mode environment
    } x87_{};
#endif
};

}  // namespace calcframe
