// The two zlib services a PNG needs: a zlib stream of the filtered rows and the chunks' CRC-32.
// zlib_stream_zlib.cpp compresses with zlib; zlib_stream_stored.cpp, for builds without zlib (the
// browser's), writes the same data as stored blocks: a valid stream, larger, the same picture.
#pragma once

#include <cstdint>
#include <string>

namespace calcframe::diagram {

// `raw` as a zlib stream (RFC 1950); "" when it cannot be made.
std::string ZlibStream(const std::string& raw);

// The CRC-32 of `bytes` (ISO 3309, as PNG and zlib define it).
std::uint32_t Crc32(const std::string& bytes);

}  // namespace calcframe::diagram
