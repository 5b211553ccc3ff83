// calcframe-host run as a subprocess, as its users run it.
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "host_process.h"
#include "plugin_fixture.h"
#include "test_support.h"

namespace calcframe_test {
namespace {

// The text goes through std::to_chars without a precision, which gives the shortest decimal that
// reads back to the same double. Finding this text in a CSV field therefore proves the field holds
// the same bits, not merely a close number. 0.45 gives "0.45" and 50.0 gives "50". to_chars writes
// no terminating null, so the string is built from the range up to the returned pointer.
std::string ShortestText(double v) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// For runs that must succeed: an exit status other than 0 is reported with the host's stderr. The
// check is an EXPECT because an ASSERT cannot be used in a function that returns a value, so
// parsing goes on regardless, and text that is not JSON throws. Tests that expect a failure parse
// run.out themselves instead of calling this.
nlohmann::json Json(const HostRun& run) {
    EXPECT_EQ(run.exit, 0) << run.err;
    return nlohmann::json::parse(run.out);
}

TEST(Host, InfoShowsTheCatalogueTheCapabilityAndTheVersion) {
    const HostRun text = Host("info");
    EXPECT_EQ(text.exit, 0) << text.err;
    // The expected strings are looked up one by one as substrings, so the layout of the text may
    // change while these codes and phrases stay. The adjacent string literals around
    // CALCFRAME_VERSION are joined at compile time, which requires the macro to be a string
    // literal.
    for (const char* expected :
         {"1300", "3051", "-3051", "53051", "53052", "difference of the excitation purity", "(100, 100, 100)",
          "version     " CALCFRAME_VERSION, "status 0: the record is filled in (0 is the only status it returns)"}) {
        EXPECT_NE(text.out.find(expected), std::string::npos) << expected << " in\n" << text.out;
    }
    // The same catalogue again as JSON, where order counts: entries are addressed by index, so
    // moving an item in the catalogue breaks these lines. Item 2 carries both its own code and a
    // second code. The comparisons are numeric, so a JSON integer matches a double of the same
    // value.
    const nlohmann::json info = Json(Host("info --json"));
    EXPECT_EQ(info["version"], CALCFRAME_VERSION);
    EXPECT_NE(info["plugin"].get<std::string>().find("libcalcframe.so"), std::string::npos);
    EXPECT_EQ(info["capability"]["status"], 0);
    EXPECT_EQ(info["capability"]["firstItemCode"], 3051);
    EXPECT_EQ(info["capability"]["itemCount"], 4);
    EXPECT_EQ(info["items"][2]["code"], -3051);
    EXPECT_EQ(info["items"][2]["secondCode"], 53051);
    EXPECT_EQ(info["items"][3]["resultSlot"], 1);
    EXPECT_EQ(info["items"][0]["presets"], nlohmann::json({100.0, 0.0, 100.0, 80.0}));
    EXPECT_EQ(info["parameters"], nlohmann::json({100.0, 100.0, 100.0}));
    const HostRun version = Host("--version");
    EXPECT_EQ(version.exit, 0);
    // The whole of stdout is compared, newline included, so nothing else may be printed with the
    // version.
    EXPECT_EQ(version.out, "calcframe-host " CALCFRAME_VERSION "\n");
}

TEST(Host, AbsolutePrintsWhatThePluginComputes) {
    // Each case lists the arguments and the expected wavelength, purity and sign. A complementary
    // result has a negative wavelength and the sign -1. The two D65 rows expect identical numbers
    // because the name stands for 95.047,100,108.883 with the 2 degree observer. The last row puts
    // --plugin before the subcommand, with the path in quotes so that blanks do not split it.
    const struct {
        const char* args;
        double wavelength, purity, sign;
    } cases[] = {
        {"absolute 0.45 0.41", 583.300854134, 58.145435588, 1},
        {"absolute 0.30 0.20", -563.716722028, 46.268695053, -1},
        {"absolute 0.45 0.41 --white 95.047,100,108.883", 583.857203036, 61.060328499, 1},
        {"absolute 0.45 0.41 --white D65", 583.857203036, 61.060328499, 1},
        {"absolute 0.45 0.41 --observer 10", 579.273205289, 58.0, 1},
        {"--plugin '" CALCFRAME_PLUGIN_PATH "' absolute 0.30 0.20 --observer 10", -557.818187146, 48.764686284, -1},
    };
    for (const auto& c : cases) {
        const nlohmann::json r = Json(Host(std::string(c.args) + " --json"));
        // The status is the plug-in's own, where 1 means a result. It is separate from the
        // process's exit status, which Json has already compared with 0.
        EXPECT_EQ(r["status"], 1) << c.args;
        EXPECT_TRUE(
            Near(std::string(c.args) + " wavelength", c.wavelength, r["wavelength"].get<double>(), kNineDecimals));
        EXPECT_TRUE(Near(std::string(c.args) + " purity", c.purity, r["purity"].get<double>(), kNineDecimals));
        EXPECT_EQ(r["sign"].get<double>(), c.sign) << c.args;
    }
    // The printed numbers read back to the plug-in's own doubles.
    const YxyTriple sample = {50, 0.30, 0.20};
    const ColorData data = {3, &sample};
    DominantResult direct;
    // The reference call uses observer code 1 and 0 for the white selector, which is why the white
    // pointer may be null here. The ASSERT matters: `direct` has no initial value, and its fields
    // are read only once status 1 is established.
    ASSERT_EQ(Plugin().absolute(1, 0, &data, nullptr, nullptr, &direct), 1);
    const nlohmann::json r = Json(Host("absolute 0.30 0.20 --json"));
    EXPECT_TRUE(Same("wavelength read back", direct.wavelength, r["wavelength"].get<double>()));
    EXPECT_TRUE(Same("purity read back", direct.purity, r["purity"].get<double>()));

    // The human text rounds to nine decimals, so it is matched as text, while the JSON checked
    // above carries enough digits to give back the exact double.
    const HostRun human = Host("absolute 0.30 0.20");
    EXPECT_EQ(human.exit, 0);
    EXPECT_NE(human.out.find("complementary wavelength   -563.716722028 nm"), std::string::npos) << human.out;
    EXPECT_NE(human.out.find("46.268695053 %"), std::string::npos) << human.out;
}

// --observer takes a field size, an id or colour-science's name, each giving the same bits, and info
// lists the observers with the plug-in's codes (the header's kObserver2Degree and kObserver10Degree).
TEST(Host, ObserversAreNamedAndListedFromTheTable) {
    // Only the first element spells out its type. That is enough for the compiler to deduce the
    // list's element type, and the second element, a plain brace list, is converted to it.
    // Removing the type from the first element would stop the loop from compiling.
    for (const auto& [degrees, names] :
         {std::pair<int, std::vector<std::string>>{2, {"cie1931-2", "'CIE 1931 2 Degree Standard Observer'"}},
          {10, {"CIE1964-10", "'cie 1964 10 degree standard observer'", "1e1"}}}) {
        // The run by field size is the yardstick for its names. Comparing the two dumps covers
        // every key at once, the echoed observer included, so a name must be echoed as the number
        // 2 or 10 and not as it was typed. "1e1" shows that the field size is read as a number:
        // 1e1 is 10.
        const nlohmann::json want = Json(Host("absolute 0.45 0.41 --json --observer " + std::to_string(degrees)));
        EXPECT_EQ(want["observer"], degrees);
        for (const std::string& name : names) {
            const nlohmann::json got = Json(Host("absolute 0.45 0.41 --json --observer " + name));
            EXPECT_EQ(got.dump(), want.dump()) << name;
        }
    }
    const nlohmann::json info = Json(Host("info --json"));
    // The size is asserted before indexing, because the lines below go straight to elements 0 and
    // 1. The last wavelengths differ by observer, 699 and 701, and other tests rest on that:
    // invert refuses 699.5 with the default observer and accepts 701 with --observer 10.
    ASSERT_EQ(info["observers"].size(), 2U);
    EXPECT_EQ(info["observers"][0]["degrees"], 2);
    EXPECT_EQ(info["observers"][0]["code"], kObserver2Degree);
    EXPECT_EQ(info["observers"][0]["lastWavelength"], 699);
    EXPECT_EQ(info["observers"][1]["degrees"], 10);
    EXPECT_EQ(info["observers"][1]["code"], kObserver10Degree);
    EXPECT_EQ(info["observers"][1]["lastWavelength"], 701);
}

// Six signal lamps, x and y as measured: lamps.csv in `dir`.
void WriteLamps(const ScratchDir& dir) {
    // Tests depend on the order and the spelling of these rows. The region test pairs its
    // expectations with the lamps by position, the bin test reads only the first row, and the CCT
    // test looks for "0.40" with its trailing zero, since a batch writes the input fields back as
    // they were. No lamp name holds a comma, so rows can be split at commas.
    Spit(dir / "lamps.csv",
         "lamp,x,y\n"
         "deep red LED,0.695,0.304\n"
         "orange-red LED,0.66,0.33\n"
         "amber LED,0.58,0.41\n"
         "warm white,0.40,0.40\n"
         "green LED,0.20,0.55\n"
         "purple,0.33,0.20\n");
}

// --classify and --region on a real file: each lamp's region in each set, as worked out from the
// regulations' lines, and ECE red's margin by its line x + y = 0.98; the refusals say why.
TEST(Host, RegionsClassifyLampsAndHoldThemToARegion) {
    const ScratchDir dir;
    WriteLamps(dir);
    // One expected region per lamp, in the order WriteLamps writes them, with an empty string
    // where the lamp lies in no region of the set. The same lamp may differ between sets: the
    // orange-red one is red in ece-r48 and in nothing in the other two.
    const struct {
        const char* set;
        std::vector<std::string> regions;  // by lamp
    } sets[] = {{"ece-r48", {"red", "red", "amber", "white", "", ""}},
                {"colreg-1972", {"red", "", "yellow", "white", "green", ""}},
                {"faa-25.1397", {"red", "", "", "white", "green", ""}}};
    for (const auto& set : sets) {
        // The third argument is the directory the host runs in, so lamps.csv and out.csv are names
        // inside the scratch directory. Each set overwrites the out.csv of the set before.
        const HostRun run = Host(std::string("batch lamps.csv --classify ") + set.set + " -o out.csv", "", dir.Path());
        ASSERT_EQ(run.exit, 0) << run.err;
        std::istringstream out(Slurp(dir / "out.csv"));
        std::string line;
        std::getline(out, line);
        EXPECT_EQ(line, "lamp,x,y,wavelength,purity,sign,region,status,reason");
        for (const std::string& want : set.regions) {
            std::getline(out, line);
            std::vector<std::string> fields;
            std::istringstream row(line);
            for (std::string f; std::getline(row, f, ',');) fields.push_back(f);
            // The region is field 6, after lamp, x, y, wavelength, purity and sign. Nine columns
            // are not demanded: std::getline yields no field after a final comma, so a row with an
            // empty reason splits into eight. The assertion protects the access to fields[6].
            ASSERT_GE(fields.size(), 7U) << line;
            EXPECT_EQ(fields[6], want) << set.set << ": " << line;
        }
    }
    // The id is given in mixed case and reported in lower case. The sample has x + y = 0.982,
    // which is 0.002 past the line x + y = 0.98. Its distance at right angles to the line is 0.002
    // / sqrt(2), about 0.001414, and the margin is positive inside.
    const nlohmann::json red = Json(Host("absolute 0.67 0.312 --json --region ECE-R48/red"));
    EXPECT_EQ(red["region"]["id"], "ece-r48/red");
    EXPECT_EQ(red["region"]["inside"], true);
    EXPECT_NEAR(red["region"]["marginXy"].get<double>(), 0.002 / std::sqrt(2.0), 1e-12);
    EXPECT_EQ(red["region"]["nearestEdge"], "towards purple");
    // The mirror case: x + y = 0.978 is 0.002 short of the same line, so the sample is outside by
    // the same 0.001414214. --region and --classify may name different sets in one run.
    const HostRun text = Host("absolute 0.67 0.308 --region ece-r48/red --classify colreg-1972");
    EXPECT_NE(text.out.find("fail: outside by 0.001414214 in x, y"), std::string::npos) << text.out;
    // The two --uv rows have no usable denominator in 6u' - 16v' + 12. For 0 1 it is 12 - 16 = -4,
    // which is not positive. For 1e308 -1e308 the products exceed the largest double, about
    // 1.8e308, and the same refusal must come instead of an infinite result. The last row shows
    // that regions are refused with the 10 degree observer.
    for (const auto& [args, message] :
         {std::pair<std::string, std::string>{"absolute 0.6 0.3 --region ece-r48/blue",
                                              "unknown region \"ece-r48/blue\""},
          {"absolute 0.6 0.3 --classify colreg", "unknown set of regions \"colreg\""},
          {"absolute --uv 0 1", "has no chromaticity: 6u' - 16v' + 12 is not positive"},
          {"absolute --uv 1e308 -1e308", "has no chromaticity"},
          {"batch lamps.csv --region ece-r48/red --observer 10", "take CIE 1931 2 degree chromaticities"}}) {
        const HostRun refused = Host(args, "", dir.Path());
        EXPECT_EQ(refused.exit, 2) << args;
        EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
    }
}

// u', v' in and CCT out: D65's u', v' (CIE 015), and a red LED, which has no CCT.
TEST(Host, UvInAndCctOutOfAbsoluteAndBatch) {
    const ScratchDir dir;
    WriteLamps(dir);
    // x is 9u' / (6u' - 16v' + 12) = 1.78047 / 5.69354 = 0.312718. The tolerance of 5e-6 is half a
    // unit in the fifth decimal, as fine as the five-decimal inputs allow. The 2 K around 6504 K
    // likewise absorbs the rounding of the inputs.
    const nlohmann::json d65 = Json(Host("absolute --uv 0.19783 0.46834 --cct --json"));
    EXPECT_NEAR(d65["x"].get<double>(), 0.31272, 5e-6);
    EXPECT_NEAR(d65["cct"]["kelvin"].get<double>(), 6504.0, 2.0);
    // A missing CCT is not a failure of the command: Json requires exit status 0, the kelvin value
    // is null and the reason stands beside it.
    const nlohmann::json led = Json(Host("absolute 0.695 0.304 --cct --json"));
    EXPECT_TRUE(led["cct"]["kelvin"].is_null());
    EXPECT_NE(led["cct"]["reason"].get<std::string>().find("no correlated colour temperature"), std::string::npos);
    // --cct in a batch: the warm white's CCT as absolute gives it, the red LED's reason instead of a number.
    const HostRun withCct = Host("batch lamps.csv --cct -o cct.csv", "", dir.Path());
    ASSERT_EQ(withCct.exit, 0) << withCct.err;
    const std::string cctRows = Slurp(dir / "cct.csv");
    EXPECT_NE(cctRows.find("deep red LED,0.695,0.304,"), std::string::npos);
    // Read from the left: the comma after the sign, two empty columns, then the reason in quotes
    // because its own text holds a comma. The 1 after it is the row's status, which stays 1
    // because the wavelength and purity were found even though the CCT was not.
    EXPECT_NE(
        cctRows.find(",,,\"more than 0.05 from the Planckian locus in u, v: no correlated colour temperature\",1,"),
        std::string::npos)
        << cctRows;
    const nlohmann::json warm = Json(Host("absolute 0.40 0.40 --cct --json"));
    // The batch must print the very double that absolute printed, so the JSON number is turned
    // back into its shortest text and looked up between commas. Without the commas the text could
    // match part of a longer number.
    const std::string shortest = ShortestText(warm["cct"]["kelvin"].get<double>());
    EXPECT_NE(cctRows.find("warm white,0.40,0.40,"), std::string::npos);
    EXPECT_NE(cctRows.find("," + shortest + ","), std::string::npos) << shortest << "\n" << cctRows;
}

// Bins: a wavelength table with a guard band; the deep red LED's 622.31 nm lies 2.69 nm inside R1.
TEST(Host, BinsOfABatchWithAGuardBand) {
    const ScratchDir dir;
    WriteLamps(dir);
    // Only R1 can hold the first lamp: 622.31 lies between 615 and 625, and the nearer limit is
    // 625, at 625 - 622.31 = 2.69 nm. The guard of 2.5 nm in the run below is chosen just under
    // that margin, so the bin_edge flag must be 0. A guard above 2.69 would flip it.
    Spit(dir / "bins.csv", "bin,wavelength_min,wavelength_max\nA2,590,595\nR1,615,625\n");
    const HostRun binned = Host("batch lamps.csv --bins bins.csv --bin-guard 2.5 -o binned.csv", "", dir.Path());
    ASSERT_EQ(binned.exit, 0) << binned.err;
    std::istringstream rows(Slurp(dir / "binned.csv"));
    std::string header, first;
    std::getline(rows, header);
    std::getline(rows, first);
    EXPECT_EQ(header, "lamp,x,y,wavelength,purity,sign,bin,bin_margin,bin_edge,status,reason");
    // rfind with position 0 can only match at the start, so this is a test for a prefix.
    EXPECT_EQ(first.rfind("deep red LED,", 0), 0U) << first;
    EXPECT_NE(first.find(",R1,2.69"), std::string::npos) << first;
    EXPECT_NE(first.find(",0,1,"), std::string::npos) << first;  // 2.69 nm from the edge: beyond the 2.5 nm guard
    // The second case names the bin table as the output: --bins files count as inputs and must not
    // be overwritten. The third gives a guard of 1, which is in range, but unlike the accepted run
    // above it has no --bins.
    for (const auto& [args, message] :
         {std::pair<std::string, std::string>{"batch lamps.csv --bins lamps.csv",
                                              "--bins lamps.csv: line 1: a bin table's header"},
          {"batch lamps.csv --bins bins.csv -o bins.csv", "is the input file"},
          {"batch lamps.csv --bin-guard 1", "--bin-guard takes a distance of 0 or more"}}) {
        const HostRun refused = Host(args, "", dir.Path());
        EXPECT_EQ(refused.exit, 2) << args;
        EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
    }
    // The refusals must come before any output is opened. If the host opened -o first, bins.csv
    // would be truncated by now even though the exit status was 2.
    EXPECT_EQ(Slurp(dir / "bins.csv"), "bin,wavelength_min,wavelength_max\nA2,590,595\nR1,615,625\n");
}

// --u-xy: an amber LED measured with u(x) = u(y) = 0.0015 is first order, and surely ECE amber.
TEST(Host, UncertaintyOfAbsoluteAndBatch) {
    const ScratchDir dir;
    WriteLamps(dir);
    // Far from the white and with small uncertainties, the propagation stays first order, reported
    // as "gum". This JSON is kept for the batch checks further down, which look for the same
    // doubles.
    const nlohmann::json amber = Json(Host("absolute 0.58 0.41 --json --u-xy 0.0015 0.0015 --region ece-r48/amber"));
    EXPECT_EQ(amber["uncertainty"]["u_method"], "gum");
    EXPECT_GT(amber["uncertainty"]["u_wavelength"].get<double>(), 0.1);
    EXPECT_LT(amber["uncertainty"]["wavelength_low"].get<double>(), amber["wavelength"].get<double>());
    EXPECT_EQ(amber["uncertainty"]["decision"], "conforming");
    // Large, correlated uncertainties, so that the diagram has an ellipse to draw. The run is not
    // kept: its exit status is asserted and the SVG is read back from the scratch directory.
    ASSERT_EQ(Host("absolute 0.45 0.41 --u-xy 0.012 0.006 --r-xy 0.6 --svg ellipse.svg", "", dir.Path()).exit, 0);
    EXPECT_NE(Slurp(dir / "ellipse.svg").find("coverage-ellipse"), std::string::npos);
    // The interval along the locus, with the ends absolute --u-xy prints, to the legend's two decimals.
    const std::string printed = Host("absolute 0.58 0.41 --u-xy 0.0015 0.0015 --svg interval.svg", "", dir.Path()).out;
    const std::string drawn = Slurp(dir / "interval.svg");
    EXPECT_NE(drawn.find("coverage-interval"), std::string::npos);
    // The interval fits the other numbers here. Its centre is 592.096 nm and its half width 0.439
    // nm, and 0.439 / 1.96 gives a standard uncertainty of about 0.224 nm. In the legend the ends
    // become 591.66 and 592.53, so text and drawing must come from the same interval.
    EXPECT_NE(printed.find("[591.657061503, 592.534741715] nm"), std::string::npos) << printed;
    EXPECT_NE(drawn.find(">95.0 % interval of</text>"), std::string::npos);
    EXPECT_NE(drawn.find(">591.66 to 592.53 nm</text>"), std::string::npos);
    // The default white is at 0.3333, 0.3333, so this sample is only 0.001 from it in x and in y,
    // as far as the standard uncertainties themselves. Draws fall on different sides of the white
    // and give dominant as well as complementary wavelengths, which first-order propagation cannot
    // describe. Hence Monte Carlo and across_kinds.
    const nlohmann::json neutral = Json(Host("absolute 0.3343 0.3343 --json --u-xy 0.001 0.001"));
    EXPECT_EQ(neutral["uncertainty"]["u_method"], "monte-carlo");
    EXPECT_EQ(neutral["uncertainty"]["across_kinds"], true);
    // The batch reads u_x, u_y, r_xy: the same numbers as absolute --u-xy, and a negative u refused by row.
    Spit(dir / "u.csv", "x,y,u_x,u_y,r_xy\n0.58,0.41,0.0015,0.0015,\n0.5,0.4,-1,0.001,\n");
    const HostRun uBatch = Host("batch u.csv --uncertainty --region ece-r48/amber -o u_out.csv", "", dir.Path());
    EXPECT_EQ(uBatch.exit, 1) << uBatch.err;  // the second row is unreadable
    const std::string uRows = Slurp(dir / "u_out.csv");
    EXPECT_NE(uRows.find("," + ShortestText(amber["uncertainty"]["u_wavelength"].get<double>()) + ","),
              std::string::npos)
        << uRows;
    // Four neighbouring columns are matched in one string: the method, the probability of lying
    // inside the region, the decision and the status 1. This pins their order as well as their
    // values.
    EXPECT_NE(uRows.find(",gum," + ShortestText(amber["uncertainty"]["p_inside"].get<double>()) + ",conforming,1,"),
              std::string::npos)
        << uRows;
    EXPECT_NE(uRows.find("unreadable: u_x and u_y are standard uncertainties"), std::string::npos) << uRows;
    // --coverage and --monte-carlo as absolute takes them: the same interval, the same method.
    const nlohmann::json ninety =
        Json(Host("absolute 0.58 0.41 --json --u-xy 0.0015 0.0015 --coverage 0.9 --monte-carlo"));
    const HostRun covered = Host("batch u.csv --uncertainty --coverage 0.9 --monte-carlo -o c_out.csv", "", dir.Path());
    const std::string cRows = Slurp(dir / "c_out.csv");
    EXPECT_NE(cRows.find("," + ShortestText(ninety["uncertainty"]["wavelength_low"].get<double>()) + ","),
              std::string::npos)
        << cRows;
    EXPECT_NE(cRows.find(",monte-carlo,"), std::string::npos) << cRows;
    ExpectRefused({{"batch u.csv --coverage 0.9", "go with --uncertainty"},
                   {"batch u.csv --uncertainty --coverage 1.5", "--coverage takes a probability between 0 and 1"}},
                  dir.Path());
    // With --bins, p_bin: the probability of the row's own bin (empty where the row is in none).
    Spit(dir / "amber_bins.csv", "bin,wavelength_min,wavelength_max\nA2,590,595\n");
    const HostRun withBins = Host("batch u.csv --uncertainty --bins amber_bins.csv -o b_out.csv", "", dir.Path());
    const std::string bRows = Slurp(dir / "b_out.csv");
    EXPECT_NE(bRows.find(",u_method,p_bin,status,reason\n"), std::string::npos) << bRows;
    EXPECT_NE(bRows.find(",A2,"), std::string::npos) << bRows;
    // The wavelength, 592.096 nm, is 2.1 nm above the bin's lower limit, more than nine standard
    // uncertainties of 0.22 nm. The probability left outside is far below the spacing of doubles
    // near 1, so p_bin prints as exactly 1. The second 1 is the status, and the reason after it is
    // empty.
    EXPECT_NE(bRows.find(",gum,1,1,\n"), std::string::npos) << bRows;  // 2.1 nm inside at u = 0.22 nm: surely A2
    // A few complementary draws far off dominate u: a Monte Carlo that does not settle is said to be rough.
    const nlohmann::json rough = Json(Host("absolute 0.37 0.33 --json --u-xy 0.001 0.001"));
    EXPECT_EQ(rough["uncertainty"]["stable"], false);
    EXPECT_NE(rough["uncertainty"]["why"].get<std::string>().find("not stable to 1 %"), std::string::npos);
    EXPECT_NE(Host("absolute 0.37 0.33 --u-xy 0.001 0.001").out.find("some draws give complementary wavelengths"),
              std::string::npos);
    // One row that does not settle and one that does. The count on stderr must be 1 of 2, and the
    // exit status stays 0 because an unsettled Monte Carlo is a remark on a result, not a missing
    // result.
    Spit(dir / "rough.csv", "x,y,u_x,u_y\n0.37,0.33,0.001,0.001\n0.58,0.41,0.0015,0.0015\n");
    const HostRun roughBatch = Host("batch rough.csv --uncertainty -o rough_out.csv", "", dir.Path());
    EXPECT_EQ(roughBatch.exit, 0) << roughBatch.err;
    EXPECT_NE(roughBatch.err.find("1 of 2 rows' Monte Carlo did not settle"), std::string::npos) << roughBatch.err;
    // A correlation without uncertainties has nothing to act on, so the host refuses it with
    // status 2 rather than ignoring it.
    const HostRun noU = Host("absolute 0.5 0.4 --r-xy 0.2");
    EXPECT_EQ(noU.exit, 2);
    EXPECT_NE(noU.err.find("go with --u-xy"), std::string::npos) << noU.err;
}

// Monte Carlo rows are seeded by the row, not by the thread: the same bytes on 1 thread and on 4.
TEST(Host, UncertaintyIsTheSameOnAnyNumberOfThreads) {
    const ScratchDir dir;
    std::string rows = "x,y,u_x,u_y,r_xy\n0.3343,0.3343,0.001,0.001,\n";  // by the white: Monte Carlo
    // Eight rows from x = 0.45 to 0.66. y rises by 0.002 a row and returns to 0.30 at i = 7, since
    // 7 % 7 is 0. Rows 0, 3 and 6 carry a correlation of 0.3 and the others leave the column
    // empty, so both forms pass through the threads.
    for (int i = 0; i < 8; ++i) {  // amber to red
        rows += ShortestText(0.45 + 0.03 * i) + "," + ShortestText(0.30 + 0.002 * (i % 7)) + ",0.0015,0.001," +
                (i % 3 == 0 ? "0.3" : "") + "\n";
    }
    Spit(dir / "many.csv", rows);
    // Without extra options the file relies on its first row for Monte Carlo. With --monte-carlo
    // the method is asked for in every row, which gives the threads more random work to get out of
    // step on.
    for (const char* extra : {"", " --monte-carlo --region ece-r48/red"}) {
        const std::string options = std::string(" --uncertainty") + extra;
        ASSERT_EQ(Host("batch many.csv --threads 1 -o one.csv" + options, "", dir.Path()).exit, 0) << extra;
        ASSERT_EQ(Host("batch many.csv --threads 4 -o four.csv" + options, "", dir.Path()).exit, 0) << extra;
        const std::string one = Slurp(dir / "one.csv");
        EXPECT_EQ(one, Slurp(dir / "four.csv")) << extra;
        // Keeps the comparison meaningful: if no row used Monte Carlo, equal files would prove
        // nothing about the seeding.
        EXPECT_NE(one.find(",monte-carlo,"), std::string::npos) << extra;
    }
}

// A set of the user's own: corners, and a line with the locus.
TEST(Host, ARegionSetOfTheUsersOwn) {
    const ScratchDir dir;
    WriteLamps(dir);
    // Two ways to describe a region. "blue" is a triangle given by its corners, and "cyan" is
    // bounded by two lines, with a, b and c filled in, and by the spectral locus, which needs no
    // numbers. The set's name comes from the "# set:" line and is the part before the slash in
    // my-lab/blue.
    Spit(dir / "mine.csv",
         "# set: my-lab\n# title: our blue\n# source: the lab manual\nregion,edge,kind,a,b,c,corner_x,corner_y\n"
         "blue,,corner,,,,0.10,0.05\nblue,,corner,,,,0.20,0.05\nblue,,corner,,,,0.15,0.15\n"
         "cyan,towards white,line,1,1,0.5,,\ncyan,the spectral locus,locus,,,,,\ncyan,bottom,line,0,1,0.3,,\n");
    const nlohmann::json mine = Json(Host(
        "absolute 0.15 0.08 --json --regions-file mine.csv --region my-lab/blue --classify my-lab", "", dir.Path()));
    // The sample 0.15, 0.08 is 0.03 from the bottom edge. The slanted edge from 0.10, 0.05 to
    // 0.15, 0.15 is 0.0035 / 0.1118 = 0.0313 away, and the other one is its mirror image, so the
    // bottom edge is the nearest and sets the margin.
    EXPECT_NEAR(mine["region"]["marginXy"].get<double>(), 0.03, 1e-15);  // 0.03 above the edge y = 0.05
    EXPECT_EQ(mine["classification"]["region"], "blue");
    // For cyan the sample has x + y = 0.45, under the 0.5 of the first line, and y = 0.4, above
    // the 0.3 of the bottom line.
    EXPECT_EQ(Json(Host("absolute 0.05 0.4 --json --regions-file mine.csv --classify my-lab", "",
                        dir.Path()))["classification"]["region"],
              "cyan");
    // The clash is found when the file is loaded: the command below uses neither --region nor
    // --classify and must still be refused. A user's set therefore cannot replace a built-in one
    // by taking its name.
    Spit(dir / "taken.csv", "# set: ece-r48\nregion,edge,kind,a,b,c,corner_x,corner_y\nx,,corner,,,,0,0\n");
    const HostRun taken = Host("absolute 0.1 0.1 --regions-file taken.csv", "", dir.Path());
    EXPECT_EQ(taken.exit, 2);
    EXPECT_NE(taken.err.find("a set named \"ece-r48\" is already known"), std::string::npos) << taken.err;
    EXPECT_NE(Host("regions --regions-file mine.csv", "", dir.Path()).out.find("my-lab/cyan"), std::string::npos);
    // spectrum takes --region and --classify too: the incandescent lamp's x, y hold as absolute holds them.
    const HostRun spectra =
        Host("spectrum '" CALCFRAME_SOURCE_DIR "/examples/lamps.csv' --region ece-r48/white --classify ece-r48");
    ASSERT_EQ(spectra.exit, 0) << spectra.err;
    std::istringstream spectrumRows(spectra.out);
    std::string spectrumHeader, lamp;
    std::getline(spectrumRows, spectrumHeader);
    std::getline(spectrumRows, lamp);
    EXPECT_EQ(
        spectrumHeader,
        "spectrum,white,X,Y,Z,x,y,wavelength,purity,sign,inside,margin_xy,margin_uv,nearest_edge,region,status,reason");
    // Positions follow the header checked above: 5 and 6 are x and y, 10 is inside, 13 the nearest
    // edge and 14 the region. At least 15 fields are needed for f[14]. Splitting at commas works
    // because the fields up to there hold none.
    std::vector<std::string> f;
    std::istringstream lampFields(lamp);
    for (std::string v; std::getline(lampFields, v, ',');) f.push_back(v);
    ASSERT_GE(f.size(), 15U) << lamp;
    // The x and y go to absolute exactly as spectrum printed them, so both commands judge the same
    // point. JSON says true or false where the CSV says 1 or 0, hence the translation in the first
    // comparison.
    const nlohmann::json same =
        Json(Host("absolute " + f[5] + " " + f[6] + " --json --region ece-r48/white --classify ece-r48"));
    EXPECT_EQ(f[10], same["region"]["inside"] == true ? "1" : "0");
    EXPECT_EQ(f[13], same["region"]["nearestEdge"].get<std::string>());
    EXPECT_EQ(f[14], same["classification"]["region"].get<std::string>());
    const HostRun listed = Host("regions --json");
    const nlohmann::json all = Json(listed);
    // Run without --regions-file, so just the three built-in sets are listed: a user's set lasts
    // for the run that loads it. The indices below depend on the order of sets, regions and edges.
    ASSERT_EQ(all["sets"].size(), 3U);
    EXPECT_EQ(all["sets"][0]["name"], "ece-r48");
    EXPECT_EQ(all["sets"][2]["regions"][2]["edges"][4]["name"], "y = y0 - 0.010");
}

// Exit status 1: the plug-in gave no result; 2: bad arguments or an unusable plug-in or input. All say why.
TEST(Host, FailuresExitWithTheirStatusAndSayWhy) {
    // Each case gives arguments, the exit status and part of the message. Some numbers can be
    // traced: 6000 px at 500 dpi is 6000 * 500 / 96 = 31 250 pixels wide, and times 46 875 that is
    // about 1.46 thousand million, over the limit of 100 000 000. 699.5 fails because the default
    // observer ends at 699 nm. The longest --threads value exceeds any integer type and must still
    // get the ordinary range message.
    const struct {
        const char* args;
        int exit;
        const char* message;
    } cases[] = {
        {"absolute 0.3333333333333333 0.3333333333333333", 1, "no result (status 0): sample at the white point"},
        {"absolute 0.3 -6", 1, "no result (status 0): sample outside the accepted range -5 to 5"},
        {"absolute 0.45 0.41 --white 0,0,0", 1, "white point not usable"},
        {"invert 699.5 50", 1, "status -1: wavelength outside 360 to 699 nm"},
        {"invert -600 30", 1, "status -1: complementary wavelength"},
        {"invert 550 130 --observer 10", 1, "status -1: purity outside 0 to 120 %"},
        {"--plugin /nonexistent/libcalcframe.so info", 2, "/nonexistent/libcalcframe.so"},
        {"--plugin '" CALCFRAME_DATA_DIR "/white_points.csv' info", 2, "white_points.csv"},
        {"--plugin '" CALCFRAME_PARTIAL_PLUGIN_PATH "' info", 2, "lacks the export CalcFrame_Invert"},
        {"absolute 0.3", 2, "Y is required"},
        {"absolute 0.3 0.3 --white D66x", 2, "unknown white \"D66x\""},
        {"absolute 0.3 0.3 --white D30", 2, "unknown white \"D30\": did you mean D50?"},
        {"absolute 0.3 0.3 --white D56", 2, "unknown white \"D56\": did you mean D65, or D5600 for 5600 K daylight?"},
        {"absolute 0.3 0.3 --white D30000", 2, "the daylight series runs from 4000 to 25000 K"},
        {"absolute 0.3 0.3 --svg d.svg --width 0.5", 2,
         "the diagram's width takes 100 to 20000 px (0 for its natural 806), not 0.5"},
        {"absolute 0.3 0.3 --svg d.svg --height -1", 2, "the diagram's height takes 100 to 20000 px"},
        {"absolute 0.3 0.3 --png d.png --width 6000 --dpi 500", 2,
         "the PNG would be 31 250 x 46 875 pixels, more than 100 000 000"},
        {"absolute 0.3 0.3 --white 95,100,inf", 2, "white \"95,100,inf\" is not three finite numbers"},
        {"absolute 0.3 0.3 --observer 4", 2, "--observer: the observer is 2 or 10, not 4"},
        {"spectrum - --kind absorbance", 2, "--kind is emission, reflectance or transmittance"},
        {"spectrum /nonexistent.csv", 2, "cannot read /nonexistent.csv: No such file or directory"},
        {"absolute nan 0.3", 2, "x: cannot read \"nan\" as a finite number"},
        {"absolute 0.3 inf", 2, "y: cannot read \"inf\" as a finite number"},
        {"absolute 1e400 0.3", 2, "x: cannot read \"1e400\" as a finite number"},
        {"difference 0.3 0.3 0.4 NaN", 2, "y2: cannot read \"NaN\""},
        {"invert 550 infinity", 2, "purity: cannot read \"infinity\""},
        {"batch /nonexistent.csv", 2, "cannot read /nonexistent.csv: No such file or directory"},
        {"batch /", 2, "cannot read /: Is a directory"},
        {"batch --threads 0", 2, "--threads takes a whole number from 1 to 256, not \"0\""},
        {"batch --threads -1", 2, "--threads takes a whole number from 1 to 256, not \"-1\""},
        {"batch --threads 100000", 2, "--threads takes a whole number from 1 to 256, not \"100000\""},
        {"batch --threads 99999999999999999999999999999999", 2, "--threads takes a whole number from 1 to 256"},
        {"batch --max-record 10", 2, "--max-record takes a size from 1K to 1G"},
        {"batch --delimiter pipe", 2, "--delimiter is comma, semicolon or tab"},
        {"batch --decimal-comma --decimal-point", 2, "excludes"},
        {"absolut 0.3 0.3", 2, "unknown subcommand 'absolut' (did you mean 'absolute'?)"},
        {"frobnicate", 2,
         "unknown subcommand 'frobnicate' (info, absolute, invert, difference, batch, spectrum or regions)"},
        {"--plugin x.so bach", 2, "unknown subcommand 'bach' (did you mean 'batch'?)"},
    };
    for (const auto& c : cases) {
        const HostRun run = Host(c.args);
        EXPECT_EQ(run.exit, c.exit) << c.args;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
        EXPECT_LT(run.err.size(), 400u) << c.args << ": a usage error is short";
    }
}

// --json echoes the inputs and names the units; a failure gives its reason, a doubtful result a warning.
TEST(Host, JsonEchoesTheInputsAndExplainsTheResult) {
    const HostRun failedRun = Host("absolute 0.3333333333333333 0.3333333333333333 --json");
    EXPECT_EQ(failedRun.exit, 1);
    // Parsed directly, because Json would report the exit status 1 that is wanted here. The whole
    // object is compared, so an added key fails as surely as a missing one, and a failed sample
    // must have no wavelength or purity key. White "E" appears although no --white was given, so
    // it is the default.
    const nlohmann::json failed = nlohmann::json::parse(failedRun.out);
    EXPECT_EQ(failed, nlohmann::json::parse(R"({"x": 0.3333333333333333, "y": 0.3333333333333333, "status": 0,
        "reason": "sample at the white point", "observer": 2, "white": "E",
        "whiteChromaticity": [0.3333333333333333, 0.3333333333333333],
        "units": {"wavelength": "nm", "purity": "%", "colorimetric_purity": "%"}})"));

    // The name D65 is resolved for the observer in use. With 10 degrees it stands for 94.811, 100,
    // 107.304, not for the 95.047, 100, 108.883 of the 2 degree observer.
    const nlohmann::json d65 = Json(Host("absolute 0.45 0.41 --white D65 --observer 10 --json"));
    EXPECT_EQ(d65["x"], 0.45);
    EXPECT_EQ(d65["observer"], 10);
    EXPECT_EQ(d65["white"], "D65");
    EXPECT_EQ(d65["whiteXYZ"], nlohmann::json({94.811, 100.0, 107.304}));
    EXPECT_FALSE(d65.contains("warning")) << d65;

    // Results the plug-in returns with status 1 that no real colour has: the exit stays 0, with a warning.
    const struct {
        const char* args;
        const char* warning;
    } warnings[] = {
        {"absolute 0.8 0.15 --white 30,10,60", "wavelength outside the locus's 360 to 701 nm"},
        {"absolute 0.8 0.3", "sample outside the spectral locus (purity above 100 %)"},
        {"absolute 0.3 0.6 --white 5,85,10", "white point outside the spectral locus"},
    };
    for (const auto& w : warnings) {
        const HostRun text = Host(w.args);
        EXPECT_EQ(text.exit, 0) << w.args;
        EXPECT_NE(text.err.find(std::string("calcframe-host: warning: ") + w.warning), std::string::npos)
            << w.args << ": " << text.err;
        const HostRun json = Host(std::string(w.args) + " --json");
        const nlohmann::json j = nlohmann::json::parse(json.out);
        EXPECT_EQ(j["status"], 1) << w.args;
        EXPECT_NE(j["warning"].get<std::string>().find(w.warning), std::string::npos) << w.args << ": " << j;
    }
    // The plug-in's number is passed on unchanged even when it is far outside the locus: about
    // 6402.76 nm here, against an end at 701 nm. The warning is what tells the user, so clamping
    // or dropping the value would break this check.
    const nlohmann::json gap = Json(Host("absolute 0.8 0.15 --white 30,10,60 --json"));
    EXPECT_TRUE(Near("white (0.3, 0.1)", 6402.756414817, gap["wavelength"].get<double>(), kNineDecimals));

    const nlohmann::json inv = Json(Host("invert 520 50 --json"));
    EXPECT_EQ(inv["wavelength"], 520.0);
    EXPECT_EQ(inv["purity"], 50.0);
    EXPECT_EQ(inv["units"]["wavelength"], "nm");
    // A failed invert has status -1, where a failed absolute has 0. The run does not exit with 0,
    // so its output is parsed here and not through Json.
    const nlohmann::json badInv = nlohmann::json::parse(Host("invert 800 50 --json").out);
    EXPECT_EQ(badInv["status"], -1);
    EXPECT_NE(badInv["reason"].get<std::string>().find("wavelength outside"), std::string::npos) << badInv;
}

TEST(Host, InvertAndDifference) {
    // The inverse of the 0.30 0.20 case of absolute: the negative wavelength asks for a
    // complementary colour. The inputs have nine decimals, so x and y are expected back only to
    // 1e-9.
    const nlohmann::json p = Json(Host("invert -563.716722028 46.268695053 --json"));
    EXPECT_EQ(p["status"], 1);
    EXPECT_TRUE(Near("x", 0.30, p["x"].get<double>(), 1e-9));
    EXPECT_TRUE(Near("y", 0.20, p["y"].get<double>(), 1e-9));
    const nlohmann::json end = Json(Host("invert 701 100 --observer 10 --json"));
    EXPECT_TRUE(Near("701 nm x", 0.720359094, end["x"].get<double>(), kNineDecimals));

    const nlohmann::json d = Json(Host("difference 0.45 0.41 0.30 0.20 --json"));
    EXPECT_EQ(d["status"], 1);
    const double refWavelength = d["reference"]["wavelength"], sampleWavelength = d["sample"]["wavelength"];
    EXPECT_TRUE(Near("reference", 583.300854134, refWavelength, kNineDecimals));
    EXPECT_TRUE(Near("sample", -563.716722028, sampleWavelength, kNineDecimals));
    // The subtraction is repeated on the two parsed doubles and compared with Same, so operand
    // order matters: sample minus reference, about -563.717 - 583.301 = -1147.018. Such a number
    // mixes a complementary with a dominant wavelength, which is what the warning below is about.
    // The sign difference is -1 - 1 = -2.
    EXPECT_TRUE(Same("difference is sample minus reference", sampleWavelength - refWavelength,
                     d["difference"]["wavelength"].get<double>()));
    EXPECT_EQ(d["difference"]["sign"], -2);
    EXPECT_EQ(d["reference"]["x"], 0.45);
    EXPECT_EQ(d["sample"]["y"], 0.2);
    const char* const kinds = "one result is a dominant and the other a complementary wavelength";
    EXPECT_NE(d["warning"].get<std::string>().find(kinds), std::string::npos) << d;
    const HostRun human = Host("difference 0.45 0.41 0.30 0.20");
    EXPECT_NE(human.out.find("(item -3051)"), std::string::npos) << human.out;
    EXPECT_NE(human.out.find("(item -3052)"), std::string::npos) << human.out;
    EXPECT_NE(human.err.find(std::string("warning: ") + kinds), std::string::npos) << human.err;
    EXPECT_FALSE(Json(Host("difference 0.45 0.41 0.5 0.4 --json")).contains("warning")) << "both dominant";
}

// The value fields a batch row gets for a successful sample, from a direct call of the plug-in.
std::string Values(int observer, double x, double y, const XyzTriple* white = nullptr) {
    const YxyTriple sample = {100, x, y};
    const ColorData data = {3, &sample};
    DominantResult r;
    EXPECT_EQ(Plugin().absolute(observer, white != nullptr, &data, nullptr, white, &r), 1);
    return ShortestText(r.wavelength) + "," + ShortestText(r.purity) + "," + ShortestText(r.sign) + ",1,";
}

TEST(Host, BatchKeepsEveryRowInOrder) {
    // Each row tests one thing: a quoted comma, a line break with doubled quotes, an unreadable
    // number, a sample at the white, a missing value and blanks around text. The observer column
    // is empty in some rows, which means the default of 2 degrees.
    const std::string input =
        "id,x,y,note,observer\r\n"
        "1,0.45,0.41,\"quoted, with comma\",\r\n"
        "2,0.30,0.20,\"two\nlines and \"\"quotes\"\"\",10\r\n"
        "3,abc,0.2,unreadable x,\r\n"
        "4,0.3333333333333333,0.3333333333333333,at the white,\r\n"
        "5,0.6,,missing y,\r\n"
        "6,0.6,0.3, kept blanks ,2\r\n";
    const HostRun run = Host("batch - --threads 2", input);
    EXPECT_EQ(run.exit, 1) << "rows without a result make the exit status 1";
    // The output's lines end as the input's first line does: CRLF; the CRLF-free quoted field keeps its LF.
    const std::string expected =
        "id,x,y,note,observer,wavelength,purity,sign,status,reason\r\n"
        "1,0.45,0.41,\"quoted, with comma\",," +
        Values(1, 0.45, 0.41) +
        "\r\n"
        "2,0.30,0.20,\"two\nlines and \"\"quotes\"\"\",10," +
        Values(2, 0.30, 0.20) +
        "\r\n"
        "3,abc,0.2,unreadable x,,,,,0,\"unreadable: column 2 (x): cannot read \"\"abc\"\" as a finite number\"\r\n"
        "4,0.3333333333333333,0.3333333333333333,at the white,,,,,0,sample at the white point\r\n"
        "5,0.6,,missing y,,,,,0,unreadable: no value in column 3 (y)\r\n"
        "6,0.6,0.3, kept blanks ,2," +
        Values(1, 0.6, 0.3) + "\r\n";
    EXPECT_EQ(run.out, expected);
    EXPECT_NE(run.err.find("calcframe-host batch: line 5: column 2 (x): cannot read \"abc\" as a finite number"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("line 7: no value in column 3 (y)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("calcframe-host batch: 3 of 6 rows have no result; see the reason column"),
              std::string::npos)
        << run.err;

    const HostRun clean = Host("batch - --white D65", "x,y\n0.45,0.41\n");
    EXPECT_EQ(clean.exit, 0) << clean.err;
    EXPECT_EQ(clean.out, "x,y,wavelength,purity,sign,status,reason\n0.45,0.41," + Values(1, 0.45, 0.41, &kD65) + "\n");
    // stderr is compared whole, so a clean run prints one summary line and nothing else, with
    // "row" in the singular. The chromaticity follows from the white: 95.047 / 303.93 = 0.312727
    // and 100 / 303.93 = 0.329023.
    EXPECT_EQ(clean.err, "calcframe-host batch: 1 row under white D65 (0.312727, 0.329023), CIE 1931 2 deg observer\n");
    // A header without usable columns is bad input for the whole file, so the exit status is 2,
    // not the 1 given when single rows fail. The message repeats the names that were found.
    const HostRun noX = Host("batch -", "a,b\n1,2\n");
    EXPECT_EQ(noX.exit, 2);
    EXPECT_NE(noX.err.find("the header has no x and y columns, nor X, Y and Z, nor u' and v' (it has \"a\", \"b\")"),
              std::string::npos)
        << noX.err;
}

// Rows far apart in a long input, with line breaks and quotes inside fields, keep their fields and
// their line numbers: the input is cut into pieces for the threads only between records.
TEST(Host, BatchKeepsFieldsAndLinesAcrossALongInput) {
    const std::string values = Values(1, 0.45, 0.41);
    std::string input = "note,x,y\n", expected = "note,x,y,wavelength,purity,sign,status,reason\n", message;
    long long line = 2;  // the line each record starts on
    for (int i = 0; i < 5000; ++i) {
        const std::string n = std::to_string(i);
        // `in` and `out` differ only for the last form, a quote inside an unquoted field: the
        // output has to quote such a field and double the quote. `lines` is how many lines of the
        // file the record takes, 2 for the form with a line break.
        struct Note {
            std::string in, out;  // as written in the input, as the output must write it
            int lines;
        };
        const Note notes[4] = {
            {"plain " + n, "plain " + n, 1},
            {"\"two\nlines " + n + "\"", "\"two\nlines " + n + "\"", 2},
            {"\"say \"\"hi\"\", " + n + "\"", "\"say \"\"hi\"\", " + n + "\"", 1},
            {"5\" pipe " + n, "\"5\"\" pipe " + n + "\"", 1},  // a quote inside an unquoted field is text
        };
        const Note& note = notes[i % 4];
        if (i == 4321) {
            input += note.in + ",0.45,oops\n";
            expected += note.out +
                        ",0.45,oops,,,,0,\"unreadable: column 3 (y): cannot read \"\"oops\"\" as a finite number\"\n";
            message = "line " + std::to_string(line) + ": column 3 (y)";
        } else {
            input += note.in + ",0.45,0.41\n";
            expected += note.out + ",0.45,0.41," + values + "\n";
        }
        // Added after the message is built, since `line` must still name the start of the current
        // record there.
        line += note.lines;
    }
    const HostRun run = Host("batch - --threads 4", input);
    EXPECT_EQ(run.exit, 1);
    // Compared as a bool on purpose: EXPECT_EQ would print both texts of 5000 rows when they
    // differ.
    EXPECT_TRUE(run.out == expected) << "the output differs from what the input's rows give";
    EXPECT_NE(run.err.find(message), std::string::npos) << message << " in " << run.err;
}

TEST(Host, BatchEqualsSingleCalls) {
    // A fixed seed, so each run of the test sees the same rows. The ranges reach below 0 and past
    // the spectral locus, so samples that no real colour has are compared as well.
    std::mt19937_64 random(6);
    std::uniform_real_distribution<double> xs(-0.2, 0.9), ys(-0.2, 0.9);
    const char* const whites[] = {"", "D65", "A", "F11", "95.047,100,108.883"};
    struct Row {
        double x, y;
        int observer;
        const char* white;
    };
    std::vector<Row> rows;
    std::string csv = "x,y,observer,white\n";
    for (int i = 0; i < 100000; ++i) {
        // The periods 3 and 5 share no factor, so each pairing of observer and white comes up
        // within 15 rows. The braces evaluate from left to right, which draws x before y.
        const Row r = {xs(random), ys(random), i % 3 == 0 ? 10 : 2, whites[i % 5]};
        rows.push_back(r);
        char line[128];
        // %.17g gives enough digits for a double to survive the trip through text, without which
        // comparing bits later would be pointless. The white is quoted because one of them
        // contains commas. An empty one becomes "" and means the default white.
        std::snprintf(line, sizeof line, "%.17g,%.17g,%d,\"%s\"\n", r.x, r.y, r.observer, r.white);
        csv += line;
    }
    const ScratchDir dir;
    const std::string in = dir / "batch.csv", out = dir / "batch_out.csv";
    Spit(in, csv);
    const HostRun run = Host("batch '" + in + "' -o '" + out + "'");
    // Status 0 says that every row got a result. Without this stop, a failed run could report
    // 100000 mismatches.
    ASSERT_EQ(run.exit, 0) << run.err;
    std::istringstream lines(Slurp(out));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "x,y,observer,white,wavelength,purity,sign,status,reason");
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line)) << "row " << i;
        // The value fields are the four before the reason, which holds no comma here.
        std::vector<std::string> tail;
        // The fields are taken from the right because the quoted white may contain commas, so
        // counting from the left would be wrong. First the reason is dropped, then four fields are
        // peeled off the end and inserted at the front, which leaves wavelength, purity, sign and
        // status as tail[0] to tail[3].
        std::string rest = line.substr(0, line.rfind(','));
        for (int k = 0; k < 4; ++k) {
            const size_t comma = rest.rfind(',');
            tail.insert(tail.begin(), rest.substr(comma + 1));
            rest.resize(comma);
        }
        const Row& r = rows[i];
        const YxyTriple sample = {100, r.x, r.y};
        const ColorData data = {3, &sample};
        XyzTriple white = {};
        int select = 0;
        const std::string name = r.white;
        // The whites are written out here so that the host's table is checked against independent
        // numbers. A named white has different XYZ for each observer, while the one given as three
        // numbers is the same for both. For the empty name `select` stays 0.
        if (name == "D65") white = r.observer == 10 ? XyzTriple{94.811, 100, 107.304} : XyzTriple{95.047, 100, 108.883};
        if (name == "A") white = r.observer == 10 ? XyzTriple{111.144, 100, 35.2} : XyzTriple{109.85, 100, 35.585};
        if (name == "F11") white = r.observer == 10 ? XyzTriple{103.866, 100, 65.627} : XyzTriple{100.966, 100, 64.37};
        if (name == "95.047,100,108.883") white = {95.047, 100, 108.883};
        if (!name.empty()) select = 1;
        DominantResult direct;
        const int status = Plugin().absolute(r.observer == 10 ? 2 : 1, select, &data, nullptr, &white, &direct);
        ASSERT_EQ(tail[3], std::to_string(status)) << "row " << i << ": " << line;
        if (status == 1) {
            ASSERT_TRUE(Same("row " + std::to_string(i) + " wavelength", direct.wavelength, std::stod(tail[0])));
            ASSERT_TRUE(Same("row " + std::to_string(i) + " purity", direct.purity, std::stod(tail[1])));
            ASSERT_TRUE(Same("row " + std::to_string(i) + " sign", direct.sign, std::stod(tail[2])));
        } else {
            ASSERT_EQ(tail[0] + tail[1] + tail[2], "") << "row " << i;
        }
    }
    EXPECT_FALSE(std::getline(lines, line)) << "one output row per input row";
    // A few rows through the single-sample command too.
    std::vector<std::string> outputRows;
    std::istringstream all(Slurp(out));
    while (std::getline(all, line)) outputRows.push_back(line);
    // Row 0 is 10 degrees with the default white, rows 1 and 2 are 2 degrees with D65 and A, and
    // row 99999 is 10 degrees with the white as three numbers. These four starts of a process
    // stand in for the rest, as one per row would take far too long.
    for (size_t i : {0, 1, 2, 99999}) {
        const Row& r = rows[i];
        char args[200];
        // The two %s print either "--white " and the value or nothing at all, so the default white
        // is tested by leaving the option out.
        std::snprintf(args, sizeof args, "absolute %.17g %.17g --observer %d %s%s --json", r.x, r.y, r.observer,
                      *r.white ? "--white " : "", r.white);
        const HostRun single = Host(args);
        const nlohmann::json j = nlohmann::json::parse(single.out);
        if (j["status"] != 1) continue;
        const std::string& row = outputRows.at(i + 1);  // after the header
        EXPECT_NE(row.find(ShortestText(j["wavelength"].get<double>())), std::string::npos) << row;
    }
}

