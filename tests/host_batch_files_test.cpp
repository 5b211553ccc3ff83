// calcframe-host batch on the files colorimeters and spreadsheets write: which columns it reads, the
// shape of every row it writes, its exit status and summary, and the encodings, first lines and line
// ends that spreadsheets produce. Each case a real process on a real file.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "host_process.h"
#include "plugin_fixture.h"

namespace calcframe_test {
namespace {

std::string Shortest(double v) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The result fields of a successful row for (x, y), white E, 2 degrees, as the plug-in computes them.
std::string Results(double x, double y) {
    const YxyTriple sample = {100, x, y};
    const ColorData data = {3, &sample};
    DominantResult r;
    EXPECT_EQ(Plugin().absolute(1, 0, &data, nullptr, nullptr, &r), 1);
    return Shortest(r.wavelength) + "," + Shortest(r.purity) + "," + Shortest(r.sign) + ",1,";
}

// The fields of each line of a CSV text (quotes respected; a quoted field may hold line breaks).
std::vector<std::vector<std::string>> Rows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') field += '"', ++i;
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field), field.clear();
        } else if (c == '\n') {
            rows.back().push_back(field), field.clear();
            rows.emplace_back();
        } else if (c != '\r') {
            field += c;
        }
    }
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

// The lamp of the issue that brought these rules: (x, y) = (0.45, 0.41), Y = 120.5 cd/m2.
const std::string kLamp = Results(0.45, 0.41);

// Which columns a header's layout reads: every accepted layout gives the lamp's result. Where the rules
// pass over another chromaticity the header has, standard error says which was read (`said`); else nothing.
TEST(HostBatchFiles, EachLayoutReadsTheColumnsItsRuleNames) {
    const struct {
        const char* name;
        std::string input, args, output, said;
    } cases[] = {
        {"Yxy: Y is luminance, not y", "Y,x,y\n120.5,0.45,0.41\n", "",
         "Y,x,y,wavelength,purity,sign,status,reason\n120.5,0.45,0.41," + kLamp + "\n", ""},
        {"X,Y,Z,x,y: x and y, whatever else, and said", "X,Y,Z,x,y\n132.2,120.5,41.2,0.45,0.41\n", "",
         "X,Y,Z,x,y,wavelength,purity,sign,status,reason\n132.2,120.5,41.2,0.45,0.41," + kLamp + "\n",
         "the header has x, y and X, Y, Z: the chromaticity is read from x, y; X, Y, Z are kept as they are, not "
         "read (--xyz-columns X,Y,Z reads them instead)\n"},
        {"X,Y,Z with u_prime, v_prime: X, Y, Z, and said", "X,Y,Z,u_prime,V_PRIME\n45,41,14,9,9\n", "",
         "X,Y,Z,u_prime,V_PRIME,x_from_XYZ,y_from_XYZ,wavelength,purity,sign,status,reason\n45,41,14,9,9,0.45,0.41," +
             kLamp + "\n",
         "the header has X, Y, Z and u_prime, V_PRIME: the chromaticity is read from X, Y, Z; u_prime, V_PRIME are "
         "kept as they are, not read (--uv-columns u_prime,V_PRIME reads them instead)\n"},
        {"X and Y beside x, y: no other chromaticity", "X,Y,x,y\n1,2,0.45,0.41\n", "",
         "X,Y,x,y,wavelength,purity,sign,status,reason\n1,2,0.45,0.41," + kLamp + "\n", ""},
        {"x and y alone", "id,x,y\n1,0.45,0.41\n", "",
         "id,x,y,wavelength,purity,sign,status,reason\n1,0.45,0.41," + kLamp + "\n", ""},
        {"X, Y, Z alone: x and y computed", "X,Y,Z\n45,41,14\n", "",
         "X,Y,Z,x_from_XYZ,y_from_XYZ,wavelength,purity,sign,status,reason\n45,41,14,0.45,0.41," + kLamp + "\n", ""},
        {"names trimmed of blanks and quotes", "\" x \", y \n0.45,0.41\n", "",
         " x , y ,wavelength,purity,sign,status,reason\n0.45,0.41," + kLamp + "\n", ""},
        {"--x-column and --y-column", "cx,cy,x\n0.45,0.41,9\n", "--x-column cx --y-column cy",
         "cx,cy,x,wavelength,purity,sign,status,reason\n0.45,0.41,9," + kLamp + "\n", ""},
        {"--xyz-columns", "X1,Y1,Z1,x,y\n45,41,14,9,9\n", "--xyz-columns X1,Y1,Z1",
         "X1,Y1,Z1,x,y,x_from_XYZ,y_from_XYZ,wavelength,purity,sign,status,reason\n45,41,14,9,9,0.45,0.41," + kLamp +
             "\n",
         ""},
        {"observer and white in any case", "x,y,OBSERVER,White\n0.45,0.41,2,E\n", "",
         "x,y,OBSERVER,White,wavelength,purity,sign,status,reason\n0.45,0.41,2,E," + kLamp + "\n", ""},
    };
    for (const auto& c : cases) {
        const HostRun run = Host("batch - " + c.args, c.input);
        EXPECT_EQ(run.exit, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, c.output) << c.name;
        if (c.said.empty()) {
            EXPECT_EQ(run.err.find("the chromaticity is read from"), std::string::npos) << c.name << ": " << run.err;
        } else {
            EXPECT_NE(run.err.find("calcframe-host batch: " + c.said), std::string::npos) << c.name << ": " << run.err;
        }
    }
    const HostRun xyz = Host("batch -", "X,Y,Z\n45,41,14\n");
    EXPECT_NE(xyz.err.find("x and y computed from the columns X, Y, Z"), std::string::npos) << xyz.err;
}

