// The client library from inside: the number rules, observers, white points and the one list of
// reasons and warnings that every front end shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/conditions.h"
#include "client/linked_plugin.h"
#include "colour/locus_outline.h"
#include "client/numbers.h"
#include "colour/observer.h"
#include "test_support.h"

namespace calcframe::client {
using namespace calcframe::colour;  // NOLINT: the tests read as the client code does
namespace {

TEST(Numbers, AreReadByOneRule) {
    const struct {
        const char* text;
        bool comma;
        bool ok;
        double value;
    } cases[] = {
        {"0.45", false, true, 0.45},  {" 0.45\t", false, true, 0.45},
        {"+0.45", false, true, 0.45}, {"-1e-3", false, true, -1e-3},
        {"0,45", true, true, 0.45},   {"0.45", true, true, 0.45},
        {"0,45", false, false, 0},    {"", false, false, 0},
        {"  ", false, false, 0},      {"nan", false, false, 0},
        {"-inf", false, false, 0},    {"infinity", false, false, 0},
        {"1e400", false, false, 0},   {"0x1p3", false, false, 0},
        {"1 2", false, false, 0},     {"++1", false, false, 0},
        {"0.45abc", false, false, 0}, {"1e-400", false, false, 0},  // below the smallest double
    };
    for (const auto& c : cases) {
        double v = -99;
        EXPECT_EQ(ParseNumber(c.text, v, c.comma), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    double v = 0;
    EXPECT_FALSE(ParseNumber(std::string(65, '1'), v)) << "longer than any double's text";
}

// The rule as std::from_chars states it: the reference the fast reader is held to, byte for byte.
bool ParseNumberByFromChars(std::string_view text, double& value, bool decimalComma) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.size() > 64) return false;
    std::string copy(text);
    if (decimalComma && copy.find(',') != std::string::npos) std::replace(copy.begin(), copy.end(), ',', '.');
    double v = 0.0;
    const auto [end, ec] = std::from_chars(copy.data(), copy.data() + copy.size(), v);
    if (ec != std::errc() || end != copy.data() + copy.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// On random texts of number-like bytes, numbers in every spelling, and the edges of the double range.
// Every front end reads an observer alike: a number equal to its field size by the one number rule,
// its id or colour-science's name, in any case.
TEST(Observer, IsAFieldSizeAnIdOrAName) {
    const struct {
        const char* text;
        int degrees;  // 0: refused
    } cases[] = {{"2", 2},
                 {"10", 10},
                 {" 10 ", 10},
                 {"10.0", 10},
                 {"2.000", 2},
                 {"1e1", 10},
                 {"+2", 2},
                 {"cie1931-2", 2},
                 {"CIE1964-10", 10},
                 {" cie1964-10 ", 10},
                 {"CIE 1931 2 Degree Standard Observer", 2},
                 {"cie 1964 10 degree standard observer", 10},
                 {"10.5", 0},
                 {"ten", 0},
                 {"", 0},
                 {"4", 0},
                 {"0x2", 0},
                 {"10,0", 0},
                 {"nan", 0},
                 {"cie1931", 0},
                 {"CIE 1931 2 Degree Standard Observer.", 0},
                 {"1931 2 deg", 0}};
    for (const auto& c : cases) {
        const Observer* o = FindObserver(c.text);
        EXPECT_EQ(o != nullptr, c.degrees != 0) << c.text;
        if (o != nullptr) {
            EXPECT_EQ(o->degrees, c.degrees) << c.text;
        }
    }
    EXPECT_EQ(UnknownObserver("4"), "the observer is 2 or 10, not 4");
    EXPECT_EQ(ObserverNumbers("|", "|"), "2|10");
}

// The table is what the exports and the front ends agree on: each record's code selects it at the
// exports, its field size names it, and its last wavelength is the plug-in's (699 nm, 701 nm).
TEST(Observer, EveryRecordIsFoundByItsCodeAndItsNumber) {
    const struct {
        const char* id;
        int degrees;
        std::int32_t code;
        double lastNm;
    } expected[] = {{"cie1931-2", 2, kObserver2Degree, 699.0}, {"cie1964-10", 10, kObserver10Degree, 701.0}};
    ASSERT_EQ(std::size(expected), std::size(kObservers));
    for (const auto& e : expected) {
        const Observer* o = ObserverOfDegrees(e.degrees);
        ASSERT_NE(o, nullptr) << e.id;
        EXPECT_STREQ(o->id, e.id);
        EXPECT_EQ(o->abiCode, e.code) << e.id;
        EXPECT_EQ(o->lastNm, e.lastNm) << e.id;
        EXPECT_EQ(o->lastIndex, static_cast<int>(e.lastNm) - kFirstWavelength) << e.id;
        EXPECT_EQ(&kObservers[o->index], o) << e.id;
        EXPECT_EQ(FindObserver(o->colourScienceName), o) << e.id;
    }
}

TEST(Numbers, AreReadAsFromCharsReadsThem) {
    std::mt19937_64 random(7);
    long differing = 0;
    auto check = [&](const std::string& text) {
        for (const bool comma : {false, true}) {
            double a = -99, b = -99;
            const bool ok = ParseNumber(text, a, comma), want = ParseNumberByFromChars(text, b, comma);
            const bool same = ok == want && (!ok || std::memcmp(&a, &b, sizeof a) == 0);
            if (!same && ++differing <= 10) ADD_FAILURE() << ::testing::PrintToString(text) << " comma " << comma;
        }
    };
    const std::string alphabet = "0123456789012345678900.,eE+- \tinfaxp";
    for (int n = 0; n < 300000; ++n) {
        std::string text(1 + random() % 12, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        check(text);
        char printed[64];
        double v = 0;
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        static const char* const kFormats[] = {"%.17g", "%.3g", "%.25e", "%.0f", "%a", "%.40g"};
        const double tiny =
            std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(random), -(n % 1100));  // to subnormals
        std::snprintf(printed, sizeof printed, kFormats[n % 6], n % 2 == 0 ? v : tiny);
        check(printed);
    }
    for (const char* edge : {"2e-324",
                             "2.4703282292062327e-324",
                             "2.4703282292062328e-324",
                             "4.9e-324",
                             "1e-400",
                             "0e-400",
                             "0.000e5",
                             "-0",
                             "1.7976931348623157e308",
                             "1.7976931348623159e308",
                             "1e309",
                             "00000000000000000000000000000000000000000000000000000000001",
                             "1.",
                             ".5",
                             ".",
                             "-.e1",
                             "+-1",
                             "1e",
                             "1e+",
                             "1,5e3,2",
                             "1.2,5",
                             "0,45",
                             "  1,5\t"}) {
        check(edge);
    }
    EXPECT_EQ(differing, 0);
}

// A field read where it lies: exactly the fields the reference reads that are a number and nothing
// else (no blanks, no '+'), each ending at the delimiter or the text's end, with the reference's bits;
// every other field is left to ParseNumber.
TEST(Numbers, AFieldIsReadInPlaceOnlyWhenItIsANumberAlone) {
    std::mt19937_64 random(11);
    long differing = 0;
    const auto check = [&](const std::string& start, char delimiter, const std::string& rest) {
        const std::string text = start + rest, field = text.substr(0, text.find(delimiter));
        double a = -99, b = -99;
        const char* end = ParseNumberField(text.data(), text.data() + text.size(), delimiter, a);
        const bool plain = !field.empty() && field == Trimmed(field) && field.front() != '+';
        const bool want = plain && ParseNumberByFromChars(field, b, false);
        const bool same =
            want ? end == text.data() + field.size() && std::memcmp(&a, &b, sizeof a) == 0 : end == nullptr && a == -99;
        if (!same && ++differing <= 10) {
            ADD_FAILURE() << ::testing::PrintToString(text) << " delimiter " << ::testing::PrintToString(delimiter);
        }
    };
    const std::string alphabet = "0123456789012345678900.,;eE+- 	infaxp";
    for (int n = 0; n < 200000; ++n) {
        const char delimiter = ",;	"[n % 3];
        std::string field(random() % 12, ' ');
        for (char& c : field) c = alphabet[random() % alphabet.size()];
        field.erase(std::remove(field.begin(), field.end(), delimiter), field.end());
        char printed[64];
        double v = 0;
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        static const char* const kFormats[] = {"%.17g", "%.6g", "%.25e", "%.0f", "%.40g"};
        std::snprintf(printed, sizeof printed, kFormats[n % 5], v);
        const std::string rest = n % 4 == 0 ? "" : std::string(1, delimiter) + (n % 8 == 1 ? "" : "7.5e-3");
        check(field, delimiter, rest);
        check(printed, delimiter, rest);
    }
    for (const char* edge : {"1e-400", "0e-400", "2e-324", "4.9e-324", "1e309", "1.7976931348623157e308",
                             "-0",     "1.",     ".5",     ".",        "1e",    "1e+",
                             "-",      "+1",     " 1",     "1 ",       "nan",   "inf",
                             "1,5",    "0x10"}) {
        for (const char* rest : {"", ",", ";2", "\t", "x"}) check(edge, ',', rest);
    }
    check(std::string(64, '1'), ',', ",1");
    check(std::string(65, '1'), ',', ",1");  // longer than any double's text: refused as ParseNumber refuses it
    EXPECT_EQ(differing, 0);
}

TEST(Numbers, MessagesQuoteShortAndSafe) {
    EXPECT_EQ(Printable("a\x1B[0m\x7F"), "a\\x1B[0m\\x7F");
    EXPECT_EQ(Printable(std::string(40, 'z'), 32), std::string(32, 'z') + "...");
    EXPECT_EQ(Excerpt("ok"), "\"ok\"");
}

// The outline's grid answers as the ray cast over every edge does, on points built to sit where a wrong
// cell would show: on and beside every edge and vertex at distances from 1e-15 to 1e-4, on a fine lattice
// across the cells' borders, at random, far away, and not finite.
TEST(LocusOutline, TheGridAnswersAsTheRayCastDoes) {
    const PluginExports& plugin = LinkedPlugin();
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    long points = 0, nearTheOutline = 0;
    for (const Observer& observer : kObservers) {
        const LocusOutline outline(plugin, observer);
        const std::vector<Xy>& v = outline.Points();
        auto check = [&](Xy p) {
            const Placement fast = outline.Locate(p), reference = outline.LocateByRayCast(p);
            ++points;
            nearTheOutline += reference == Placement::OnBoundary;
            if (fast != reference) {
                ADD_FAILURE() << observer.id << ", (" << std::hexfloat << p.x << ", " << p.y
                              << "): " << static_cast<int>(fast) << " vs " << static_cast<int>(reference);
            }
        };
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            const Xy a = v[j], b = v[i];
            const double ex = b.x - a.x, ey = b.y - a.y, length = std::hypot(ex, ey);
            const Xy normal = length > 0 ? Xy{-ey / length, ex / length} : Xy{0, 1};
            for (const double t : {0.0, 1e-9, 0.5, unit(random), 1.0 - 1e-9, 1.0}) {
                for (const double d : {0.0, 1e-15, 1e-12, 1e-10, 5e-10, 1e-9, 1.0000001e-9, 2e-9, 1e-8, 9e-8, 1e-7,
                                       1.1e-7, 2e-7, 1e-6, 1e-5, 1e-4}) {
                    for (const double side : {-1.0, 1.0}) {
                        check({a.x + t * ex + side * d * normal.x, a.y + t * ey + side * d * normal.y});
                    }
                }
            }
            for (const double d : {1e-300, 1e-16, 1e-9, 1e-7}) {
                check({std::nextafter(a.x, 1.0), a.y}), check({a.x, std::nextafter(a.y, -1.0)});
                check({a.x + d, a.y}), check({a.x, a.y - d}), check({a.x - d, a.y + d});
            }
        }
        for (int k = 0; k <= 1200; ++k) {  // a lattice finer than the cells, across their borders
            for (int m = 0; m <= 1200; m += 7) check({-0.05 + k * 0.00075, -0.05 + m * 0.00080});
        }
        for (int n = 0; n < 100000; ++n) check({-0.1 + 1.0 * unit(random), -0.1 + 1.1 * unit(random)});
        for (int n = 0; n < 10000; ++n) check({-5 + 10 * unit(random), -5 + 10 * unit(random)});
        for (const Xy p : {Xy{NAN, 0.3}, Xy{0.3, INFINITY}, Xy{-INFINITY, 0.3}, Xy{1e300, 1e300}}) check(p);
    }
    std::printf("outline: %ld points, %ld of them on it, the grid and the ray cast agree on all\n", points,
                nearTheOutline);
    EXPECT_GT(nearTheOutline, 1000);
}

// WriteShortest writes what std::to_chars writes, to the byte: random bit patterns, uniform values in the
// ranges a batch writes, every binary exponent, integers of every size, powers of ten and their
// neighbours, zeros, subnormals, infinities and NaN; with a decimal comma too.
TEST(Numbers, ShortestTextIsToCharsText) {
    std::mt19937_64 random(41);
    long checked = 0, differing = 0;
    auto check = [&](double v) {
        char text[64];
        const std::string expected(text, std::to_chars(text, text + sizeof text, v).ptr);
        std::string got = "#";
        AppendShortest(got, v);
        std::string comma = "#";
        AppendShortest(comma, v, true);
        ++checked;
        if ((got != "#" + expected || comma != "#" + Shortest(v, true) || got.size() > 25) && ++differing <= 10) {
            ADD_FAILURE() << std::hexfloat << v << ": " << got.substr(1) << " / " << comma.substr(1) << " instead of "
                          << expected;
        }
    };
    for (long n = 0; n < 1000000; ++n) {
        const std::uint64_t bits = random();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        check(v);
        check(std::uniform_real_distribution<double>(-1000, 1000)(random));
        check(
            std::ldexp(std::uniform_real_distribution<double>(1, 2)(random), static_cast<int>(random() % 2100) - 1075));
        check(static_cast<double>(static_cast<std::int64_t>(random() >> (random() % 64))));
    }
    for (int p = -330; p <= 310; ++p) {
        for (const double m : {1.0, 2.0, 5.0, 1.5, 9.999999999999999, 123.456}) {
            const double v = m * std::pow(10.0, p);
            for (const double w :
                 {v, -v, std::nextafter(v, 0.0), std::nextafter(v, std::numeric_limits<double>::infinity())})
                check(w);
        }
    }
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (const double v : {0.0,
                           -0.0,
                           5e-324,
                           -5e-324,
                           2.2250738585072014e-308,
                           1.7976931348623157e308,
                           0x1p53,
                           0x1p53 - 1,
                           0x1p53 + 2,
                           1e15,
                           1e16,
                           1e17,
                           1e21,
                           1e22,
                           1e23,
                           0.1,
                           0.3,
                           1e-5,
                           1e-4,
                           kInf,
                           -kInf,
                           std::numeric_limits<double>::quiet_NaN()}) {
        check(v);
    }
    std::string comma;
    AppendShortest(comma, 0.45, true);
    AppendShortest(comma, 1e-7, true);
    AppendShortest(comma, 12.0, true);
    EXPECT_EQ(comma, "0,451e-0712");
    std::printf("shortest texts: %ld values, %ld differing from std::to_chars\n", checked, differing);
    EXPECT_EQ(differing, 0);
}

// A stream of samples through AbsoluteCaller: runs of every length under whites that change, with and
// without the caller's word on what comes, near-white, NaN and outside samples among them; every
// outcome is the export's (CallAbsolute, a call each), status and bits, and a white is prepared exactly
// when the rule says: at the 64th sample of a run, or at the first when the caller said 64 or more come.
int preparedWhites = 0;
std::unique_ptr<PreparedCalls> CountedPrepare(const Observer& observer, std::int32_t whiteSelect,
                                              const XyzTriple& white) {
    ++preparedWhites;
    return LinkedPlugin().prepareWhite(observer, whiteSelect, white);
}

TEST(AbsoluteCaller, GivesTheExportsOutcomeAndPreparesAWhiteByTheRule) {
    PluginExports counted = LinkedPlugin();
    counted.prepareWhite = CountedPrepare;
    Conditions e, d65, far;
    d65.whiteSelect = 1;
    d65.white = {95.047, 100.0, 108.883};
    far.whiteSelect = 1;
    far.white = {10.0, 80.0, 10.0};
    far.observer = ObserverOfDegrees(10);
    const Conditions* whites[] = {&e, &d65, &far};
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> u(-0.1, 0.9);
    const struct {
        std::size_t ahead;
        std::vector<std::size_t> runs;  // samples a run, the whites taken in turn
        int prepared;
    } cases[] = {
        {0, {1, 63, 62}, 0}, {0, {64, 10, 65, 200}, 3}, {0, {63, 63, 63, 63}, 0}, {300, {300}, 1}, {64, {64}, 1},
        {63, {63}, 0},       {100, {100, 63, 64}, 2},  // the word covers the first run only
    };
    for (const auto& c : cases) {
        preparedWhites = 0;
        AbsoluteCaller call(counted, c.ahead);
        std::size_t differing = 0, k = 0;
        for (const std::size_t run : c.runs) {
            const Conditions& w = *whites[k++ % 3];
            const Xy at = WhiteChromaticity(w);
            for (std::size_t i = 0; i < run; ++i) {
                double x = u(random), y = u(random);
                if (i % 17 == 3) x = at.x, y = std::nextafter(at.y, 1.0);  // near the white
                if (i % 29 == 5) x = std::nan("");
                const AbsoluteOutcome a = call(w, x, y), b = CallAbsolute(LinkedPlugin(), w, x, y);
                differing +=
                    a.status != b.status ||
                            calcframe_test::Bits(a.result.wavelength) != calcframe_test::Bits(b.result.wavelength) ||
                            calcframe_test::Bits(a.result.purity) != calcframe_test::Bits(b.result.purity) ||
                            calcframe_test::Bits(a.result.sign) != calcframe_test::Bits(b.result.sign)
                        ? 1
                        : 0;
            }
        }
        EXPECT_EQ(differing, 0u) << "ahead " << c.ahead;
        EXPECT_EQ(preparedWhites, c.prepared) << "ahead " << c.ahead;
    }
}

}  // namespace
}  // namespace calcframe::client