// The value fields as a file with `delimiter` and a decimal comma (or not) writes them.
std::string ValuesIn(char delimiter, bool decimalComma, double x, double y, const XyzTriple* white = nullptr) {
    std::string v = Values(1, x, y, white);
    // One pass with else-if, so that a decimal point turned into a comma is not then taken for a
    // separator. With ';' and decimal commas, "583.3,58.1" becomes "583,3;58,1". Replacing points
    // first in a pass of their own would give "583;3;58;1".
    for (char& c : v) {
        if (c == ',') c = delimiter;
        else if (c == '.' && decimalComma) c = ',';
    }
    return v;
}

// The value fields with decimal commas in a ',' file: the numbers that hold a comma are quoted.
std::string QuotedCommaValues(double x, double y) {
    // Starts from the ';' form, where separators and decimal commas can still be told apart, then
    // writes ',' as the separator and quotes the fields that hold a comma. Sign and status are
    // whole numbers and stay bare. The text ends in ';', so the last field also gets its comma,
    // which stands before the empty reason.
    std::string v = ValuesIn(';', true, x, y), out;
    for (int field = 0; !v.empty(); ++field) {
        const size_t end = std::min(v.find(';'), v.size());
        const std::string f = v.substr(0, end);
        out += (f.find(',') != std::string::npos ? "\"" + f + "\"" : f) + (end < v.size() ? "," : "");
        v.erase(0, end + 1);
    }
    return out;
}

