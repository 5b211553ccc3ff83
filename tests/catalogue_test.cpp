// Self-description and auxiliary entries through the loaded plug-in, checked byte by byte on host records.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "test_support.h"

namespace calcframe_test {
namespace {

using Bytes = std::vector<unsigned char>;

// A host record as the host hands it over: every byte 0xFF.
Bytes Prefilled(size_t size) { return Bytes(size, 0xFF); }

// The cast to unsigned comes before the shifts so that a negative value is split by its two's
// complement bits, low byte first: -3051 is 0xFFFFF415 and is stored as 15 F4 FF FF. Nothing
// checks the offset, so the caller must leave four bytes after it.
void PutI32(Bytes& b, size_t offset, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * i));
}
void PutU16(Bytes& b, size_t offset, std::uint16_t v) {
    b[offset] = static_cast<unsigned char>(v);
    b[offset + 1] = static_cast<unsigned char>(v >> 8);
}
// Shifting the 64-bit pattern fixes the order as low byte first, whatever the byte order of the
// machine running the test.
void PutF64(Bytes& b, size_t offset, double v) {
    const std::uint64_t bits = Bits(v);
    for (int i = 0; i < 8; ++i) b[offset + i] = static_cast<unsigned char>(bits >> (8 * i));
}

::testing::AssertionResult SameBytes(const std::string& title, const Bytes& expected, const Bytes& actual) {
    // The length of `expected` bounds the loop, so `actual` must be at least as long, and any
    // bytes it has beyond that go uncompared.
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            // The bytes are cast to int so that they print as numbers, not as characters.
            return ::testing::AssertionFailure()
                   << title << ": byte " << i << " expected " << int(expected[i]) << ", actual " << int(actual[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Capability, WritesBytesZeroToTwentySevenAndReturnsZero) {
    Bytes record = Prefilled(32);
    EXPECT_EQ(Plugin().getCapability(reinterpret_cast<CapabilityRecord*>(record.data())), 0);
    // Starting from the same 0xFF fill makes bytes 28 to 31 a guard: a write past the seven
    // integers shows up as a mismatch.
    Bytes expected = Prefilled(32);
    PutI32(expected, 0, 3051);
    PutI32(expected, 4, 1300);
    PutI32(expected, 8, 4);
    PutI32(expected, 12, 1);
    PutI32(expected, 16, 3);
    PutI32(expected, 20, 0);
    PutI32(expected, 24, 0);
    EXPECT_TRUE(SameBytes("capability record", expected, record));
}

TEST(Items, EachItemIsCopiedUpToByteSixtySix) {
    // In the two difference rows the second code is 50000 plus the magnitude of the first, as in
    // -3051 and 53051.
    const struct {
        std::int32_t code, secondCode;
        double presets[4];
        std::int32_t difference, slot;
    } items[] = {
        {3051, 3051, {100.0, 0.0, 100.0, 80.0}, 0, 0},
        {3052, 3052, {100.0, 0.0, 100.0, 80.0}, 0, 1},
        {-3051, 53051, {20.0, -20.0, 1.0, -1.0}, 1, 0},
        {-3052, 53052, {20.0, -20.0, 1.0, -1.0}, 1, 1},
    };
    for (std::int32_t index = 0; index < 4; ++index) {
        Bytes record = Prefilled(72);
        EXPECT_EQ(Plugin().getItem(index, reinterpret_cast<ItemRecord*>(record.data())), 1);
        Bytes expected = Prefilled(72);
        PutI32(expected, 0, items[index].code);
        PutI32(expected, 4, items[index].secondCode);
        PutI32(expected, 8, 2);
        PutI32(expected, 12, 3);
        PutI32(expected, 16, 10);
        // These two 16-bit zeros fill bytes 20 to 23, so the doubles start at 24 and end at byte
        // 55, just before the next integer.
        PutU16(expected, 20, 0);
        PutU16(expected, 22, 0);
        for (int p = 0; p < 4; ++p) PutF64(expected, 24 + 8 * p, items[index].presets[p]);
        PutI32(expected, 56, items[index].difference);
        PutI32(expected, 60, items[index].slot);
        PutU16(expected, 64, 0);
        EXPECT_TRUE(SameBytes("item " + std::to_string(index), expected, record));  // 66..71 stay 0xFF
    }
}

TEST(Items, IndicesOutsideTheCatalogueWriteNothing) {
    // 4 is the first index past the four items; the two extremes cover range checks that overflow.
    for (std::int32_t index : {4, 5, -1, std::int32_t{INT32_MIN}, std::int32_t{INT32_MAX}}) {
        Bytes record = Prefilled(72);
        EXPECT_EQ(Plugin().getItem(index, reinterpret_cast<ItemRecord*>(record.data())), 0) << index;
        EXPECT_TRUE(SameBytes("item " + std::to_string(index), Prefilled(72), record));
    }
}

TEST(Parameters, DefaultsAreTheEqualEnergyWhite) {
    // The fill of -1.0 differs from the default of 100.0, so a skipped parameter fails, and the
    // fourth element shows a write past the third.
    double parameters[4] = {-1.0, -1.0, -1.0, -1.0};
    EXPECT_EQ(Plugin().getParameterDef(parameters), 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Same("parameter " + std::to_string(i), 100.0, parameters[i]));
    EXPECT_TRUE(Same("beyond the three parameters", -1.0, parameters[3]));
}

TEST(Difference, SecondMinusFirstSlotBySlot) {
    const DominantResult a = {360.0, 50.0, 1.0}, b = {-380.0, 40.0, -1.0};
    // The differences are neither wrapped nor limited: -380 - 360 stays -740, and the sign slot
    // gives -1 - 1 = -2.
    const DominantResult expected = {-740.0, -10.0, -2.0};
    DominantResult out = {};
    EXPECT_EQ(Plugin().difference(&a, &b, &out), 1);
    ExpectResult("b - a", expected, out, true);

    // Copies serve as the outputs because `a` and `b` must stay intact as operands for the calls
    // that follow.
    DominantResult intoA = a, intoB = b;
    EXPECT_EQ(Plugin().difference(&intoA, &b, &intoA), 1);
    ExpectResult("out aliasing a", expected, intoA, true);
    EXPECT_EQ(Plugin().difference(&a, &intoB, &intoB), 1);
    ExpectResult("out aliasing b", expected, intoB, true);
    DominantResult both = a;
    EXPECT_EQ(Plugin().difference(&both, &both, &both), 1);
    ExpectResult("a - a", {0.0, 0.0, 0.0}, both, true);

    // No slot is tested: invalid markers are subtracted like any value.
    EXPECT_EQ(Plugin().difference(&kAllInvalid, &a, &out), 1);
    // The marker is the first operand here, so it is subtracted from each slot of `a`.
    ExpectResult("a - invalid", {360.0 - kInvalid, 50.0 - kInvalid, 1.0 - kInvalid}, out, true);
}

TEST(UnsupportedEntries, ReturnMinusOne) {
    EXPECT_EQ(Plugin().equation(), -1);
    EXPECT_EQ(Plugin().getStringResult(), -1);
}

TEST(Description, NullRecordsAreNeverWrittenThrough) {
    const DominantResult a = {360.0, 50.0, 1.0};
    // `out` starts as a copy of `a`, so writing a zero difference or clearing it would be noticed
    // in the final check.
    DominantResult out = a;
    EXPECT_EQ(Plugin().getCapability(nullptr), -1);
    // Index 0 is valid, yet a null record gives 0, the same answer as an index out of range, while
    // the other entries here return -1.
    EXPECT_EQ(Plugin().getItem(0, nullptr), 0);
    EXPECT_EQ(Plugin().getParameterDef(nullptr), -1);
    EXPECT_EQ(Plugin().difference(nullptr, &a, &out), -1);
    EXPECT_EQ(Plugin().difference(&a, nullptr, &out), -1);
    EXPECT_EQ(Plugin().difference(&a, &a, nullptr), -1);
    ExpectResult("untouched", a, out, true);
}

}  // namespace
}  // namespace calcframe_test