// A u', v' layout (CIE 1976, as spectroradiometers export it) under each of its names: x and y from the
// definition x = 9u' / e, y = 4v' / e, e = (6u' - 16v') + 12, in that order, and the results of that x, y.
TEST(HostBatchFiles, AUvLayoutReadsTheChromaticityItsDefinitionGives) {
    const double u = 0.2593, v = 0.5241;  // an amber lamp
    const double e = (6.0 * u - 16.0 * v) + 12.0, x = 9.0 * u / e, y = 4.0 * v / e;
    const std::string computed = Shortest(x) + "," + Shortest(y) + "," + Results(x, y);
    const struct {
        const char* name;
        std::string header, args;
    } cases[] = {
        {"u', v'", "id,u',v'", ""},
        {"any case", "id,U',V'", ""},
        {"u_prime, v_prime", "id,u_prime,v_prime", ""},
        {"the prime U+2032", "id,u\u2032,v\u2032", ""},
        {"a word processor's apostrophe U+2019", "id,u\u2019,v\u2019", ""},
        {"named with --uv-columns", "id,a,b", "--uv-columns a,b"},
    };
    for (const auto& c : cases) {
        const HostRun run = Host("batch - " + c.args, c.header + "\n1,0.2593,0.5241\n");
        EXPECT_EQ(run.exit, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, c.header + ",x_from_uv,y_from_uv,wavelength,purity,sign,status,reason\n1,0.2593,0.5241," +
                               computed + "\n")
            << c.name;
        EXPECT_NE(run.err.find("x and y computed from the CIE 1976 columns"), std::string::npos) << c.name << run.err;
    }
    // Beside x, y or X, Y, Z the u', v' columns are kept as they are, and not read.
    const HostRun withXy = Host("batch -", "x,y,u',v'\n0.45,0.41,9,9\n");
    EXPECT_EQ(withXy.out, "x,y,u',v',wavelength,purity,sign,status,reason\n0.45,0.41,9,9," + kLamp + "\n");
    EXPECT_NE(withXy.err.find("the chromaticity is read from x, y; u', v' are kept as they are, not read "
                              "(--uv-columns u',v' reads them instead)"),
              std::string::npos)
        << withXy.err;
    // A u', v' that is no chromaticity (e not positive, x or y overflowing) gets status 0 and says why.
    for (const char* row : {"0,1", "2,1.5", "1e308,-1e308"}) {
        const HostRun none = Host("batch -", std::string("u',v'\n") + row + "\n");
        EXPECT_EQ(none.exit, 1) << row;
        EXPECT_EQ(none.out, std::string("u',v',x_from_uv,y_from_uv,wavelength,purity,sign,status,reason\n") + row +
                                ",,,,,,0,\"sample without a chromaticity: u' or v' is not a finite number, or 6u' - "
                                "16v' + 12 is not positive\"\n")
            << row;
    }
    // A run on its own output writes the same bytes: x_from_uv, y_from_uv belong to its result block.
    const HostRun first = Host("batch -", "u',v'\n0.2593,0.5241\n");
    EXPECT_EQ(Host("batch -", first.out).out, first.out);
}

