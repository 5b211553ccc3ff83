// Counting line ends sixteen bytes at a time: the reader cuts input without quotes into chunks of whole
// records at a line end without scanning the records one by one (each chunk's worker does).
#pragma once

#include <cstddef>

#include "batch/byte_search.h"

namespace calcframe::batch {

struct LineEnds {
    size_t count = 0;  // line ends found
    size_t end = 0;  // the offset just past the last of them (0 when none)
};

// The set bits of a 16-bit mask (without the POPCNT instruction, which the baseline x86-64 lacks).
inline size_t BitCount(unsigned mask) {
    mask -= (mask >> 1) & 0x5555u;
    mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
    mask = (mask + (mask >> 4)) & 0x0F0Fu;
    return (mask + (mask >> 8)) & 0x1Fu;
}

// The first `most` line ends of [b, b + n), as the record scanner reads them outside quotes: an LF, a
// CRLF, or a CR followed by any other byte. A CR last may be the first half of a CRLF: not counted.
inline LineEnds FindLineEnds(const char* b, size_t n, size_t most) {
    LineEnds found;
    size_t i = 0;
#if defined(CALCFRAME_BATCH_SSE2) && defined(__GNUC__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; i + 16 < n && found.count < most; i += 16) {  // the byte after each block is there to read
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        if ((lfs | crs) == 0) continue;
        const unsigned lfNext = (lfs >> 1) | (b[i + 16] == '\n' ? 0x8000u : 0u);  // an LF after each byte
        unsigned ends = lfs | (crs & ~lfNext);  // the last byte of every line end: a CRLF's LF
        if (ends == 0) continue;  // a CR last whose LF opens the next block
        const size_t c = BitCount(ends);
        if (found.count + c <= most) {
            found.count += c;
            found.end = i + 32 - static_cast<size_t>(__builtin_clz(ends));
            continue;
        }
        for (; found.count < most; ends &= ends - 1, ++found.count) {
            found.end = i + static_cast<size_t>(__builtin_ctz(ends)) + 1;
        }
    }
#endif
    for (; i < n && found.count < most; ++i) {
        if (b[i] == '\n' || (b[i] == '\r' && i + 1 < n && b[i + 1] != '\n')) {
            ++found.count;
            found.end = i + 1;
        }
    }
    return found;
}

}  // namespace calcframe::batch
