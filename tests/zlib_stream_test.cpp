// The browser build's stored zlib stream, read back by zlib itself, and its CRC-32 against zlib's.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "diagram/zlib_stream.h"

namespace calcframe::diagram {
namespace {

TEST(StoredZlibStream, ZlibReadsBackWhatWasStored) {
    std::mt19937 random(7);
    // Empty, one byte, the block size and either side of it, several blocks, a diagram raster's size.
    for (size_t size : {0u, 1u, 65534u, 65535u, 65536u, 200000u, 130910u}) {
        std::string raw(size, '\0');
        for (char& c : raw) c = static_cast<char>(random() % 7 == 0 ? random() : 0);
        const std::string stream = ZlibStream(raw);
        std::string back(size + 1, '\0');
        uLongf got = static_cast<uLongf>(back.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &got, reinterpret_cast<const Bytef*>(stream.data()),
                             static_cast<uLong>(stream.size())),
                  Z_OK)
            << size;
        back.resize(got);
        EXPECT_EQ(back, raw) << size;
        EXPECT_EQ(Crc32(raw), crc32(0, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size())))
            << size;
    }
}

}  // namespace
}  // namespace calcframe::diagram