// Spreadsheets' ';' with decimal commas, instruments' tabs: read as they are, written back the same way.
// A batch worker keeps the white's place against the locus while the rows' white stays the same: the
// reason must still follow each row's own white and observer.
TEST(Host, BatchReasonsFollowEachRowsWhite) {
    const ScratchDir dir;
    // The rows change one thing at a time: white, nothing, observer, white, then both, then white.
    // A remembered answer used one row too long would show in the next row. The blanks between the
    // three numbers let the white stand in a comma file without quotes.
    Spit(dir / "in.csv",
         "x,y,observer,white\n"
         "0.3,0.6,2,D65\n0.3,0.6,2,5 85 10\n0.3,0.6,2,5 85 10\n0.3,0.6,10,5 85 10\n"
         "0.3,0.6,10,\n0.3,0.6,2,5 85 10\n0.3,0.6,2,\n");
    const HostRun run = Host("batch in.csv -o out.csv", "", dir.Path());
    ASSERT_EQ(run.exit, 0) << run.err;
    std::istringstream lines(Slurp(dir / "out.csv"));
    std::string line;
    std::getline(lines, line);
    // One flag per row: the white 5 85 10, at x = 0.05 and y = 0.85, lies outside the locus for
    // both observers, while D65 and the default white do not. The samples are the same throughout,
    // so the reason can differ only by the row's white and observer.
    for (const bool outside : {false, true, true, true, false, true, false}) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.find("white point outside the spectral locus") != std::string::npos, outside) << line;
    }
}