// Anything the rules cannot read without a guess is refused before any row, naming what it found.
TEST(HostBatchFiles, AnAmbiguousHeaderIsRefusedBeforeAnyRow) {
    const struct {
        const char* name;
        std::string input, args, message;
    } cases[] = {
        {"two x columns", "x,x,y\n1,2,3\n", "", "the header has 2 columns named \"x\" (column 1 (x) and column 2 (x))"},
        {"x without y", "x,Y\n0.45,0.41\n", "", "the header has an x column but no y column"},
        {"only X and Y", "X,Y\n0.45,0.41\n", "", "of X, Y and Z lacks Z"},
        {"only X and Y: the hint", "X,Y\n0.45,0.41\n", "", "--x-column X --y-column Y reads them"},
        {"no chromaticity at all", "a,b\n1,2\n", "",
         "the header has no x and y columns, nor X, Y and Z, nor u' and v' (it has \"a\", \"b\")"},
        {"the layouts listed", "a,b\n1,2\n", "", "X, Y and Z (x and y computed from them), or u' and v'"},
        {"u' without v'", "id,u'\n1,0.2\n", "", "the header has a u' column but no v' column"},
        {"v' without u'", "id,Y,v_prime\n1,2,0.4\n", "", "the header has a v' column but no u' column"},
        {"u' twice, by two names", "u_prime,u',v'\n0.1,0.2,0.4\n", "",
         "the header has 2 columns that name u' (column 1 (u_prime) and column 2 (u'))"},
        {"only X and Y, and u' alone", "X,Y,u'\n1,2,3\n", "", "a u' column but no v' column"},
        {"--uv-columns missing", "u',v'\n0.2,0.4\n", "--uv-columns \"a,v'\"",
         "--uv-columns \"a\": the header has no such column"},
        {"--uv-columns and --xyz-columns", "u',v'\n0.2,0.4\n", "--uv-columns \"u',v'\" --xyz-columns A,B,C",
         "give one of them"},
        {"--uv-columns not two names", "u',v'\n0.2,0.4\n", "--uv-columns \"u'\"",
         "--uv-columns takes two column names"},
        {"--uncertainty with u', v'", "u',v',u_x,u_y\n0.2,0.4,0,0\n", "--uncertainty",
         "it takes no uncertainty of u', v'"},
        {"a named column missing", "x,y\n1,2\n", "--x-column cx --y-column y",
         "--x-column \"cx\": the header has no such column"},
        {"both ways named", "x,y\n1,2\n", "--x-column x --y-column y --xyz-columns A,B,C", "give one of them"},
        {"two white columns", "x,y,white,WHITE\n1,2,E,E\n", "", "2 columns named \"white\""},
    };
    for (const auto& c : cases) {
        const HostRun run = Host("batch - " + c.args, c.input);
        EXPECT_EQ(run.exit, 2) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    }
}

// Every output row has exactly the header's number of fields, the results under their headings.
TEST(HostBatchFiles, EveryRowHasTheHeadersFields) {
    const std::string input =
        "id,x,y\n"
        "1,0.45,0.41\n"
        "2,0.30,0.20,555\n"  // one field too many
        "3,0.45,0.41,a,b\n"  // two too many
        "4,0.45\n"  // too few: y is missing
        "5,0.45,0.41,\n";  // a trailing delimiter: accepted
    const HostRun run = Host("batch -", input);
    EXPECT_EQ(run.exit, 1);
    const auto rows = Rows(run.out);
    ASSERT_EQ(rows.size(), 6u) << run.out;
    for (const auto& row : rows) EXPECT_EQ(row.size(), 8u) << run.out;
    EXPECT_EQ(rows[2][6], "0");
    EXPECT_EQ(rows[2][7], "unreadable: 4 fields, the header has 3 (the extra field is not written)");
    EXPECT_EQ(rows[3][7], "unreadable: 5 fields, the header has 3 (the 2 extra fields are not written)");
    EXPECT_EQ(rows[4][7], "unreadable: no value in column 3 (y)");
    EXPECT_EQ(rows[5][6], "1") << "a trailing delimiter is no field";

    // A trailing delimiter on every row, the header's too, as some exports write them: no column.
    const HostRun trailing = Host("batch -", "x,y,\n0.45,0.41,\n0.45,0.41,\n");
    EXPECT_EQ(trailing.exit, 0) << trailing.err;
    EXPECT_EQ(trailing.out,
              "x,y,wavelength,purity,sign,status,reason\n0.45,0.41," + kLamp + "\n0.45,0.41," + kLamp + "\n");
}

