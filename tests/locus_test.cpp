// The built-in loci: binding rows to the bit, agreement with the CIE data, selection by observer code.
#include <string>
#include <vector>

#include "cie_data.h"
#include "plugin/observer_argument.h"
#include "test_support.h"

namespace calcframe {
namespace {

using calcframe_test::ChromaticitiesFromData;
using calcframe_test::Chromaticity;
using calcframe_test::Same;

// Pins the two built-in spectral loci and the way an observer code picks one. Selected rows are
// compared to the bit with literals, then the tables are recomputed from the colour-matching data
// files and compared exactly, apart from the stored end of the 2 degree table. The last test
// checks which table and which limits each code yields. Throughout, a table index is the
// wavelength in nm minus kFirstWavelength.
struct BindingRow {
    int nm;
    double x2, y2, x10, y10;
};

// Stored values that bind, shortest round-trip form.
constexpr BindingRow kBindingRows[] = {
    {360, 0.17556023175572394, 0.005293837011448581, 0.18221808014911464, 0.019978378378378382},
    {380, 0.17411223442634155, 0.004963725981452719, 0.18133255941557117, 0.01968502151702997},
    {400, 0.17333686548078087, 0.004796743447266892, 0.17838693115519255, 0.01871085180863477},
    {450, 0.15664093257730707, 0.017704804990891342, 0.15100136132675182, 0.03643891260054143},
    {500, 0.008168028004667443, 0.5384230705117519, 0.005586338649821767, 0.6745430723398649},
    {520, 0.07430242477337497, 0.8338030913402279, 0.1252362491557782, 0.8101944767952011},
    {550, 0.3016037993957512, 0.6923077623715742, 0.3472959375972994, 0.6500899660783639},
    {580, 0.5124863667817968, 0.486590788060857, 0.5385604754728123, 0.4614395245271877},
    {600, 0.6270365997638725, 0.372491145218418, 0.6306292153365453, 0.36937078466345474},
    {650, 0.7259923175416133, 0.2740076824583867, 0.7137130880248534, 0.28628691197514644},
    {698, 0.7346733780105673, 0.2653266219894328, 0.7203442077187153, 0.2796557922812847},
    {699, 0.7346900454441518, 0.26530995455584816, 0.7203537844597521, 0.2796462155402478},
    {700, 0.7346900904285925, 0.2653099095714075, 0.720357558170147, 0.279642441829853},
    {701, 0.7346900904285925, 0.2653099095714075, 0.7203590942298378, 0.27964090577016215},
};

TEST(SpectralLocus, BindingRowsAreStoredToTheBit) {
    for (const BindingRow& row : kBindingRows) {
        // For example, 550 nm is entry 190 and 701 nm is entry 341, the last one.
        const int i = row.nm - kFirstWavelength;
        const std::string nm = std::to_string(row.nm) + " nm";
        EXPECT_TRUE(Same("2 deg x at " + nm, row.x2, kLocusCie1931[i].x));
        EXPECT_TRUE(Same("2 deg y at " + nm, row.y2, kLocusCie1931[i].y));
        EXPECT_TRUE(Same("10 deg x at " + nm, row.x10, kLocusCie1964[i].x));
        EXPECT_TRUE(Same("10 deg y at " + nm, row.y10, kLocusCie1964[i].y));
    }
}

TEST(SpectralLocus, TablesAreTheRatiosOfTheColourMatchingFunctions) {
    struct Case {
        const char* file;
        // A reference, so the case looks at the built-in table itself and not at a copy.
        const SpectralLocus& table;
        int ratioEntries;  // the 2 degree entries past 699 nm hold the stored end value instead
    };
    // 340 entries cover 360 to 699 nm; entries 340 and 341 of the 2 degree table are checked
    // separately after the loop.
    const Case cases[] = {{calcframe_test::kData2Degree, kLocusCie1931, 340},
                          {calcframe_test::kData10Degree, kLocusCie1964, kLocusSize}};
    for (const Case& c : cases) {
        const std::vector<Chromaticity> data = ChromaticitiesFromData(c.file);
        // Must hold before the loop, which indexes the data by table entry.
        ASSERT_EQ(data.size(), static_cast<size_t>(kLocusSize)) << c.file;
        for (int i = 0; i < c.ratioEntries; ++i) {
            const std::string where = std::string(c.file) + " " + std::to_string(kFirstWavelength + i) + " nm";
            EXPECT_TRUE(Same(where + " x", data[i].x, c.table[i].x));
            EXPECT_TRUE(Same(where + " y", data[i].y, c.table[i].y));
        }
    }
    // The stored 2 degree end differs from the ratios in the seventh decimal.
    const std::vector<Chromaticity> data = ChromaticitiesFromData(calcframe_test::kData2Degree);
    // This fails if the 2 degree entry for 700 nm is ever refilled from the ratios.
    EXPECT_NE(data[340].x, kLocusCie1931[340].x);
    // The last two 2 degree entries are one and the same point, so code that walks the whole table
    // must cope with a step of zero length.
    EXPECT_TRUE(Same("2 deg 701 nm equals 700 nm", kLocusCie1931[340].x, kLocusCie1931[341].x));
    EXPECT_TRUE(Same("2 deg 701 nm equals 700 nm", kLocusCie1931[340].y, kLocusCie1931[341].y));
}

// Only the low 16 bits of the code count, and only the value 2 there selects 10 degrees. 0x10002
// and -65534, which is 0xFFFF0002, both end in 0002; 0x7FFF, -2 and 10 do not and fall back to 2
// degrees.
TEST(SpectralLocus, ObserverCodeSelectsTableAndLimits) {
    struct Case {
        std::int32_t code;
        bool tenDegree;
    };
    const Case cases[] = {{0, false},      {1, false}, {3, false},      {10, false},   {-2, false},
                          {0x7FFF, false}, {2, true},  {0x10002, true}, {-65534, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("observer code " + std::to_string(c.code));
        // Addresses are compared, so the observer must refer to the built-in table and not hold a
        // copy with equal values.
        EXPECT_EQ(&ObserverFromArgument(c.code).locus, c.tenDegree ? &kLocusCie1964 : &kLocusCie1931);
        // Index and wavelength limits have to agree: 360 + 339 = 699 and 360 + 341 = 701. The 2
        // degree limit thus stops short of the two stored end entries.
        EXPECT_EQ(ObserverFromArgument(c.code).lastIndex, c.tenDegree ? 341 : 339);
        EXPECT_EQ(ObserverFromArgument(c.code).lastNm, c.tenDegree ? 701.0 : 699.0);
    }
    // Evaluated at compile time, so both the selection and the tables must stay usable in constant
    // expressions. The values are those of the 550 nm binding row.
    static_assert(ObserverFromArgument(1).locus[kAnchorIndex].x == 0.3016037993957512);
    static_assert(ObserverFromArgument(2).locus[kAnchorIndex].y == 0.6500899660783639);
}

}  // namespace
}  // namespace calcframe
