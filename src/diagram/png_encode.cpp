/*
 * Packs RGBA pixels into a PNG held in a string, and turns bytes into Base64 text. EncodePng
 * filters the rows, has ZlibStream compress them, and wraps header, data and end mark with Chunk,
 * which adds each length and checksum. A failed compression comes back as an empty string.
 */
#include "diagram/png_encode.h"

#include <algorithm>
#include <cstdint>

#include "diagram/zlib_stream.h"

namespace calcframe::diagram {
namespace {

// Most significant byte first, the order PNG uses for its integers.
void PutU32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The length counts the data alone, while the CRC covers the type and the data; `type` must hold
// four characters.
void Chunk(std::string& png, const char* type, const std::string& data) {
    PutU32(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    PutU32(png, Crc32(body));
}

}  // namespace

std::string EncodePng(int width, int height, const std::vector<unsigned char>& rgba) {
    // Each row starts with filter 1 (each byte minus the one a pixel to its left): smooth colours
    // become runs of small numbers that deflate well.
    const size_t stride = static_cast<size_t>(width) * 4;
    std::string raw;
    raw.reserve((stride + 1) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        const unsigned char* p = rgba.data() + stride * static_cast<size_t>(row);
        raw.push_back(1);
        // The difference wraps modulo 256, which a decoder undoes by adding: 5 after 250 is stored
        // as 11. The first pixel has no left neighbour and is stored as it is.
        for (size_t i = 0; i < stride; ++i) raw.push_back(static_cast<char>(p[i] - (i >= 4 ? p[i - 4] : 0)));
    }
    const std::string deflated = ZlibStream(raw);
    if (deflated.empty()) return "";

    std::string header;
    PutU32(header, static_cast<std::uint32_t>(width));
    PutU32(header, static_cast<std::uint32_t>(height));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, filtered rows, no interlace
    std::string png = "\x89PNG\r\n\x1A\n";
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", deflated);
    Chunk(png, "IEND", "");
    return png;
}

std::string Base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    auto byte = [&](size_t i) {
        return i < bytes.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) : 0U;
    };
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        const size_t present = std::min<size_t>(bytes.size() - i, 3);  // 1 to 3 bytes give 2 to 4 digits
        // The single byte 77 gives v = 0x4D0000 and present = 1, so digits 19 and 16 are written
        // and two pads follow: "TQ==".
        for (size_t k = 0; k < 4; ++k) out.push_back(k <= present ? kDigits[(v >> (18 - 6 * k)) & 63] : '=');
    }
    return out;
}

}  // namespace calcframe::diagram