// status is always an integer and reason holds the text: the output reads back as numbers.
TEST(HostBatchFiles, StatusIsAlwaysAnIntegerAndTheExitSaysIfAnyRowHasNone) {
    const struct {
        const char* name;
        std::string input;
        int exit;
        std::string summary;  // on stderr, "" for none
    } cases[] = {
        {"every row a result", "x,y\n0.45,0.41\n0.3,0.2\n", 0, ""},
        {"one unreadable", "x,y\n0.45,0.41\nabc,0.2\n", 1, "1 of 2 rows has no result; see the reason column"},
        {"one the plug-in could not place", "x,y\n0.45,0.41\n0.3333333333333333,0.3333333333333333\n", 1,
         "1 of 2 rows has no result"},
        {"no row a result", "x,y\n9,9\nnan,1\n", 1, "2 of 2 rows have no result"},
    };
    for (const auto& c : cases) {
        const HostRun run = Host("batch -", c.input);
        EXPECT_EQ(run.exit, c.exit) << c.name;
        EXPECT_NE(
            run.err.find("calcframe-host batch: 2 rows under white E (0.333333, 0.333333), CIE 1931 2 deg observer\n"),
            std::string::npos)
            << c.name << ": " << run.err;
        if (c.summary.empty()) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
        } else {
            EXPECT_NE(run.err.find("calcframe-host batch: " + c.summary), std::string::npos)
                << c.name << ": " << run.err;
        }
        for (const auto& row : Rows(run.out)) {
            if (row[row.size() - 2] == "status") continue;  // the header
            EXPECT_TRUE(row[row.size() - 2] == "0" || row[row.size() - 2] == "1") << c.name << ": " << run.out;
        }
    }
    std::string many = "x,y\n";
    for (int i = 0; i < 5000; ++i) many += i % 1700 == 3 ? "abc,1\n" : "0.45,0.41\n";
    EXPECT_NE(Host("batch -", many).err.find("3 of 5 000 rows have no result"), std::string::npos);
}

// Run on its own output, the batch replaces the result columns (and says so) and writes the same bytes.
TEST(HostBatchFiles, RunOnItsOwnOutputItReplacesTheResults) {
    for (const std::string input :
         {"id,x,y,observer\n1,0.45,0.41,\n2,0.30,0.20,10\n3,abc,1,\n", "X,Y,Z\n45,41,14\n0,0,0\n"}) {
        const HostRun first = Host("batch -", input);
        const HostRun second = Host("batch -", first.out);
        EXPECT_EQ(second.out, first.out) << input;
        EXPECT_EQ(second.exit, first.exit);
        EXPECT_NE(second.err.find("the input ends with an earlier run's results"), std::string::npos) << second.err;
    }
}

std::string Utf16(const std::string& ascii, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : ascii) out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
}

