// RFC 1950/1951 without compression: a two-byte header, the data in stored blocks of at most 65 535
// bytes (each: final bit and type 00, LEN and its complement, little-endian), the Adler-32 at the end.
#include <array>
#include <numeric>

#include "diagram/zlib_stream.h"

namespace calcframe::diagram {
namespace {

constexpr std::array<std::uint32_t, 256> CrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = CrcTable();

}  // namespace

std::string ZlibStream(const std::string& raw) {
    std::string out = "\x78\x01";  // deflate, 32 KiB window, no dictionary; (0x78 * 256 + 1) % 31 == 0
    constexpr size_t kBlock = 65535;
    size_t at = 0;
    do {
        const size_t n = raw.size() - at < kBlock ? raw.size() - at : kBlock;
        out.push_back(at + n == raw.size() ? '\x01' : '\x00');
        const unsigned len = static_cast<unsigned>(n), nlen = ~len & 0xFFFFU;
        for (unsigned v : {len, nlen}) {
            out.push_back(static_cast<char>(v & 0xFFU));
            out.push_back(static_cast<char>(v >> 8));
        }
        out.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;  // Adler-32, modulo 65521 every byte: fast enough for a diagram's raster
    for (unsigned char c : raw) {
        a = (a + c) % 65521U;
        b = (b + a) % 65521U;
    }
    const std::uint32_t adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((adler >> shift) & 0xFFU));
    return out;
}

std::uint32_t Crc32(const std::string& bytes) {
    const std::uint32_t c = std::accumulate(bytes.begin(), bytes.end(), 0xFFFFFFFFU, [](std::uint32_t crc, char byte) {
        return kCrcTable[(crc ^ static_cast<unsigned char>(byte)) & 0xFFU] ^ (crc >> 8);
    });
    return c ^ 0xFFFFFFFFU;
}

}  // namespace calcframe::diagram