TEST(Host, BatchReadsTheFilesPeopleHave) {
    const std::string tail = "wavelength;purity;sign;status;reason\n";
    // Expected output is compared whole, so delimiter, decimal mark and quoting must all match the
    // input's style. Where the first row has no decimal mark, as in "abc;1", the next value with
    // one decides. "a,b,c;x;y" holds as many commas as semicolons, and the option settles it. The
    // white 95,047 100 108,883 uses blanks between its numbers because the comma is the decimal
    // mark.
    const struct {
        const char* name;
        std::string input, args, output;
    } cases[] = {
        {"; and decimal commas", "x;y\n0,45;0,41\n", "",
         "x;y;" + tail + "0,45;0,41;" + ValuesIn(';', true, 0.45, 0.41) + "\n"},
        {"; and decimal points", "x;y\n0.45;0.41\n", "",
         "x;y;" + tail + "0.45;0.41;" + ValuesIn(';', false, 0.45, 0.41) + "\n"},
        {"; the mark from the first value that has one", "x;y\nabc;1\n0,45;0,41\n", "",
         "x;y;" + tail +
             "abc;1;;;;0;\"unreadable: column 1 (x): cannot read \"\"abc\"\" as a finite number\"\n"
             "0,45;0,41;" +
             ValuesIn(';', true, 0.45, 0.41) + "\n"},
        {"tab", "x\ty\n0.45\t0.41\n", "",
         "x\ty\twavelength\tpurity\tsign\tstatus\treason\n0.45\t0.41\t" + ValuesIn('\t', false, 0.45, 0.41) + "\n"},
        {"tab and decimal commas", "x\ty\n0,45\t0,41\n", "",
         "x\ty\twavelength\tpurity\tsign\tstatus\treason\n"
         "0,45\t0,41\t" +
             ValuesIn('\t', true, 0.45, 0.41) + "\n"},
        {"per-row white in a ; file", "x;y;white\n0,45;0,41;95,047 100 108,883\n", "",
         "x;y;white;" + tail + "0,45;0,41;95,047 100 108,883;" + ValuesIn(';', true, 0.45, 0.41, &kD65) + "\n"},
        {"--decimal-point with ;", "x;y\n0,45;0,41\n", "--decimal-point",
         "x;y;" + tail + "0,45;0,41;;;;0;\"unreadable: column 1 (x): cannot read \"\"0,45\"\" as a finite number\"\n"},
        {"--decimal-comma with ,", "x,y\n\"0,45\",\"0,41\"\n", "--decimal-comma",
         "x,y,wavelength,purity,sign,status,reason\n\"0,45\",\"0,41\"," + QuotedCommaValues(0.45, 0.41) + "\n"},
        {"--delimiter overrides the header's", "a,b,c;x;y\n1,2,3;0.45;0.41\n", "--delimiter semicolon",
         "a,b,c;x;y;" + tail + "1,2,3;0.45;0.41;" + ValuesIn(';', false, 0.45, 0.41) + "\n"},
        {"a quoted delimiter is text", "\"x;1\";x;y\n\"a;b\";0,45;0,41\n", "",
         "\"x;1\";x;y;" + tail + "\"a;b\";0,45;0,41;" + ValuesIn(';', true, 0.45, 0.41) + "\n"},
    };
    for (const auto& c : cases) {
        const HostRun run = Host("batch - " + c.args, c.input);
        EXPECT_EQ(run.out, c.output) << c.name << ": " << run.err;
    }
}