// What spreadsheets save: Excel's sep= line, UTF-16 "Unicode text", comment lines, a workbook by mistake.
TEST(HostBatchFiles, SpreadsheetFilesAreReadAsTheyAre) {
    const std::string lampSemicolon = "583,3008541335593;58,14543558799782;1;1;";
    const struct {
        const char* name;
        std::string input, output;
    } cases[] = {
        {"sep=; sets the delimiter and is kept", "sep=;\nx;y\n0,45;0,41\n",
         "sep=;\nx;y;wavelength;purity;sign;status;reason\n0,45;0,41;" + lampSemicolon + "\n"},
        {"sep=, over a header that reads like ;", "sep=,\r\nnote;id,x,y\r\na;b,0.45,0.41\r\n",
         "sep=,\r\nnote;id,x,y,wavelength,purity,sign,status,reason\r\na;b,0.45,0.41," + kLamp + "\r\n"},
        {"comment lines before the header are kept, not read",
         "# instrument: CS-2000\n# date: 2026-12-24\nx,y\n0.45,0.41\n",
         "# instrument: CS-2000\n# date: 2026-12-24\nx,y,wavelength,purity,sign,status,reason\n0.45,0.41," + kLamp +
             "\n"},
        {"a comment line is a line: its unbalanced quote opens nothing", "# lamp: 12\" tube,\"A\nx,y\n0.45,0.41\n",
         "# lamp: 12\" tube,\"A\nx,y,wavelength,purity,sign,status,reason\n0.45,0.41," + kLamp + "\n"},
        {"a UTF-8 mark is kept", "\xEF\xBB\xBFnote,x,y\nGr\xC3\xBCn caf\xC3\xA9,0.45,0.41\n",
         "\xEF\xBB\xBFnote,x,y,wavelength,purity,sign,status,reason\nGr\xC3\xBCn caf\xC3\xA9,0.45,0.41," + kLamp +
             "\n"},
    };
    for (const auto& c : cases) {
        const HostRun run = Host("batch -", c.input);
        EXPECT_EQ(run.exit, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, c.output) << c.name;
    }
    // "Grün" in UTF-16, both byte orders: read, and written as UTF-8 with its mark.
    for (const bool little : {true, false}) {
        std::string input = Utf16("note;x;y\r\n", little);
        const std::string row = Utf16("Gr", little).substr(2) +
                                (little ? std::string("\xFC\0", 2) : std::string("\0\xFC", 2)) +
                                Utf16("n;0,45;0,41\r\n", little).substr(2);
        const HostRun run = Host("batch -", input + row);
        EXPECT_EQ(run.exit, 0) << run.err;
        EXPECT_EQ(run.out, "\xEF\xBB\xBFnote;x;y;wavelength;purity;sign;status;reason\r\nGr\xC3\xBCn;0,45;0,41;" +
                               lampSemicolon + "\r\n")
            << (little ? "LE" : "BE");
    }
    for (const std::string& workbook :
         {std::string("PK\x03\x04\x14\0\x06\0", 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10)}) {
        const ScratchDir dir;
        Spit(dir / "colours.csv", workbook + std::string(200, '\x01'));
        const HostRun run = Host("batch colours.csv -o out.csv", "", dir.Path());
        EXPECT_EQ(run.exit, 2);
        EXPECT_NE(run.err.find("this is a spreadsheet workbook, not CSV: save it as \"CSV UTF-8\""), std::string::npos)
            << run.err;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"colours.csv"});
    }
    const HostRun utf16NoMark = Host("batch -", std::string("x\0,\0y\0\n\0", 8));
    EXPECT_EQ(utf16NoMark.exit, 2);
    EXPECT_NE(utf16NoMark.err.find("UTF-16 without a byte-order mark"), std::string::npos) << utf16NoMark.err;
}

// Line ends follow the input's first line, through -o as through standard output.
TEST(HostBatchFiles, LineEndsFollowTheInputThroughEveryOutput) {
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        const ScratchDir dir;
        Spit(dir / "in.csv", "x,y" + end + "0.45,0.41" + end);
        const std::string expected = "x,y,wavelength,purity,sign,status,reason" + end + "0.45,0.41," + kLamp + end;
        const HostRun toFile = Host("batch in.csv -o out.csv", "", dir.Path());
        EXPECT_EQ(toFile.exit, 0) << toFile.err;
        EXPECT_EQ(Slurp(dir / "out.csv"), expected);
        EXPECT_EQ(Host("batch in.csv", "", dir.Path()).out, expected);
    }
}

