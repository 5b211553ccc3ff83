// calcframe-host spectrum on the files spectroradiometers and spreadsheets write, each case a real
// process on a real file: the layout never guessed, metadata above the header, spreadsheet leftovers,
// falling wavelengths, noise below zero, ranges that miss the visible, and JSON that is always UTF-8.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host_process.h"

namespace calcframe_test {
namespace {

// A long file: wavelengths 380-780 nm every `step` nm, one column per curve.
std::string LongFile(const std::string& header, int step, double (*curve)(double), int columns = 1) {
    std::string csv = header + "\n";
    for (int nm = 380; nm <= 780; nm += step) {
        csv += std::to_string(nm);
        for (int c = 0; c < columns; ++c) csv += "," + std::to_string(curve(nm + 3.0 * c));
        csv += "\n";
    }
    return csv;
}

double RedGlass(double nm) { return 0.05 + 0.9 / (1.0 + std::exp(-(nm - 600.0) / 10.0)); }
double Led(double nm) { return std::exp(-0.5 * std::pow((nm - 640.0) / (12.0 / 2.3548), 2.0)); }

std::string Falling(const std::string& rising) {  // the data lines in the other order, the header first
    const size_t first = rising.find('\n') + 1;
    std::string out = rising.substr(0, first), body = rising.substr(first);
    std::vector<std::string> lines;
    for (size_t at = 0; at < body.size();) {
        const size_t end = body.find('\n', at);
        lines.push_back(body.substr(at, end - at + 1));
        at = end + 1;
    }
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) out += *it;
    return out;
}

TEST(HostSpectrumFiles, EachFileReadsOneWayOrIsRefused) {
    const std::string glass = LongFile("nm,glass", 5, RedGlass);
    const std::string numbered = LongFile("nm,585,590,595,600,605,610", 5, RedGlass, 6);
    const struct {
        const char* name;
        std::string input, args;
        int exit;
        std::string err;  // part of stderr
    } cases[] = {
        {"a long file named by numbers reads both ways: refused", numbered, "", 2,
         "the file reads two ways: wide (one spectrum a row, 6 wavelengths 585 to 610 nm in the header) or long "
         "(column "
         "\"nm\" of wavelengths 380 to 780 nm, 6 spectra named by numbers); say which with --layout wide or --layout "
         "long"},
        {"--layout long decides", numbered, "--layout long", 0, "read long: 6 spectra at 81 wavelengths"},
        // Read wide, the rows are flat greys over 585-610 nm: at the white, so no result (exit 1).
        {"--layout wide decides", numbered, "--layout wide", 1, "read wide: 81 spectra at 6 wavelengths"},
        {"metadata above the header", "Instrument: SR-3\nDate,2026-12-01\nIntegration (ms),100\n" + glass, "", 0,
         "the header is line 4; the 3 lines above it are copied to the output as they are"},
        {"--header-line", "nm and values below\n" + glass, "--header-line 2", 0, "the header is line 2"},
        {"nothing reads as a header", "Instrument: SR-3\nOperator: X\n", "", 2, "no line reads as a header"},
        {"empty trailing columns and rows", "nm;glass;;\n500;0,5;;\n;;;\n600;0,7;;\n", "", 0,
         "read long: 1 spectrum at 2"},
        {"a long row with a value too many", "nm,a\n500,1\n600,2,3\n", "", 2,
         "line 3: 3 fields, the header has 2 (a long file's rows hold one value per spectrum)"},
        {"falling wavelengths", Falling(glass), "", 0, "read long: 1 spectrum at 81 wavelengths"},
        {"sep= with a minus", "sep=-\nnm-a\n500-1\n", "", 2, "is a character numbers are written with"},
        {"an endless line", std::string(70u << 20, '\0'), "", 2, "line 1 is longer than 64 MiB"},
    };
    for (const auto& c : cases) {
        const HostRun run = Host("spectrum - --kind transmittance " + c.args, c.input);
        EXPECT_EQ(run.exit, c.exit) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.name << ": " << run.err;
        if (c.exit == 2) {
            EXPECT_EQ(run.out, "") << c.name;
        }
    }
    // Metadata above the header is copied above the output's header; falling wavelengths give the bits of
    // the rising file.
    const HostRun meta = Host("spectrum - --kind transmittance", "Instrument: SR-3\n" + glass);
    EXPECT_EQ(meta.out.rfind("Instrument: SR-3\nspectrum,white,X,Y,Z,x,y,wavelength,purity,sign,status,reason\n", 0),
              0u)
        << meta.out;
    EXPECT_EQ(Host("spectrum - --kind transmittance", Falling(glass)).out,
              Host("spectrum - --kind transmittance", glass).out);
    // A first line sep=; is the output's first line too, as the batch keeps it: a spreadsheet in a comma
    // locale opens both in columns.
    const HostRun sep = Host("spectrum - --kind transmittance", "sep=;\r\nnm;glass\r\n500;0,5\r\n600;0,7\r\n");
    EXPECT_EQ(sep.out.rfind("sep=;\r\nspectrum;white;X;Y;Z;x;y;wavelength;", 0), 0u) << sep.out;
    // A wide header's wavelengths with their unit, as instruments name the columns, are those wavelengths
    // (their line was taken for one above the header, and the first row for the header).
    const std::string rows = "a;0,1;0,2;0,9;0,8;0,7;0,6\nb;0,2;0,3;0,5;0,8;0,9;0,9\n";
    const HostRun plain = Host("spectrum -", "id;380;480;580;680;730;780\n" + rows);
    EXPECT_EQ(plain.exit, 0) << plain.err;
    EXPECT_NE(plain.err.find("read wide: 2 spectra at 6 wavelengths"), std::string::npos) << plain.err;
    for (const char* header :
         {"id;380 nm;480 nm;580 nm;680 nm;730 nm;780 nm", "id;380nm;480NM;580 nm ;680Nm;730nm;780 nm"}) {
        EXPECT_EQ(Host("spectrum -", std::string(header) + "\n" + rows).out, plain.out) << header;
    }
    // Where the numbers alone read the file, the unit changes nothing: a long file's spectra named by
    // their LEDs' wavelengths read long, and an instrument's line of wavelengths with units above the
    // header stays a line above it.
    EXPECT_NE(
        Host("spectrum -", "id;380 nm;480 nm;580 nm\na;n/a;0,2;0,3\nb;0,1;0,2;0,3\n").err.find("read wide: 2 spectra"),
        std::string::npos)
        << "a first row's n/a under one of them";
    const std::string leds = LongFile("nm,590 nm,630 nm", 5, RedGlass, 2);
    EXPECT_NE(Host("spectrum -", leds).err.find("read long: 2 spectra at 81 wavelengths"), std::string::npos);
    const HostRun above = Host("spectrum - --kind transmittance", "Range,380 nm,780 nm\n" + glass);
    EXPECT_NE(above.err.find("the header is line 2"), std::string::npos) << above.err;
    EXPECT_EQ(above.out, "Range,380 nm,780 nm\n" + Host("spectrum - --kind transmittance", glass).out);
}

// Values and ranges: rounding noise below zero is used as measured, more than 1 % below zero is said
// with its wavelength, a range that misses 360-830 nm is no result, and a narrow LED beyond the
// tabulated locus is a real colour.
TEST(HostSpectrumFiles, ValuesAreUsedAsMeasuredAndFaultsSaidWithTheirWavelength) {
    const struct {
        const char* name;
        std::string input, args;
        int exit;
        std::string out;  // part of stdout
    } cases[] = {
        {"rounding noise", "nm,a\n380,-2.2e-16\n500,0.5\n780,0.9\n", "--kind reflectance", 0, ",1,\n"},
        {"dense red glass noise", "nm,a\n380,-0.01\n500,0.02\n780,0.9\n", "--kind transmittance", 0,
         "a value below zero beyond noise: -0.01 at 380 nm"},
        {"no measured wavelength in 360-830 nm", "nm,a\n300,1\n359,1\n831,1\n900,1\n", "", 1,
         ",0,no measured wavelength in 360-830 nm (the spectrum covers 300 nm to 900 nm)"},
        {"an unreadable value names its wavelength", "nm,a\n500,1\n600,x\n", "", 1,
         "line 3: cannot read \"\"x\"\" as a number at 600 nm"},
        {"beyond 100000 nm", "id,500,600,100001\ns,1,1,1\n", "", 1, "wavelength 100001 nm is not one"},
        {"a narrow LED beyond the tabulated locus", LongFile("nm,led", 1, Led), "", 0,
         "purity above 100 %: beyond the tabulated locus (where it is not convex); a real colour"},
        {"F3 and FL3 alike", "nm,a\n380,0.2\n780,0.8\n", "--kind reflectance --illuminant F3", 0, "\na,FL3,"},
    };
    for (const auto& c : cases) {
        const HostRun run = Host("spectrum - " + c.args, c.input);
        EXPECT_EQ(run.exit, c.exit) << c.name << ": " << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << c.name << ": " << run.out;
    }
    EXPECT_EQ(Host("spectrum - --kind reflectance --illuminant F3", "nm,a\n380,0.2\n780,0.8\n").out,
              Host("spectrum - --kind reflectance --illuminant fl3", "nm,a\n380,0.2\n780,0.8\n").out);
    // Whole nanometres written just above them are those nanometres (they took the values 1 nm below).
    std::string whole = "nm,led\n", above = "nm,led\n";
    for (int nm = 380; nm <= 780; ++nm) {
        const std::string v = std::to_string(std::exp(-((nm - 550) / 3.0) * ((nm - 550) / 3.0)));
        whole += std::to_string(nm) + "," + v + "\n";
        above += std::to_string(nm) + ".0000000001," + v + "\n";
    }
    const HostRun wholeRun = Host("spectrum -", whole);
    EXPECT_EQ(wholeRun.exit, 0) << wholeRun.err;
    EXPECT_NE(wholeRun.out.find(",550.04"), std::string::npos) << wholeRun.out;
    EXPECT_EQ(Host("spectrum -", above).out, wholeRun.out);
}

// JSON is always valid UTF-8: bytes that are not are replaced by U+FFFD and said; control characters escaped.
TEST(HostSpectrumFiles, JsonIsAlwaysUtf8) {
    const HostRun run = Host("spectrum - --json",
                             "id,500,600\nbad\xFF\xFE"
                             "name\x01,1,2\n");
    EXPECT_EQ(run.exit, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);  // throws on invalid UTF-8
    EXPECT_EQ(j["id"], "bad\xEF\xBF\xBD\xEF\xBF\xBDname\x01");
    EXPECT_NE(run.out.find("\\u0001"), std::string::npos) << run.out;
    EXPECT_NE(j["warning"].get<std::string>().find("replaced by U+FFFD"), std::string::npos) << run.out;
}

// --led: the LED figures of emission spectra, as datasheets give them. A Gaussian of FWHM 12 nm at
// 640 nm measured every 1 nm: peak 640, centroid 640, FWHM 12 (linear between the 1-nm points near
// half height is within 0.002 nm of the curve); one cut off by the measured range has no FWHM and says so.
TEST(HostSpectrumFiles, LedFiguresOfEmissionSpectra) {
    const auto gaussian = [](int last) {
        std::string csv = "nm,led\n";
        for (int nm = 380; nm <= last; ++nm) {
            const double g = std::exp(-0.5 * std::pow((nm - 640.0) / (12.0 / 2.3548200450309493), 2.0));
            csv += std::to_string(nm) + "," + std::to_string(g) + "\n";
        }
        return csv;
    };
    const std::string csv = gaussian(780);
    const HostRun run = Host("spectrum - --led --json", csv);
    EXPECT_EQ(run.exit, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["led"]["peakWavelength"], 640.0);
    EXPECT_NEAR(j["led"]["centroidWavelength"].get<double>(), 640.0, 1e-6);
    EXPECT_NEAR(j["led"]["fwhm"].get<double>(), 12.0, 2e-3);
    const HostRun cut = Host("spectrum - --led --json", gaussian(643));  // measured to 3 nm past the peak
    const nlohmann::json k = nlohmann::json::parse(cut.out);
    EXPECT_TRUE(k["led"]["fwhm"].is_null()) << cut.out;
    EXPECT_NE(k["warning"].get<std::string>().find("does not fall to half its height"), std::string::npos);
    const HostRun table = Host("spectrum - --led", csv);
    EXPECT_NE(table.out.find(",sign,peak_wavelength,centroid_wavelength,fwhm,status,reason\n"), std::string::npos)
        << table.out;
    const HostRun refused = Host("spectrum - --led --kind reflectance", csv);
    EXPECT_EQ(refused.exit, 2);
    EXPECT_NE(refused.err.find("--led gives the figures of an emission spectrum"), std::string::npos) << refused.err;
}

// --cct-duv and --bins on spectra, in CSV and JSON as the batch writes them. Planckian radiators of
// Planck's law (c2 = 1.4388e-2 m K, at 1 nm, summed here) have their own temperature as CCT and Duv 0;
// each lands in the wavelength bin of its dominant wavelength, its margin the distance to the nearer edge.
TEST(HostSpectrumFiles, CctDuvAndBinsOfSpectra) {
    const double kelvins[] = {2700.0, 5000.0};
    std::string csv = "nm,p2700,p5000\n";
    for (int nm = 360; nm <= 830; ++nm) {
        csv += std::to_string(nm);
        for (const double T : kelvins) {
            const double m = nm * 1e-9;
            char v[40];
            std::snprintf(v, sizeof v, ",%.17g", 1e-30 / (std::pow(m, 5) * (std::exp(1.4388e-2 / (m * T)) - 1.0)));
            csv += v;
        }
        csv += "\n";
    }
    const ScratchDir dir;
    Spit(dir / "spectra.csv", csv);
    std::string bins = "bin,wavelength_min,wavelength_max\n";
    for (int nm = 560; nm < 600; nm += 5)
        bins += "W" + std::to_string(nm) + "," + std::to_string(nm) + "," + std::to_string(nm + 5) + "\n";
    Spit(dir / "bins.csv", bins);
    const HostRun run = Host("spectrum spectra.csv --cct-duv --bins bins.csv --bin-guard 0.5 --json", "", dir.Path());
    ASSERT_EQ(run.exit, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(j[i]["cct"]["kelvin"].get<double>(), kelvins[i], 0.01) << run.out;
        EXPECT_NEAR(j[i]["cct"]["duv"].get<double>(), 0.0, 1e-9) << run.out;
        const double wl = j[i]["wavelength"].get<double>();
        const int lo = 560 + 5 * static_cast<int>((wl - 560) / 5);
        EXPECT_EQ(j[i]["bin"]["name"], "W" + std::to_string(lo)) << wl;
        EXPECT_NEAR(j[i]["bin"]["margin"].get<double>(), std::min(wl - lo, lo + 5 - wl), 1e-12) << wl;
        EXPECT_EQ(j[i]["bin"]["nearEdge"], std::min(wl - lo, lo + 5 - wl) < 0.5) << wl;
    }
    const HostRun table = Host("spectrum spectra.csv --cct-duv --bins bins.csv --bin-guard 0.5", "", dir.Path());
    EXPECT_NE(table.out.find(",sign,cct,duv,cct_reason,bin,bin_margin,bin_edge,status,reason\n"), std::string::npos)
        << table.out;
    // A red LED has no CCT: the columns stay empty with the reason; a bin table it misses leaves bin empty.
    std::string red = "nm,red\n";
    for (int nm = 600; nm <= 680; ++nm)
        red += std::to_string(nm) + "," + std::to_string(std::exp(-0.5 * std::pow((nm - 640.0) / 8.0, 2.0))) + "\n";
    Spit(dir / "red.csv", red);
    const HostRun none = Host("spectrum red.csv --cct-duv --bins bins.csv --json", "", dir.Path());
    const nlohmann::json k = nlohmann::json::parse(none.out);
    EXPECT_TRUE(k["cct"]["kelvin"].is_null()) << none.out;
    EXPECT_NE(k["cct"]["reason"].get<std::string>().find("more than 0.05 from the Planckian locus"), std::string::npos);
    EXPECT_TRUE(k["bin"].is_null()) << none.out;
    // The bin table is an input: no output may replace it; --cct-duv is a 2 degree quantity.
    ExpectRefused({{"spectrum spectra.csv --bins bins.csv -o bins.csv", "bins.csv"},
                   {"spectrum spectra.csv --cct-duv --observer 10", "--cct-duv takes CIE 1931 2 degree"},
                   {"spectrum spectra.csv --bin-guard 0.5", "--bin-guard takes a distance"}},
                  dir.Path());
    EXPECT_EQ(Slurp(dir / "bins.csv"), bins);
}

// --u-relative and --u-correlated: each spectrum's uncertainty from its values' (the propagation is held
// to a Monte Carlo over the values in the colour tests); the u(x), u(y), r(x, y) it writes give the
// result's uncertainty that absolute --u-xy gives for them, and a scale error alone reaches Y, not x, y.
TEST(HostSpectrumFiles, UncertaintyOfSpectraFromTheirValues) {
    std::string csv = "nm,amber\n";
    for (int nm = 380; nm <= 780; nm += 5) {
        csv += std::to_string(nm) + "," + std::to_string(0.002 + std::exp(-0.5 * std::pow((nm - 592.0) / 7.0, 2.0))) +
               "\n";
    }
    const HostRun run = Host("spectrum - --u-relative 0.02 --u-correlated 0.05 --region ece-r48/amber --json", csv);
    ASSERT_EQ(run.exit, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    const nlohmann::json& u = j["uncertainty"];
    ASSERT_TRUE(u.contains("u_wavelength")) << run.out;
    EXPECT_GT(u["u_x"].get<double>(), 0.0);
    EXPECT_EQ(u["u_method"], "gum");
    EXPECT_TRUE(u.contains("p_inside") && u.contains("decision")) << run.out;
    char args[256];
    std::snprintf(args, sizeof args, "absolute %.17g %.17g --u-xy %.17g %.17g --r-xy %.17g --json",
                  j["x"].get<double>(), j["y"].get<double>(), u["u_x"].get<double>(), u["u_y"].get<double>(),
                  u["r_xy"].get<double>());
    const nlohmann::json a = nlohmann::json::parse(Host(args).out);
    EXPECT_NEAR(a["uncertainty"]["u_wavelength"].get<double>() / u["u_wavelength"].get<double>(), 1.0, 1e-9);
    EXPECT_NEAR(a["uncertainty"]["u_purity"].get<double>() / u["u_purity"].get<double>(), 1.0, 1e-9);
    // A scale error alone: u(Y) = 5 % of Y, and x, y without uncertainty (so no result uncertainty either).
    const nlohmann::json k = nlohmann::json::parse(Host("spectrum - --u-correlated 0.05 --json", csv).out);
    EXPECT_NEAR(k["uncertainty"]["u_Y"].get<double>(), 0.05 * k["Y"].get<double>(), 1e-9 * k["Y"].get<double>());
    EXPECT_EQ(k["uncertainty"]["u_x"].get<double>(), 0.0);
    const HostRun table = Host("spectrum - --u-relative 0.02", csv);
    EXPECT_NE(table.out.find(",sign,u_x,u_y,r_xy,u_Y,u_wavelength,u_purity,r_wavelength_purity,wavelength_low,"
                             "wavelength_high,u_method,status,reason\n"),
              std::string::npos)
        << table.out;
    for (const auto& [args, message] :
         {std::pair<const char*, const char*>{"spectrum - --coverage 0.9", "go with --u-relative"},
          {"spectrum - --u-relative -0.01", "of 0 or more"},
          {"spectrum - --u-relative 0.01 --coverage 1", "--coverage takes a probability"}}) {
        const HostRun refused = Host(args, csv);
        EXPECT_EQ(refused.exit, 2) << args;
        EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
    }
}

// --u-columns: a long file's column u(NAME) holds spectrum NAME's standard uncertainties, as
// spectroradiometers export them; 2 % of each value written there gives the bits --u-relative 0.02 gives.
TEST(HostSpectrumFiles, UncertaintyColumnsOfALongFile) {
    std::string plain = "nm,amber\n", withU = "nm,amber,u(amber)\n";
    for (int nm = 380; nm <= 780; nm += 5) {
        const double v = 0.002 + std::exp(-0.5 * std::pow((nm - 592.0) / 7.0, 2.0)), u = 0.02 * v;
        char row[96];
        std::snprintf(row, sizeof row, "%d,%.17g", nm, v);
        plain += std::string(row) + "\n";
        std::snprintf(row, sizeof row, "%d,%.17g,%.17g", nm, v, u);
        withU += std::string(row) + "\n";
    }
    const HostRun columns = Host("spectrum - --u-columns --json", withU);
    ASSERT_EQ(columns.exit, 0) << columns.err;
    EXPECT_NE(columns.err.find("read u(amber) as the standard uncertainties of amber"), std::string::npos)
        << columns.err;
    const nlohmann::json a = nlohmann::json::parse(columns.out),
                         b = nlohmann::json::parse(Host("spectrum - --u-relative 0.02 --json", plain).out);
    EXPECT_EQ(a["spectrum"], "amber");  // one spectrum: the u column is none
    EXPECT_EQ(a["uncertainty"], b["uncertainty"]);
    // Many such columns (hundreds fill a screen): the first three said by name, the rest counted.
    std::string many = "nm";
    for (int k = 0; k < 5; ++k) many += ",s" + std::to_string(k);
    for (int k = 0; k < 5; ++k) many += ",u(s" + std::to_string(k) + ")";
    for (const int nm : {500, 600}) {
        many += "\n" + std::to_string(nm);
        for (int k = 0; k < 10; ++k) many += k < 5 ? ",1" : ",0.01";
    }
    const HostRun five = Host("spectrum - --u-columns", many + "\n");
    ASSERT_EQ(five.exit, 0) << five.err;
    EXPECT_NE(five.err.find("read u(s0) as the standard uncertainties of s0, u(s1) as the standard "
                            "uncertainties of s1, u(s2) as the standard uncertainties of s2 and 2 more "
                            "columns u(NAME) as the standard uncertainties of spectrum NAME\n"),
              std::string::npos)
        << five.err.substr(0, 2000);
    EXPECT_EQ(five.err.find("u(s3)"), std::string::npos) << five.err;
    for (const auto& [input, message] :
         {std::pair<std::string, const char*>{"nm,amber,u(blue)\n500,1,0.1\n600,2,0.1\n",
                                              "the column \"u(blue)\" names no spectrum \"blue\""},
          {"nm,amber,u(amber)\n500,1,-0.1\n600,2,0.1\n", "holds a value below 0"},
          {"nm,amber,u(amber),u(amber)\n500,1,0.1,0.1\n600,2,0.1,0.1\n", "has two columns of uncertainties"}}) {
        const HostRun refused = Host("spectrum - --u-columns", input);
        EXPECT_EQ(refused.exit, 2) << message;
        EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
    }
}

// A wide file of LED rows, some faulty, some blank or comments; `commaRow` (from 0) writes its values
// with decimal commas in a ';' file, which the output then follows.
std::string WideLeds(int rows, int commaRow) {
    const char d = commaRow >= 0 ? ';' : ',';
    std::string csv = "# exported\nid";
    for (int nm = 380; nm <= 780; nm += 2) csv += d + std::to_string(nm);
    csv += "\n";
    for (int r = 0; r < rows; ++r) {
        if (r % 97 == 5) csv += "\n";  // a spreadsheet's empty row
        csv += "led " + std::to_string(r);
        for (int nm = 380; nm <= 780; nm += 2) {
            std::string v = std::to_string(std::exp(-0.5 * std::pow((nm - 450.0 - r % 300) / 9.0, 2.0)));
            if (r == commaRow) std::replace(v.begin(), v.end(), '.', ',');
            if (r % 211 == 7 && nm == 500) v = "n/a";  // that spectrum's error row
            csv += d + v;
        }
        csv += "\n";
    }
    return csv;
}

// The spectra are read and computed on several threads: every output byte, the message and the exit
// status are those of one thread, for wide and long files, with the uncertainty's Monte Carlo, as JSON.
TEST(HostSpectrumFiles, ThreadsGiveTheBytesOfOne) {
    const struct {
        const char* name;
        std::string input, args;
    } cases[] = {
        {"wide, faults and empty rows", WideLeds(700, -1), ""},
        {"wide, ';', one late row with decimal commas", WideLeds(300, 290), ""},
        {"wide, the uncertainty by Monte Carlo", WideLeds(24, -1), "--u-relative 0.01 --monte-carlo"},
        {"wide, as JSON with regions", WideLeds(200, -1), "--json --classify ece-r48"},
        {"long, many columns", LongFile("nm,a,b,c,d,e,f,g,h,i,j", 5, Led, 10), "--led"},
    };
    for (const auto& c : cases) {
        const HostRun one = Host("spectrum - --threads 1 " + c.args, c.input);
        const HostRun many = Host("spectrum - --threads 7 " + c.args, c.input);
        EXPECT_EQ(many.out, one.out) << c.name;
        EXPECT_EQ(many.err, one.err) << c.name;
        EXPECT_EQ(many.exit, one.exit) << c.name;
        EXPECT_GT(one.out.size(), 2000u) << c.name << ": " << one.err;  // the rows are there
    }
    // The late decimal comma is followed by every row's output, the first one's too.
    const HostRun comma = Host("spectrum - --threads 7", WideLeds(300, 290));
    EXPECT_NE(comma.out.find("\nled 0;E;"), std::string::npos) << comma.out.substr(0, 300);
    EXPECT_NE(comma.out.substr(comma.out.find("\nled 0;")).find(','), std::string::npos);
}

// A long file of `spectra` Gaussian emission spectra s0, s1, ... in `rows` rows of 0.5-nm steps from
// 380 nm, the wavelengths and the values written with the formats given; where `faulty(spectrum, row)`
// says so the value is "n/a".
std::string LongGaussians(int spectra, int rows, const char* wavelengthFormat, const char* valueFormat,
                          const std::function<bool(int, int)>& faulty = {}) {
    std::string csv = "nm";
    for (int c = 0; c < spectra; ++c) csv += ",s" + std::to_string(c);
    csv += "\n";
    char value[32];
    for (int step = 0; step < rows; ++step) {
        const double nm = 380 + 0.5 * step;
        std::snprintf(value, sizeof value, wavelengthFormat, nm);
        csv += value;
        for (int c = 0; c < spectra; ++c) {
            if (faulty && faulty(c, step)) {
                csv += ",n/a";
                continue;
            }
            std::snprintf(value, sizeof value, valueFormat, std::exp(-0.5 * std::pow((nm - 450 - c % 300) / 9, 2)));
            csv += ",";
            csv += value;
        }
        csv += "\n";
    }
    return csv;
}

// A long file wide enough that its rows are read in several blocks (4 000 spectra, 0.5-nm steps): a
// spectrum's fault is the first in the file, in whichever block; a refusal is the first row's that has
// one; the bytes are those of one thread.
TEST(HostSpectrumFiles, ALongFileReadInBlocksKeepsTheFileOrder) {
    constexpr int kSpectra = 4000;
    const std::string csv = LongGaussians(kSpectra, 801, "%g", "%f", [](int c, int step) {
        return (c == 5 && (step == 10 || step == 700)) || (c == 7 && step == 700);
    });
    const HostRun one = Host("spectrum - --threads 1", csv), many = Host("spectrum - --threads 7", csv);
    EXPECT_EQ(one.exit, 1) << one.err;
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.err, one.err);
    EXPECT_TRUE(Contains(one.out, "\ns5,E,,,,,,,,,0,\"line 12: cannot read \"\"n/a\"\" as a number at 385 nm\"\n"))
        << one.out.substr(0, 300);
    EXPECT_TRUE(Contains(one.out, "\ns7,E,,,,,,,,,0,\"line 702: cannot read \"\"n/a\"\" as a number at 730 nm\"\n"));
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), kSpectra + 1);
    // Two faulty rows far apart: the file's first is the one said, on any number of threads.
    std::string refused = csv;
    const auto rowStart = [&](int step) {
        std::size_t at = 0;
        for (int line = 0; line <= step; ++line) at = refused.find('\n', at) + 1;
        return at;
    };
    refused.insert(rowStart(701) - 1, ",1");  // line 702: a field more than the header has
    std::string early = refused;
    refused.insert(rowStart(300), "bad");  // line 302: a wavelength that cannot be read
    early.insert(rowStart(20), "bad");  // line 22: among the first lines, which settle the layout
    for (const char* threads : {"1", "7"}) {
        const HostRun run = Host(std::string("spectrum - --threads ") + threads, refused);
        EXPECT_EQ(run.exit, 2) << run.err;
        EXPECT_TRUE(Contains(run.err, "line 302: cannot read")) << threads << ": " << run.err;
        const HostRun first = Host(std::string("spectrum - --threads ") + threads, early);
        EXPECT_EQ(first.exit, 2) << first.err;
        EXPECT_TRUE(Contains(first.err, "standard input: line 22: cannot read")) << threads << ": " << first.err;
    }
}