// One set of rules for every number and column: blanks around a value are read, non-finite values are not.
TEST(Host, BatchReadsEveryColumnByTheSameRules) {
    const std::string ok = Values(1, 0.45, 0.41), ok10 = Values(2, 0.45, 0.41), d65 = Values(1, 0.45, 0.41, &kD65);
    // Accepted are blanks, tabs and a leading plus. Refused are nan, infinities, 1e400, which
    // overflows a double, and hexadecimal, each with the column's number and name. Observer and
    // white follow the same pattern as x and y, and a refused row has empty wavelength, purity and
    // sign with status 0.
    const struct {
        const char* row;
        std::string fields;  // what follows the row's own fields
    } cases[] = {
        {" 0.45 ,\t0.41,,", ok},
        {"+0.45,0.41, 10 ,", ok10},
        {"0.45,0.41,, D65 ", d65},
        {"0.45,0.41,,\" 95.047,100,108.883 \"", d65},
        {"nan,0.41,,", ",,,0,\"unreadable: column 1 (x): cannot read \"\"nan\"\" as a finite number\""},
        {"0.45,-inf,,", ",,,0,\"unreadable: column 2 (y): cannot read \"\"-inf\"\" as a finite number\""},
        {"1e400,0.41,,", ",,,0,\"unreadable: column 1 (x): cannot read \"\"1e400\"\" as a finite number\""},
        {"0.45,0x1p-2,,", ",,,0,\"unreadable: column 2 (y): cannot read \"\"0x1p-2\"\" as a finite number\""},
        {"0.45,0.41,3,", ",,,0,\"unreadable: column 3 (observer): observer \"\"3\"\" is neither 2 nor 10\""},
        {"0.45,0.41,,\"95,100,nan\"",
         ",,,0,\"unreadable: column 4 (white): white \"\"95,100,nan\"\" is not three finite numbers X,Y,Z nor two "
         "x,y\""},
    };
    std::string input = "x,y,observer,white\n", expected = "x,y,observer,white,wavelength,purity,sign,status,reason\n";
    for (const auto& c : cases) {
        input += std::string(c.row) + "\n";
        expected += std::string(c.row) + "," + c.fields + "\n";  // the fields are written back as they were
    }
    const HostRun run = Host("batch -", input);
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.out, expected);
}