// The rest of what a first user met: the diagram on standard output, a slow producer, whites, plug-ins.
TEST(HostBatchFiles, TheSmallThingsAUserMeets) {
    const HostRun svgOnStdout = Host("batch - --svg -", "x,y\n0.45,0.41\n");
    EXPECT_EQ(svgOnStdout.exit, 2);
    EXPECT_NE(svgOnStdout.err.find("--svg - would mix the diagram into the results"), std::string::npos);
    EXPECT_EQ(svgOnStdout.out, "");
    EXPECT_EQ(Host("absolute 0.45 0.41 --svg -").exit, 2);
    const HostRun svgAlone = Host("batch - -o out.csv --svg -", "x,y\n0.45,0.41\n");
    EXPECT_EQ(svgAlone.exit, 0) << svgAlone.err;
    EXPECT_EQ(svgAlone.out.rfind("<svg", 0), 0u);

    // A white as small as it is positive, and a white given as a chromaticity.
    const HostRun tiny = Host("absolute 0.45 0.41 --white 1e-100,1e-100,1e-100 --json");
    EXPECT_EQ(tiny.exit, 0) << tiny.err;
    EXPECT_NE(tiny.out.find("\"wavelength\": " + Shortest(583.3008541335593)), std::string::npos) << tiny.out;
    const HostRun pair = Host("absolute 0.45 0.41 --white 0.3333333333333333,0.3333333333333333 --json");
    EXPECT_EQ(pair.exit, 0) << pair.err;
    EXPECT_NE(pair.out.find("\"wavelength\": " + Shortest(583.3008541335593)), std::string::npos) << pair.out;

    // invert warns as absolute does for the same point, under its white too.
    const HostRun beyond = Host("invert 550 110");
    EXPECT_EQ(beyond.exit, 0);
    EXPECT_NE(beyond.err.find("warning: sample outside the spectral locus (purity above 100 %)"), std::string::npos)
        << beyond.err;
    const HostRun beyondD65 = Host("invert 550 110 --white D65");
    EXPECT_EQ(beyondD65.exit, 0) << beyondD65.err;
    EXPECT_NE(beyondD65.err.find("warning: sample outside the spectral locus (purity above 100 %)"), std::string::npos)
        << beyondD65.err;

    // A plug-in named without a folder is the file in the current folder.
    const ScratchDir dir;
    const HostRun missing = Host("--plugin libcalcframe.so info", "", dir.Path());
    EXPECT_EQ(missing.exit, 2);
    EXPECT_NE(missing.err.find("./libcalcframe.so"), std::string::npos) << missing.err;
}