// A long file is read a block of rows at a time: the process holds its values and little of its text
// (at most 1.2 times the values as doubles and 64 MiB, which text and values together exceed), and the output is
// that of the same file read through a pipe, whose length is not known beforehand.
TEST(HostSpectrumFiles, ALongFileHoldsItsValuesNotItsText) {
    const ScratchDir dir;
    constexpr int kSpectra = 10000, kRows = 801;
    Spit(dir / "long.csv", LongGaussians(kSpectra, kRows, "%.1f", "%.9f"));
    const double values = 8.0 * kSpectra * kRows / 1024;  // KiB
    ASSERT_GT(static_cast<double>(std::filesystem::file_size(dir / "long.csv")) / 1024, 0.2 * values + 64 * 1024);
    long maxRss = 0;
    const pid_t pid = StartHost({"spectrum", "long.csv", "-o", "out.csv", "--threads", "4"}, dir.Path(), -1, -1, -1);
    EXPECT_EQ(WaitHost(pid, &maxRss), 0);
    const std::string out = Slurp(dir / "out.csv");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), kSpectra + 1);
    if (!kSanitized) {
        EXPECT_LT(static_cast<double>(maxRss), 1.2 * values + 64 * 1024) << "KiB at the peak";
    }
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t piped =
        StartHost({"spectrum", "-", "-o", "piped.csv", "--threads", "3"}, dir.Path(), pipeEnds[0], -1, -1);
    ::close(pipeEnds[0]);
    const std::string text = Slurp(dir / "long.csv");
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(pipeEnds[1], text.data() + at, text.size() - at);
        ASSERT_GT(n, 0);
        at += static_cast<std::size_t>(n);
    }
    ::close(pipeEnds[1]);
    EXPECT_EQ(WaitHost(piped), 0);
    EXPECT_EQ(Slurp(dir / "piped.csv"), out);
}

