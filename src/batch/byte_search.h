// Finding the next of a few bytes (a line break, a quote, the delimiter) sixteen bytes at a time: the
// batch's records and fields are cut where these bytes are, and every other byte is only skipped.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif
#define CALCFRAME_BATCH_SSE2 1
#endif

namespace calcframe::batch {

// Up to four bytes to look for (repeat one to look for fewer).
class ByteSet {
public:
    ByteSet(char a, char b, char c, char d)
        :
#ifdef CALCFRAME_BATCH_SSE2
          va_(_mm_set1_epi8(a)),
          vb_(_mm_set1_epi8(b)),
          vc_(_mm_set1_epi8(c)),
          vd_(_mm_set1_epi8(d)),
#endif
          a_(a),
          b_(b),
          c_(c),
          d_(d) {
    }

    [[nodiscard]] bool Has(char x) const { return x == a_ || x == b_ || x == c_ || x == d_; }

    // The first byte of [from, end) in the set, or end. The bytes from `floor` (at most `from`) to `end`
    // are readable: a last block shorter than sixteen is read as the sixteen bytes before `end` when
    // they lie there, the bytes before `from` masked off.
    [[nodiscard]] const char* Find(const char* floor, const char* from, const char* end) const {
#ifdef CALCFRAME_BATCH_SSE2
        for (; end - from >= 16; from += 16) {
            const unsigned mask = Mask(from);
            if (mask != 0) return from + FirstBit(mask);
        }
        if (from == end) return end;
        if (end - floor >= 16) {
            const auto skipped = static_cast<unsigned>(16 - (end - from));  // bytes of the block before `from`
            const unsigned mask = Mask(end - 16) >> skipped;
            return mask != 0 ? from + FirstBit(mask) : end;
        }
#else
        (void)floor;
#endif
        while (from != end && !Has(*from)) ++from;
        return from;
    }

private:
#ifdef CALCFRAME_BATCH_SSE2
    [[nodiscard]] unsigned Mask(const char* p) const {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va_), _mm_cmpeq_epi8(v, vb_)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, vc_), _mm_cmpeq_epi8(v, vd_)));
        return static_cast<unsigned>(_mm_movemask_epi8(hit));
    }
    static unsigned FirstBit(unsigned mask) {
#if defined(_MSC_VER) && !defined(__clang__)
        unsigned long at = 0;
        _BitScanForward(&at, mask);
        return static_cast<unsigned>(at);
#else
        return static_cast<unsigned>(__builtin_ctz(mask));
#endif
    }
    __m128i va_, vb_, vc_, vd_;
#endif
    char a_, b_, c_, d_;
};

}  // namespace calcframe::batch