// From a pipe, each row is written as it is computed, not when the input ends.
TEST(HostBatchFiles, FromAPipeRowsComeAsTheyAreComputed) {
    int input[2], output[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(output), 0);
    const ScratchDir dir;
    const pid_t pid = StartHost({"batch", "-"}, dir.Path(), input[0], output[1], -1);
    ::close(input[0]);
    ::close(output[1]);
    const std::string rows = "x,y\n0.45,0.41\n";
    ASSERT_EQ(::write(input[1], rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
    std::string got;
    char buffer[256];
    while (std::count(got.begin(), got.end(), '\n') < 2) {  // the header and the first row, input still open
        const ssize_t n = ::read(output[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0) << got;
        got.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, "x,y,wavelength,purity,sign,status,reason\n0.45,0.41," + kLamp + "\n");
    ::close(input[1]);
    EXPECT_EQ(WaitHost(pid), 0);
    ::close(output[0]);
}

}  // namespace
}  // namespace calcframe_test

namespace calcframe_test {
namespace {

// Files as instruments and spreadsheets write them: metadata above the header, empty columns and rows,
// the instrument's own columns named like results, delimiters that numbers contain, one column named
// twice, the conditions said and written.
TEST(HostBatchFiles, InstrumentExportsAreReadWithoutAGuess) {
    const struct {
        const char* name;
        std::string input, args;
        int exit;
        std::string out, err;  // the whole output ("" unchecked when err says enough); a part of stderr
    } cases[] = {
        {"metadata above the header: found, copied, said",
         "Instrument: CS-2000\nDate,2026-12-01\nObserver: 2\xC2\xB0\n\nNo.,x,y\n1,0.45,0.41\n", "", 0,
         "Instrument: CS-2000\nDate,2026-12-01\nObserver: "
         "2\xC2\xB0\n\nNo.,x,y,wavelength,purity,sign,status,reason\n1,0.45,0.41," +
             kLamp + "\n",
         "the header is line 5; the 4 lines above it are copied to the output as they are"},
        {"--header-line names it", "x,y are below\nid,x,y\n1,0.45,0.41\n", "--header-line 2", 0,
         "x,y are below\nid,x,y,wavelength,purity,sign,status,reason\n1,0.45,0.41," + kLamp + "\n",
         "the header is line 2"},
        {"no header anywhere: what was looked for", "Instrument: A\nDate: B\n1,2\n", "", 2, "",
         "no line reads as a header (x and y columns, X, Y and Z, or u' and v'); line 1: the header has no x and y"},
        {"--header-line past the end", "x,y\n0.45,0.41\n", "--header-line 9", 2, "",
         "there is no line 9 (--header-line)"},
        {"empty trailing columns are no columns", "x,y,,,\n0.45,0.41,,,\n", "", 0,
         "x,y,wavelength,purity,sign,status,reason\n0.45,0.41," + kLamp + "\n", ""},
        {"an empty row: copied, counted apart, exit 0", "x;y;;\n0,45;0,41;;\n;;;\n", "", 0,
         "x;y;wavelength;purity;sign;status;reason\n0,45;0,41;583,3008541335593;58,14543558799782;1;1;\n;;;;;;\n",
         "1 row under white E (0.333333, 0.333333), CIE 1931 2 deg observer; 1 empty row copied through"},
        {"the instrument's columns are kept",
         "No.,Status,Lv,x,y,Dominant Wavelength,Purity\n1,OK,120,0.45,0.41,583.8,61\n", "", 0,
         "No.,Status,Lv,x,y,Dominant Wavelength,Purity,wavelength,calcframe_purity,sign,calcframe_status,reason\n"
         "1,OK,120,0.45,0.41,583.8,61," +
             kLamp + "\n",
         "the input's columns Status, Purity are kept as they are; calcframe's results of those names are written as "
         "calcframe_... (calcframe_purity, calcframe_status)"},
        {"sep= with a digit", "sep=5\nx5y\n0.355.2\n", "", 2, "", "the delimiter \"5\" (sep=) is a character numbers"},
        {"sep= with a minus", "sep=-\nx-y\n0.3-0.2\n", "", 2, "", "the delimiter \"-\" (sep=) is a character numbers"},
        {"sep= with an e", "sep=e\nxey\n0.3e0.2\n", "", 2, "", "the delimiter \"e\" (sep=)"},
        {"one column for x and y", "x,y\n0.3,0.2\n", "--x-column x --y-column x", 2, "",
         "column 1 (x) is named for two roles (--x-column and --y-column): one column cannot be both"},
        {"one column twice in --xyz-columns", "X,Y,Z\n1,2,3\n", "--xyz-columns X,X,Z", 2, "", "is named for two roles"},
        {"--conditions: every row's white and observer", "x,y,white,observer\n0.45,0.41,,\n0.45,0.41,D65,10\n",
         "--conditions --white A", 0, "",
         "2 rows under white A (0.447573, 0.407440), CIE 1931 2 deg observer (or the row's own, where its observer"},
        {"NUL bytes without a line end: refused at the limit", std::string(3000, '\0'), "--max-record 1K", 2, "",
         "line 1, before any header, is longer than 1 KiB (--max-record raises the limit)"},
    };
    for (const auto& c : cases) {
        const HostRun run = Host("batch - " + c.args, c.input);
        EXPECT_EQ(run.exit, c.exit) << c.name << ": " << run.err;
        if (!c.out.empty()) {
            EXPECT_EQ(run.out, c.out) << c.name;
        }
        if (c.exit == 2) {
            EXPECT_EQ(run.out, "") << c.name;
        }
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.name << ": " << run.err;
        // Every output reads back with the header's count of fields, and a rerun gives the same bytes.
        if (c.exit != 0 || c.input.find(';') != std::string::npos) continue;
        const auto rows = Rows(run.out.substr(
            run.out.find("wavelength") == std::string::npos ? 0 : run.out.rfind('\n', run.out.find("wavelength")) + 1));
        for (const auto& row : rows) EXPECT_EQ(row.size(), rows[0].size()) << c.name << ": " << run.out;
        EXPECT_EQ(Host("batch - " + c.args, run.out).out, run.out) << c.name;
    }
    const HostRun conditions =
        Host("batch - --conditions --white A", "x,y,white,observer\n0.45,0.41,,\n0.45,0.41,D65,10\n");
    const auto rows = Rows(conditions.out);
    ASSERT_EQ(rows.size(), 3u) << conditions.out;
    EXPECT_EQ(rows[0][7], "white_x");
    EXPECT_EQ(rows[0][9], "calcframe_observer") << "the input has an observer column";
    EXPECT_EQ(rows[1][7], Shortest(109.85 / (109.85 + 100.0 + 35.585))) << "white A by default";
    EXPECT_EQ(rows[1][9], "2");
    EXPECT_EQ(rows[2][8], Shortest(100.0 / (94.811 + 100.0 + 107.304))) << "the row's own D65, 10 degrees";
    EXPECT_EQ(rows[2][9], "10");
}

}  // namespace
}  // namespace calcframe_test
