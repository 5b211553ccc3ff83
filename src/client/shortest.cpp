// The shortest round-trip text of a double, as std::to_chars writes it, at a fraction of its cost: the
// digits from fmt's Dragonbox (the same shortest digits as the Ryu behind libstdc++'s to_chars), laid
// out by to_chars' rule. A batch row writes two or three numbers: this is where its time went.
//
// The rule: of the plain (%f) and the scientific (%e) spelling of the shortest digits, the shorter;
// on a tie, the plain one. Where the plain spelling needs more digits than the shortest (an integer at
// or above 2^53, printed exactly), and for zero and non-finite values, std::to_chars itself writes it.
// tests/client_test.cpp holds the two to the byte on millions of values.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "client/numbers.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#error "WriteEight below lays digits out for a little-endian machine"
#endif

namespace calcframe::client {
namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Copies 24 bytes: every digit string here is at most 17, and both buffers have the room, so that a
// fixed-size copy (a few moves) replaces a call to memcpy.
inline void Copy24(char* to, const char* from) { std::memcpy(to, from, 24); }

// The eight decimal digits of v < 10^8, leading zeros included, in one 64-bit word: split into halves
// of four digits, quarters of two and single digits by multiply-and-shift divisions, exact in their
// ranges ((v * 10486) >> 20 is v / 100 for v < 43699, (v * 103) >> 10 is v / 10 for v < 179), each
// part in its own lane, the first digit in the lowest byte. (Little-endian: x86-64, ARM64, WebAssembly.)
inline void WriteEight(char* out, std::uint32_t v) {
    std::uint64_t t = (v / 10000) | (static_cast<std::uint64_t>(v % 10000) << 32);
    std::uint64_t q = ((t * 10486) >> 20) & 0x0000007F0000007FULL;
    t = q | ((t - 100 * q) << 16);
    q = ((t * 103) >> 10) & 0x000F000F000F000FULL;
    t = q | ((t - 10 * q) << 8);
    t += 0x3030303030303030ULL;
    std::memcpy(out, &t, 8);
}

constexpr std::uint64_t kPowers[] = {1,
                                     10,
                                     100,
                                     1000,
                                     10000,
                                     100000,
                                     1000000,
                                     10000000,
                                     100000000,
                                     1000000000,
                                     10000000000,
                                     100000000000,
                                     1000000000000,
                                     10000000000000,
                                     100000000000000,
                                     1000000000000000,
                                     10000000000000000,
                                     100000000000000000};

inline int DigitCount(std::uint64_t v) {
#if defined(_MSC_VER) && !defined(__clang__)
    int n = 1;
    while (n < 17 && v >= kPowers[n]) ++n;
    return n;
#else
    const int bits = 64 - __builtin_clzll(v);
    const int guess = (bits * 1233) >> 12;  // floor(bits * log10(2)): the digits, or one fewer
    return guess + (v >= kPowers[guess] ? 1 : 0);
#endif
}

char* ToChars(char* out, double v, bool decimalComma) {
#if defined(__EMSCRIPTEN__)  // its libc++ has no floating-point to_chars: the same text by other means
    char* end = out;
    if (v == 0.0 || !std::isfinite(v)) {  // "0", "-0", "inf", "-inf", "nan", "-nan"
        end += std::snprintf(out, kShortestRoom, "%.0f", v);
    } else {  // beyond 2^53 * 1e292: the shortest digits, in scientific notation (e+308), as to_chars writes them
        end = fmt::format_to(out, "{}", v);
    }
#else
    const auto [end, ec] = std::to_chars(out, out + kShortestRoom, v);
    if (ec != std::errc()) return out;
#endif
    if (decimalComma) std::replace(out, end, '.', ',');
    return end;
}

}  // namespace

char* WriteShortest(char* out, double v, bool decimalComma) {
    const double magnitude = std::fabs(v);
    if (!(magnitude > 0.0 && magnitude < 0x1p53 * 1e292)) {  // zero, huge or not finite: the library's own
        return ToChars(out, v, decimalComma);
    }
    const auto decimal = fmt::detail::dragonbox::to_decimal(v);
    // The significand's digits (at most 17, no trailing zero), right-aligned before buffer + 20:
    // all seventeen written, leading zeros too, eight at a time in 32-bit arithmetic.
    char buffer[48];
    const std::uint64_t s = decimal.significand;
    const std::uint64_t high = s / 100000000;
    WriteEight(buffer + 12, static_cast<std::uint32_t>(s - high * 100000000));
    WriteEight(buffer + 4, static_cast<std::uint32_t>(high % 100000000));
    buffer[3] = static_cast<char>('0' + high / 100000000);
    const int n = DigitCount(s);
    const char* const digits = buffer + 20 - n;
    const int point = n + decimal.exponent;  // v = 0.digits x 10^point
    const int exponent = point - 1, absolute = exponent < 0 ? -exponent : exponent;
    const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + (absolute >= 100 ? 3 : 2);
    const int plainLength = point <= 0 ? 2 - point + n : point < n ? n + 1 : point;
    if (plainLength <= scientificLength && point > n && magnitude >= 0x1p53) {
        return ToChars(out, v, decimalComma);  // an exact integer's digits
    }
    const char mark = decimalComma ? ',' : '.';
    if (v < 0) *out++ = '-';
    if (plainLength <= scientificLength) {
        if (point <= 0) {  // 0.000ddd: at most four zeros, or the scientific form is shorter
            std::memcpy(out, "0.0000000", 8);
            out[1] = mark;
            out += 2 - point;
            Copy24(out, digits);
            return out + n;
        }
        if (point < n) {  // ddd.ddd
            Copy24(out, digits);
            out[point] = mark;
            Copy24(out + point + 1, digits + point);
            return out + n + 1;
        }
        Copy24(out, digits);  // ddd000: below 2^53 the integer's own digits, at most 16
        constexpr char kZeros[16] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
        std::memcpy(out + n, kZeros, sizeof kZeros);
        return out + point;
    }
    *out++ = digits[0];
    if (n > 1) {
        *out++ = mark;
        Copy24(out, digits + 1);
        out += n - 1;
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    if (absolute >= 100) *out++ = static_cast<char>('0' + absolute / 100);
    std::memcpy(out, kPairs + static_cast<std::ptrdiff_t>(2 * (absolute % 100)), 2);
    return out + 2;
}

char* PrecisionChars(char* out, size_t room, double v, std::chars_format format, int precision) {
#if defined(__EMSCRIPTEN__)
    const int n = std::snprintf(out, room, format == std::chars_format::fixed ? "%.*f" : "%.*g", precision, v);
    return n < 0 || static_cast<size_t>(n) >= room ? out : out + n;
#else
    const auto result = std::to_chars(out, out + room, v, format, precision);
    return result.ec == std::errc() ? result.ptr : out;
#endif
}

}  // namespace calcframe::client
