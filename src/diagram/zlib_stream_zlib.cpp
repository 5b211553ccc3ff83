/*
 * Compresses byte strings in memory with zlib and, independently, computes CRC-32 checksums.
 */
#include <zlib.h>

#include "diagram/zlib_stream.h"

namespace calcframe::diagram {

std::string ZlibStream(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string deflated(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK) {
        // Even empty input deflates to a non-empty stream, so an empty result means failure.
        return "";
    }
    // compress2 has replaced the worst-case bound in size with the actual length.
    deflated.resize(size);
    return deflated;
}

std::uint32_t Crc32(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace calcframe::diagram