// Where a result meets the locus, and its colorimetric purity: the same numbers from absolute, from
// batch --locus, and for white E the inverse at 100 %.
TEST(Host, LocusPointsAndColorimetricPurityInEveryOutput) {
    const struct {
        double x, y;
        const char* white;
    } cases[] = {{0.45, 0.41, "E"},   {0.30, 0.20, "E"},   {0.17, 0.01, "E"},
                 {0.45, 0.41, "D65"}, {0.30, 0.20, "D65"}, {0.20, 0.60, "0.3127,0.329"},
                 {0.60, 0.30, "A"}};
    // The input has a column locus_x of its own, holding "old", to collide with the name --locus
    // wants to write.
    std::string csv = "id,x,y,white,locus_x\n", expected;
    int id = 0;
    for (const auto& c : cases) {
        const std::string where = ShortestText(c.x) + " " + ShortestText(c.y) + " --white " + c.white;
        const nlohmann::json r = Json(Host("absolute " + where + " --json"));
        ASSERT_EQ(r["status"], 1) << where;
        const double purity = r["purity"], lx = r["locus_x"], ly = r["locus_y"];
        const bool complementary = r["sign"].get<double>() < 0;
        // The purple point exists only for complementary results, whose line from the white
        // through the sample ends on the line of purples. Colorimetric purity is the excitation
        // purity times the y of that end point over the sample's y, so yd is purple_y there and
        // locus_y otherwise. Same compares exactly, so the product must come before the division
        // as written.
        EXPECT_EQ(r.contains("purple_x"), complementary) << where;
        const double yd = complementary ? r["purple_y"].get<double>() : ly;
        EXPECT_TRUE(Same(where + " colorimetric purity", purity * yd / c.y, r["colorimetric_purity"].get<double>()));
        // The locus point lies on the line from the white through the sample, beyond the sample.
        const nlohmann::json white = Json(Host("invert 500 0 --white " + std::string(c.white) + " --json"));
        const double wx = white["x"], wy = white["y"];
        // The cross product is zero when white, sample and locus point are in line, and 1e-14
        // leaves room for rounding. The dot product below gives the side: positive when the locus
        // point is on the sample's side of the white, negative for a complementary result, whose
        // locus point is opposite.
        const double across = (lx - wx) * (c.y - wy) - (ly - wy) * (c.x - wx);
        EXPECT_LT(std::fabs(across), 1e-14) << where;
        EXPECT_EQ(((lx - wx) * (c.x - wx) + (ly - wy) * (c.y - wy) > 0), !complementary) << where;
        if (std::string(c.white) == "E") {
            // The sign is removed because the locus point of a complementary result is the point
            // of that wavelength itself. Asking for the negative value would give the opposite
            // side of the white.
            const double nm = std::fabs(r["wavelength"].get<double>());
            const nlohmann::json full = Json(Host("invert " + ShortestText(nm) + " 100 --json"));
            EXPECT_TRUE(Near(where + " locus x", full["x"].get<double>(), lx, 1e-12));
            EXPECT_TRUE(Near(where + " locus y", full["y"].get<double>(), ly, 1e-12));
        }
        const std::string whiteField = std::string(c.white).find(',') != std::string::npos
                                           ? "\"" + std::string(c.white) + "\""
                                           : std::string(c.white);
        const std::string fields =
            std::to_string(++id) + "," + ShortestText(c.x) + "," + ShortestText(c.y) + "," + whiteField;
        csv += fields + ",old\n";
        // Built in the column order --locus writes: wavelength, purity, sign, colorimetric purity,
        // the two locus coordinates, status and reason. The reason is the JSON warning if there is
        // one and empty otherwise.
        expected += fields + ",old," + ShortestText(r["wavelength"].get<double>()) + "," + ShortestText(purity) + "," +
                    (complementary ? "-1," : "1,") + ShortestText(r["colorimetric_purity"].get<double>()) + "," +
                    ShortestText(lx) + "," + ShortestText(ly) + "," + "1," + r.value("warning", "") + "\n";
    }
    const HostRun locus = Host("batch - --locus", csv);
    // The user's own locus_x column is kept; calcframe's is written as calcframe_locus_x.
    EXPECT_EQ(locus.out,
              "id,x,y,white,locus_x,wavelength,purity,sign,colorimetric_purity,calcframe_locus_x,locus_y,"
              "status,reason\n" +
                  expected)
        << locus.err;
    EXPECT_NE(locus.err.find("the input's columns locus_x are kept as they are"), std::string::npos) << locus.err;
    const HostRun plain = Host("batch -", csv);  // without --locus a column of that name is the user's
    EXPECT_EQ(plain.out.substr(0, plain.out.find('\n')), "id,x,y,white,locus_x,wavelength,purity,sign,status,reason");
}