// The data rows of an output: its lines after the header, each with its line end.
std::vector<std::string> RowsOf(const std::string& out, const std::string& end) {
    std::vector<std::string> rows;
    std::size_t at = out.find(end);
    for (at = at == std::string::npos ? out.size() : at + end.size(); at < out.size();) {
        std::size_t next = out.find(end, at);
        // A quoted field may hold a line break: a row ends at a line end outside quotes.
        while (next != std::string::npos && std::count(out.begin() + static_cast<std::ptrdiff_t>(at),
                                                       out.begin() + static_cast<std::ptrdiff_t>(next), '"') %
                                                    2 ==
                                                1) {
            next = out.find(end, next + end.size());
        }
        const std::size_t stop = next == std::string::npos ? out.size() : next + end.size();
        rows.push_back(out.substr(at, stop - at));
        at = stop;
    }
    return rows;
}

// A wide file streamed from the disk (read ahead, its rows read and computed a block at a time) gives
// each row the line the same row gets from a small file, which is read whole: 3 000 rows against the
// same rows in files of 200, with quoted names across lines, CRLF, comment and empty rows and error
// rows, on one thread and on seven. Without a name column, the spectra are numbered 1, 2, ... across
// the blocks, empty and comment rows left out.
TEST(HostSpectrumFiles, AStreamedWideFileGivesEachRowItsOwnLine) {
    const ScratchDir dir;
    for (const bool named : {true, false}) {
        std::string header = named ? "id" : "";
        for (int nm = 380; nm <= 780; nm += 4) header += (header.empty() ? "" : ",") + std::to_string(nm);
        header += "\r\n";
        std::vector<std::string> rows;
        for (int r = 0; r < 3000; ++r) {
            std::string row;
            if (r % 97 == 5) rows.push_back(named ? ",,\r\n" : "\r\n");  // a spreadsheet's empty row
            if (r % 101 == 9) rows.push_back("# a comment, not a spectrum\r\n");
            if (named)
                row = r % 50 == 3 ? "\"led " + std::to_string(r) + ",\r\nits second line\","
                                  : "led " + std::to_string(r) + ",";
            for (int nm = 380; nm <= 780; nm += 4) {
                char v[32];
                std::snprintf(v, sizeof v, "%.6g", std::exp(-0.5 * std::pow((nm - 450.0 - r % 300) / 9.0, 2.0)));
                row += (nm == 380 ? "" : ",") + std::string(r % 211 == 7 && nm == 500 ? "n/a" : v);
            }
            rows.push_back(row + "\r\n");
        }
        std::string whole = header;
        for (const std::string& r : rows) whole += r;
        Spit(dir / "whole.csv", whole);
        std::vector<std::string> expected;
        long long linesBefore = 0;  // the whole file's lines before the part's first row, the header's aside
        for (std::size_t from = 0; from < rows.size(); from += 200) {
            std::string part = header;
            for (std::size_t r = from; r < std::min(rows.size(), from + 200); ++r) part += rows[r];
            Spit(dir / "part.csv", part);
            const HostRun run = Host("spectrum part.csv", "", dir.Path());
            ASSERT_TRUE(Contains(run.err, "read wide")) << run.err;
            for (std::string& row : RowsOf(run.out, "\r\n")) {
                const std::size_t at = row.find("\"line ");  // an error row's reason: its line in the whole file
                if (at != std::string::npos) {
                    const std::size_t digits = at + 6, end = row.find(':', digits);
                    const long long line = std::stoll(row.substr(digits, end - digits)) + linesBefore;
                    row.replace(digits, end - digits, std::to_string(line));
                }
                expected.push_back(std::move(row));
            }
            for (std::size_t r = from; r < std::min(rows.size(), from + 200); ++r) {
                for (std::size_t k = rows[r].find("\r\n"); k != std::string::npos; k = rows[r].find("\r\n", k + 2)) {
                    ++linesBefore;
                }
            }
        }
        for (const char* threads : {"1", "7"}) {
            const HostRun run = Host(std::string("spectrum whole.csv --threads ") + threads, "", dir.Path());
            EXPECT_EQ(run.exit, 1) << run.err;  // the error rows have no result
            std::vector<std::string> got = RowsOf(run.out, "\r\n");
            ASSERT_EQ(got.size(), expected.size()) << threads;
            std::size_t differing = 0;
            for (std::size_t k = 0; k < got.size(); ++k) {
                if (named) {
                    differing += got[k] == expected[k] ? 0 : 1;
                    continue;
                }
                // Numbered in the file's order; the rest of the row as the small file has it.
                const std::string number = std::to_string(k + 1) + ",";
                const std::size_t comma = expected[k].find(',');
                differing += got[k].compare(0, number.size(), number) == 0 &&
                                     got[k].substr(number.size()) == expected[k].substr(comma + 1)
                                 ? 0
                                 : 1;
            }
            EXPECT_EQ(differing, 0u) << (named ? "named" : "numbered") << ", " << threads << " threads";
        }
    }
}

