// Reads a fuzzer's raw bytes as the numeric arguments of an export, and checks its contract.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "calcframe/calcframe.h"

namespace calcframe_fuzz {

// Consumes the input front to back; past its end every value reads as zero bytes.
class Bytes {
public:
    Bytes(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <class T>
    T Take() {
        T value;
        unsigned char raw[sizeof(T)] = {};
        const size_t n = size_ < sizeof(T) ? size_ : sizeof(T);
        if (n > 0) std::memcpy(raw, data_, n);
        data_ += n;
        size_ -= n;
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }

private:
    const std::uint8_t* data_;
    size_t size_;
};

inline std::uint64_t Bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline bool Same(double a, double b) { return Bits(a) == Bits(b); }

[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "contract broken: %s\n", what);
    std::abort();
}

inline void Check(bool ok, const char* what) {
    if (!ok) Broken(what);
}

// An output record between two guard zones, every byte set to a pattern no export writes.
template <class Record>
struct Guarded {
    static constexpr unsigned char kPattern = 0xA5;
    unsigned char before[64];
    Record record;
    unsigned char after[64];

    Guarded() { std::memset(static_cast<void*>(this), kPattern, sizeof *this); }

    bool GuardsIntact() const {
        for (unsigned char b : before)
            if (b != kPattern) return false;
        for (unsigned char b : after)
            if (b != kPattern) return false;
        return true;
    }
};

// 0xA5A5... read as a double: the value of a slot nobody wrote.
inline double Unwritten() {
    double v;
    std::memset(&v, Guarded<double>::kPattern, sizeof v);
    return v;
}

}  // namespace calcframe_fuzz