// spectrum keeps a user's files as batch does: never over its input, never two outputs in one file.
TEST(Host, SpectrumNeverWritesOverItsInput) {
    const ScratchDir dir;
    const std::string spectra = "nm,a\n400,0.5\n500,0.6\n600,0.7\n700,0.8\n";
    Spit(dir / "in.csv", spectra);
    // The same file is caught however it is reached: by the same name, through ./, as the
    // diagram's path or as redirected standard input. Comparing names as text would miss the
    // second and the last.
    const std::vector<Refusal> cases = {
        {"spectrum in.csv -o in.csv", "the output in.csv is the input file in.csv"},
        {"spectrum in.csv -o ./in.csv", "the output ./in.csv is the input file in.csv"},
        {"spectrum in.csv -o out.csv --svg in.csv", "the diagram in.csv is the input file in.csv"},
        {"spectrum in.csv -o out.csv --svg out.csv", "two outputs name the same file out.csv"},
        {"spectrum - -o in.csv < in.csv", "the output in.csv is the input file standard input"},
    };
    for (const Refusal& c : cases) {
        ExpectRefused({c}, dir.Path());
        EXPECT_EQ(Slurp(dir / "in.csv"), spectra) << c.args;
    }
    // No out.csv may exist either, though some refused commands name it: the check has to come
    // before the first output is created.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"in.csv"});
}

// The inverse under any white gives back, through absolute, the wavelength and purity asked for.
TEST(Host, InvertUnderAnyWhiteRoundTrips) {
    // The whites cover names, a chromaticity as two numbers and XYZ as three. Negative wavelengths
    // ask for complementary colours.
    for (const char* white : {"E", "D65", "A", "F11", "0.3127,0.329", "30,40,50"}) {
        for (const double nm : {380.5, 470.0, 520.25, 583.0, 650.0, -500.0, -540.5}) {
            for (const double purity : {1.0, 50.0, 100.0}) {
                const std::string asked = ShortestText(nm) + " " + ShortestText(purity) + " --white " + white;
                const HostRun inverse = Host("invert " + asked + " --json");
                const nlohmann::json p = nlohmann::json::parse(inverse.out);
                // Parsed without Json above, because some of these inversions may rightly fail.
                // The skip is allowed only for negative wavelengths, so a dominant wavelength
                // without a result is still reported.
                if (p["status"] != 1) {  // only a complementary wavelength may have no point (not purple)
                    EXPECT_LT(nm, 0) << asked << ": " << inverse.err;
                    continue;
                }
                const nlohmann::json r =
                    Json(Host("absolute " + ShortestText(p["x"].get<double>()) + " " +
                              ShortestText(p["y"].get<double>()) + " --white " + white + " --json"));
                EXPECT_TRUE(Near(asked + " wavelength", nm, r["wavelength"].get<double>(), 1e-9)) << r;
                EXPECT_TRUE(Near(asked + " purity", purity, r["purity"].get<double>(), 1e-9)) << r;
            }
        }
    }
}