// A wide file is streamed: the process's memory stays under 64 MiB for a file several times that, a
// faulty row far down gets its error row, and a fault found late still leaves every output as it was
// (the file not replaced, standard output given nothing, no temporary file left).
TEST(HostSpectrumFiles, AWideFileStreamsAllOrNothing) {
    const ScratchDir dir;
    std::string csv = "sample";
    for (int nm = 380; nm <= 780; ++nm) csv += "," + std::to_string(nm);
    csv += "\n";
    char value[16];
    for (int r = 0; r < 24000; ++r) {
        csv += "s" + std::to_string(r);
        for (int nm = 380; nm <= 780; ++nm) {
            std::snprintf(value, sizeof value, ",%.5f", std::exp(-0.5 * std::pow((nm - 450.0 - r % 300) / 9.0, 2.0)));
            csv += r == 20000 && nm == 600 ? ",n/a" : value;
        }
        csv += "\n";
    }
    Spit(dir / "wide.csv", csv);
    Spit(dir / "late.csv", csv + "\"s, never closed\n");
    csv.clear();
    csv.shrink_to_fit();
    long maxRss = 0;
    const pid_t pid = StartHost({"spectrum", "wide.csv", "-o", "out.csv", "--threads", "4"}, dir.Path(), -1, -1, -1);
    EXPECT_EQ(WaitHost(pid, &maxRss), 1);  // the faulty row has no result
    const std::string out = Slurp(dir / "out.csv");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 24001);
    EXPECT_TRUE(
        Contains(out, "\ns20000,E,,,,,,,,,0,\"line 20002: cannot read \"\"n/a\"\" at 600 nm as a number\"\ns20001,E,"))
        << out.substr(0, 300);
    if (!kSanitized) {
        EXPECT_LT(maxRss, 64 * 1024) << "KiB at the peak, for a file of "
                                     << std::filesystem::file_size(dir / "wide.csv") / 1024 << " KiB";
    }
    Spit(dir / "out.csv", "old");
    const std::vector<std::string> before = dir.Names();
    const HostRun late = Host("spectrum late.csv -o out.csv", "", dir.Path());
    EXPECT_EQ(late.exit, 2);
    EXPECT_TRUE(Contains(late.err, "late.csv: line 24002: a quoted field is never closed")) << late.err;
    EXPECT_EQ(Slurp(dir / "out.csv"), "old");
    EXPECT_EQ(dir.Names(), before);
    const HostRun piped = Host("spectrum late.csv", "", dir.Path());
    EXPECT_EQ(piped.exit, 2);
    EXPECT_EQ(piped.out, "");
}

}  // namespace
}  // namespace calcframe_test