// The README's example runs as written, on the sample the repository ships.
TEST(Host, TheReadmeExampleRuns) {
    const HostRun run = Host("batch '" CALCFRAME_SOURCE_DIR "/examples/samples.csv'");
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_TRUE(run.out.rfind("id,x,y,", 0) == 0) << run.out;
    // The counts of newlines agree when the output has one header and one line per row, like the
    // input. The stream is made through make_unique because istreambuf_iterator needs an lvalue,
    // which dereferencing the pointer gives, and the temporary lives until the whole expression
    // ends.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'),
              std::count(std::istreambuf_iterator<char>(
                             *std::make_unique<std::ifstream>(CALCFRAME_SOURCE_DIR "/examples/samples.csv")),
                         std::istreambuf_iterator<char>(), '\n'));
}

TEST(Host, DiagramShowsTheConstruction) {
    const ScratchDir dir;
    const std::string svg = dir / "diagram.svg";
    const HostRun run = Host("absolute 0.30 0.20 --svg '" + svg + "'");
    EXPECT_EQ(run.exit, 0) << run.err;
    const std::string text = Slurp(svg);
    // The wavelength is drawn with a true minus sign, U+2212, here as its three UTF-8 bytes. The
    // literal is split after it because a hex escape takes in every hex digit that follows: joined
    // up, \x92 would swallow the digits 563.
    for (const char* expected : {"<svg", "</svg>", "<path d=\"M",
                                 "complementary wavelength \xE2\x88\x92"
                                 "563.72 nm",
                                 ">520<", "white E", "sample (0.3, 0.2)"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

// Diagrams are files like any output: written whole, never over the input or another output.
TEST(Host, DiagramsOfASampleAndOfABatch) {
    const ScratchDir dir;
    // One row of each kind: dominant, complementary, at the white and unreadable. The legend
    // counts the third as without a result and the fourth apart from it.
    Spit(dir / "in.csv", "x,y\n0.45,0.41\n0.3,0.2\n0.3333333333333333,0.3333333333333333\nabc,1\n");
    const HostRun run = Host("batch in.csv -o out.csv --svg all.svg --png all.png", "", dir.Path());
    EXPECT_EQ(run.exit, 1) << run.err;  // the unreadable row
    const std::string svg = Slurp(dir / "all.svg");
    EXPECT_NE(svg.find("batch of 4 rows: 1 dominant, 1 complementary, 1 without a result"), std::string::npos);
    EXPECT_NE(svg.find(">unreadable,"), std::string::npos);  // "unreadable, not drawn: 1", wrapped in the legend
    EXPECT_EQ(Slurp(dir / "all.png").substr(0, 8), "\x89PNG\r\n\x1A\n");
    const HostRun single = Host("absolute 0.3 0.2 --png one.png --svg one.svg", "", dir.Path());
    EXPECT_EQ(single.exit, 0) << single.err;
    EXPECT_EQ(Slurp(dir / "one.png").substr(0, 4), "\x89PNG");
    // Marked as sRGB, and at 192 dpi (7 559 pixels a metre): the SVG's size at 96 px an inch, twice as sharp.
    const std::string png = Slurp(dir / "one.png");
    // A PNG starts with 8 bytes of signature and an IHDR chunk of 25, so the next chunk begins at
    // 33 and its type 4 bytes later, after the length. The sRGB chunk takes 13 bytes, which puts
    // pHYs at 46. Its value 0x1D87 is 7559, or 192 / 0.0254, and the final 1 means metres. The
    // string needs its length of 13 because it contains null bytes.
    EXPECT_EQ(png.substr(33 + 4, 4), "sRGB");
    EXPECT_EQ(png.substr(33 + 13 + 4, 4 + 9), std::string("pHYs\0\0\x1D\x87\0\0\x1D\x87\x01", 13));
    // The drawing options: size, resolution, fonts, legend, fill; and a vector PDF.
    const ScratchDir other;
    const HostRun sized = Host(
        "absolute 0.3 0.2 --svg s.svg --png s.png --pdf s.pdf --width 640 --dpi 300 "
        "--font-scale 1.2 --no-legend --fill grey",
        "", other.Path());
    ASSERT_EQ(sized.exit, 0) << sized.err;
    const std::string sizedSvg = Slurp(other / "s.svg");
    EXPECT_NE(sizedSvg.find("width=\"640\" height=\""), std::string::npos) << sizedSvg.substr(0, 200);  // aspect kept
    EXPECT_EQ(sizedSvg.find("legend\"><g transform"), std::string::npos) << "no legend";
    EXPECT_EQ(sizedSvg.find("<image"), std::string::npos) << "grey, not the colours";
    EXPECT_EQ(Slurp(other / "s.pdf").substr(0, 5), "%PDF-");
    const std::string big = Slurp(other / "s.png");  // 640 px at 300 dpi: 2000 pixels
    // The width is at byte 16, after the signature, the chunk length and the type IHDR, with the
    // high byte first. 640 px at 300 dpi is 640 * 300 / 96 = 2000 pixels, or 0x07D0.
    EXPECT_EQ(big.substr(16, 4), std::string("\0\0\x07\xD0", 4));
    // The last argument is put before each case, so the cases list only their drawing options.
    // `--svg -` is refused because standard output already carries the results.
    ExpectRefused({{"--svg x.svg --fill purple", "--fill is colours, grey or none, not purple"},
                   {"--svg x.svg --font-scale 3", "the font scale takes 0.5 to 2, not 3"},
                   {"--png x.png --dpi 5", "--dpi takes 24 to 1200"},
                   {"--svg - --pdf x.pdf", "--svg - would mix the diagram into the results"},
                   {"--svg x.svg --pdf x.svg", "--svg and --pdf name the same file x.svg"}},
                  other.Path(), "absolute 0.3 0.2 ");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"all.png", "all.svg", "in.csv", "one.png", "one.svg", "out.csv"}));

    ExpectRefused(
        {
            {"batch in.csv -o out2.csv --svg in.csv", "the diagram in.csv is the input file"},
            {"batch in.csv -o out.csv --svg out.csv", "two outputs name the same file out.csv"},
            {"batch in.csv --svg x.svg --png x.svg", "--svg and --png name the same file x.svg"},
            {"absolute 0.3 0.2 --svg one.svg --png one.svg", "--svg and --png name the same file"},
        },
        dir.Path());
    EXPECT_EQ(Slurp(dir / "in.csv").substr(0, 4), "x,y\n");
}

// The PNG and PDF renderer is a module the host loads only for --png and --pdf: every other command
// starts without librsvg, and a host whose module is missing refuses --png before it writes anything.
TEST(Host, TheRendererIsLoadedOnlyForPngAndPdf) {
    const ScratchDir dir;
    // The copy stands in a directory without the renderer module, which is how the missing module
    // is produced. The plug-in's path is given outright so that nothing but the renderer is
    // absent.
    std::filesystem::copy_file(CALCFRAME_HOST_PATH, dir / "calcframe-host");
    const std::string alone = "'" + dir / "calcframe-host" + "' --plugin '" CALCFRAME_PLUGIN_PATH "' ";
    const int svg = std::system((alone + "absolute 0.3 0.2 --svg '" + dir / "a.svg" + "' >/dev/null 2>&1").c_str());
    EXPECT_EQ(ExitOf(svg), 0);
    const std::string err = dir / "err.txt";
    // --svg comes along with --png to show the order of work: the host could write the SVG without
    // the renderer, but must refuse first. err.txt is created by the shell's redirection, so the
    // listing below contains it, while b.svg and b.png must be absent.
    const int png = std::system((alone + "absolute 0.3 0.2 --svg '" + dir / "b.svg" + "' --png '" + dir / "b.png" +
                                 "' >/dev/null 2>'" + err + "'")
                                    .c_str());
    EXPECT_EQ(ExitOf(png), 2);
    EXPECT_NE(Slurp(err).find("--png and --pdf need the renderer calcframe-render"), std::string::npos) << Slurp(err);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.svg", "calcframe-host", "err.txt"}));  // nothing written
    // The built host, beside its module, names no renderer library among the ones it needs at start.
    const std::string list = dir / "needed.txt";
    // With LD_TRACE_LOADED_OBJECTS set, the dynamic loader lists the libraries the program needs
    // at start and does not run it. The check for libc.so proves that a listing was obtained,
    // since an empty text would pass the checks for absent names.
    EXPECT_EQ(std::system(("LD_TRACE_LOADED_OBJECTS=1 '" CALCFRAME_HOST_PATH "' >'" + list + "'").c_str()), 0);
    const std::string needed = Slurp(list);
    EXPECT_NE(needed.find("libc.so"), std::string::npos) << needed;
    for (const char* library : {"librsvg", "libcairo", "libglib"}) {
        EXPECT_EQ(needed.find(library), std::string::npos) << library << " at start:\n" << needed;
    }
}

// The default thread count is the processors the process may run on (taskset, a container's cpuset),
// not the machine's: two allowed, two threads; from four on, two are left to reading and writing.
TEST(Host, TheDefaultThreadsAreTheAllowedProcessors) {
    if (std::system("taskset -c 0 true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no taskset here";
    const ScratchDir dir;
    for (const auto& [cpus, threads] :
         {std::pair<const char*, const char*>{"0", "1"}, {"0,1", "2"}, {"0-2", "3"}, {"0-3", "2"}, {"0-5", "4"}}) {
        // Tries the processor set on a harmless command first, since taskset fails where the
        // machine lacks those processors. Smaller machines then test fewer sets instead of
        // failing.
        if (std::system(("taskset -c " + std::string(cpus) + " true >/dev/null 2>&1").c_str()) != 0)
            continue;  // fewer here
        const std::string out = dir / "help.txt";
        ASSERT_EQ(
            std::system(
                ("taskset -c " + std::string(cpus) + " '" CALCFRAME_HOST_PATH "' batch --help >'" + out + "'").c_str()),
            0);
        // The default is read from the help text, so no batch has to run. Four processors give 4 -
        // 2 = 2 threads and six give 4, while three still give 3. The blank after the number keeps
        // "1" from matching a default such as 16.
        EXPECT_NE(Slurp(out).find(std::string("--threads TEXT=") + threads + " "), std::string::npos)
            << cpus << ": " << Slurp(out);
    }
}

TEST(Host, EveryCommandHasHelp) {
    // The empty entry asks for the host's own help. The others end in a blank because "--help" is
    // appended directly.
    for (const char* command : {"", "info ", "absolute ", "invert ", "difference ", "batch "}) {
        const HostRun help = Host(std::string(command) + "--help");
        EXPECT_EQ(help.exit, 0) << command;
        EXPECT_NE(help.out.find("Usage"), std::string::npos) << command;
    }
}

}  // namespace
}  // namespace calcframe_test
