// calcframe-host: loads the plug-in by path, as the colour-data host does, and runs its calculations.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <io.h>
#define CALCFRAME_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define CALCFRAME_ISATTY(f) isatty(fileno(f))
#endif

#include "batch.h"
#include "calculation.h"
#include "diagram.h"
#include "json_object.h"
#include "numbers.h"
#include "plugin_loader.h"

namespace calcframe_host {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The directory this program runs from.
std::string ProgramDirectory(const char* argv0) {
    std::string path;
#if defined(_WIN32)
    char buffer[MAX_PATH];
    const DWORD n = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    path.assign(buffer, n);
#else
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    path = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(argv0);
#endif
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The plug-in beside the program: in the same directory, or in the installed lib directory.
std::string DefaultPluginPath(const char* argv0) {
    const std::string dir = ProgramDirectory(argv0);
    for (const char* relative : {"/" CALCFRAME_PLUGIN_FILE, "/" CALCFRAME_PLUGIN_FROM_BIN}) {
        const std::string candidate = dir + relative;
        if (std::FILE* f = std::fopen(candidate.c_str(), "rb")) {
            std::fclose(f);
            return candidate;
        }
    }
    return dir + "/" CALCFRAME_PLUGIN_FILE;
}

const char* ObserverName(int degrees) { return degrees == 10 ? "1964 10 deg" : "1931 2 deg"; }

// An item's four presets, "100, 0, 100, 80".
std::string Presets(const ItemRecord& item) {
    std::string presets;
    for (double p : item.presets) presets += (presets.empty() ? "" : ", ") + Shortest(p);
    return presets;
}

std::string ResultJson(int status, const DominantResult& r) {
    JsonObject o;
    o.Integer("status", status);
    if (status == kStatusSuccess) o.Number("wavelength", r.wavelength).Number("purity", r.purity).Number("sign", r.sign);
    return o.Str();
}

void PrintResult(const char* title, const AbsoluteOutcome& o) {
    if (title != nullptr) std::printf("%s\n", title);
    if (o.status != kStatusSuccess) return;
    const bool complementary = o.result.sign < 0;
    std::printf("  %-26s %s nm\n", complementary ? "complementary wavelength" : "dominant wavelength",
                Rounded(o.result.wavelength).c_str());
    std::printf("  %-26s %s %%\n", "excitation purity", Rounded(o.result.purity).c_str());
    std::printf("  %-26s %s (%s)\n", "sign", complementary ? "-1" : "+1", complementary ? "complementary" : "dominant");
}

int Info(const PluginExports& plugin, const std::string& path, bool json) {
    CapabilityRecord capability = {};
    const int capabilityStatus = plugin.getCapability(&capability);
    ItemRecord items[4] = {};
    int itemStatus[4];
    for (int i = 0; i < 4; ++i) itemStatus[i] = plugin.getItem(i, &items[i]);
    double parameters[3] = {};
    const int parameterStatus = plugin.getParameterDef(parameters);
    static const char* const kItemNames[4] = {"dominant wavelength", "excitation purity",
                                              "difference of the dominant wavelength",
                                              "difference of the excitation purity"};
    if (json) {
        std::string itemList;
        for (int i = 0; i < 4; ++i) {
            const ItemRecord& it = items[i];
            JsonObject o;
            o.Integer("index", i).Integer("status", itemStatus[i]).Integer("code", it.code);
            o.Integer("secondCode", it.secondCode).Raw("presets", "[" + Presets(it) + "]");
            o.Integer("difference", it.isDifference).Integer("resultSlot", it.resultSlot);
            itemList += (itemList.empty() ? "" : ", ") + o.Str();
        }
        JsonObject cap;
        cap.Integer("status", capabilityStatus).Integer("firstItemCode", capability.firstItemCode);
        cap.Integer("hostCode", capability.hostCode).Integer("itemCount", capability.itemCount);
        cap.Integer("hostFlag", capability.hostFlag).Integer("dataKind", capability.dataKind);
        cap.Integer("hostReserved", capability.hostReserved);
        JsonObject out;
        out.Text("plugin", path).Object("capability", cap).Raw("items", "[" + itemList + "]");
        out.Raw("parameters", "[" + Shortest(parameters[0]) + ", " + Shortest(parameters[1]) + ", " +
                                  Shortest(parameters[2]) + "]");
        std::printf("%s\n", out.Str().c_str());
        return kExitOk;
    }
    std::printf("plug-in     %s\n", path.c_str());
    std::printf("capability  status %d: first item %d, host code %d, %d items, host flag %d, data kind %lld, "
                "reserved %d\n",
                capabilityStatus, capability.firstItemCode, capability.hostCode, capability.itemCount,
                capability.hostFlag, static_cast<long long>(capability.dataKind), capability.hostReserved);
    std::printf("\n%-5s %-6s %-7s %-28s %-5s %-4s %s\n", "index", "code", "second", "presets", "diff", "slot", "item");
    for (int i = 0; i < 4; ++i) {
        const ItemRecord& it = items[i];
        std::printf("%-5d %-6d %-7d %-28s %-5d %-4d %s\n", i, it.code, it.secondCode, Presets(it).c_str(),
                    it.isDifference, it.resultSlot, itemStatus[i] == 1 ? kItemNames[i] : "(not served)");
    }
    std::printf("\ndefault parameters  status %d: white (X, Y, Z) = (%s, %s, %s)\n", parameterStatus,
                Shortest(parameters[0]).c_str(), Shortest(parameters[1]).c_str(), Shortest(parameters[2]).c_str());
    return kExitOk;
}

int Absolute(const PluginExports& plugin, const Conditions& c, double x, double y, bool json, const std::string& svg) {
    const AbsoluteOutcome o = CallAbsolute(plugin, c, x, y);
    if (!svg.empty()) {
        const std::string text = DiagramSvg(plugin, c, x, y, o);
        std::FILE* f = std::fopen(svg.c_str(), "wb");
        if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
            std::fprintf(stderr, "calcframe-host: cannot write %s\n", svg.c_str());
            if (f != nullptr) std::fclose(f);
            return kExitUsage;
        }
        std::fclose(f);
    }
    if (json) {
        std::printf("%s\n", ResultJson(o.status, o.result).c_str());
    } else {
        std::printf("sample (x, y) = (%s, %s), CIE %s observer, white %s\n", Shortest(x).c_str(),
                    Shortest(y).c_str(), ObserverName(c.observerDegrees), c.whiteName.c_str());
        PrintResult(nullptr, o);
    }
    if (o.status != kStatusSuccess) {
        std::fprintf(stderr, "calcframe-host: %s\n", AbsoluteFailure(o, x, y).c_str());
        return kExitFailed;
    }
    return kExitOk;
}

int Invert(const PluginExports& plugin, int observerDegrees, double wavelength, double purity, bool json) {
    const double input[2] = {wavelength, purity};
    double output[2] = {kInvalid, kInvalid};
    const int status = plugin.invert(ObserverCode(observerDegrees), 0, input, output);
    if (json) {
        JsonObject o;
        o.Integer("status", status);
        if (status == kStatusSuccess) o.Number("x", output[0]).Number("y", output[1]);
        std::printf("%s\n", o.Str().c_str());
    } else if (status == kStatusSuccess) {
        std::printf("%s wavelength %s nm, purity %s %%, CIE %s observer, equal-energy white\n",
                    wavelength < 0 ? "complementary" : "dominant", Shortest(wavelength).c_str(),
                    Shortest(purity).c_str(), ObserverName(observerDegrees));
        std::printf("  x  %s\n  y  %s\n", Rounded(output[0]).c_str(), Rounded(output[1]).c_str());
    }
    if (status != kStatusSuccess) {
        std::fprintf(stderr, "calcframe-host: %s\n", InvertFailure(status, observerDegrees, wavelength, purity).c_str());
        return kExitFailed;
    }
    return kExitOk;
}

int Difference(const PluginExports& plugin, const Conditions& c, const double (&xy)[4], bool json) {
    const AbsoluteOutcome reference = CallAbsolute(plugin, c, xy[0], xy[1]);
    const AbsoluteOutcome sample = CallAbsolute(plugin, c, xy[2], xy[3]);
    DominantResult d = {};
    plugin.difference(&reference.result, &sample.result, &d);
    const bool ok = reference.status == kStatusSuccess && sample.status == kStatusSuccess;
    const int status = ok ? kStatusSuccess : (reference.status != kStatusSuccess ? reference.status : sample.status);
    // The host's two difference items show the wavelength and the purity slots of the difference.
    ItemRecord wavelengthItem = {}, purityItem = {};
    plugin.getItem(2, &wavelengthItem);
    plugin.getItem(3, &purityItem);
    const double* slots = &d.wavelength;
    if (json) {
        JsonObject out;
        out.Integer("status", status);
        out.Raw("reference", ResultJson(reference.status, reference.result));
        out.Raw("sample", ResultJson(sample.status, sample.result));
        JsonObject diff;
        if (ok) diff.Number("wavelength", d.wavelength).Number("purity", d.purity).Number("sign", d.sign);
        out.Object("difference", diff);
        std::printf("%s\n", out.Str().c_str());
    } else {
        std::printf("CIE %s observer, white %s\n", ObserverName(c.observerDegrees),
                    c.whiteName.c_str());
        PrintResult(("reference (" + Shortest(xy[0]) + ", " + Shortest(xy[1]) + ")").c_str(), reference);
        PrintResult(("sample (" + Shortest(xy[2]) + ", " + Shortest(xy[3]) + ")").c_str(), sample);
        if (ok) {
            std::printf("difference (sample - reference)\n");
            std::printf("  %-26s %s nm   (item %d)\n", "dominant wavelength", Rounded(slots[wavelengthItem.resultSlot]).c_str(),
                        wavelengthItem.code);
            std::printf("  %-26s %s %%    (item %d)\n", "excitation purity", Rounded(slots[purityItem.resultSlot]).c_str(),
                        purityItem.code);
        }
    }
    if (!ok) {
        const bool refFailed = reference.status != kStatusSuccess;
        std::fprintf(stderr, "calcframe-host: %s: %s\n", refFailed ? "reference" : "sample",
                     AbsoluteFailure(refFailed ? reference : sample, refFailed ? xy[0] : xy[2],
                                     refFailed ? xy[1] : xy[3]).c_str());
        return kExitFailed;
    }
    return kExitOk;
}

int Run(int argc, char** argv) {
    CLI::App app{"Runs the dominant-wavelength plug-in's calculations, loading it by path as the host does."};
    app.fallthrough();
    app.require_subcommand(1);
    std::string pluginPath;
    app.add_option("--plugin", pluginPath, "the plug-in library (default: the one beside this program)");

    int observerDegrees = 2;
    std::string whiteText = "E";
    bool json = false;
    auto addObserver = [&](CLI::App* cmd) {
        cmd->add_option("--observer", observerDegrees, "standard observer: 2 (CIE 1931) or 10 (CIE 1964)")
            ->check(CLI::IsMember({2, 10}));
    };
    auto addWhite = [&](CLI::App* cmd) {
        cmd->add_option("--white", whiteText, "white point: A, C, D50, D55, D65, D75, E, F2, F7, F11 or X,Y,Z");
    };

    CLI::App* info = app.add_subcommand("info", "capability record, items and default parameters");
    info->add_flag("--json", json, "print one JSON object");

    double xy[4] = {};
    std::string svgPath;
    CLI::App* absolute = app.add_subcommand("absolute", "dominant wavelength and excitation purity of (x, y)");
    absolute->add_option("X", xy[0], "chromaticity x")->required();
    absolute->add_option("Y", xy[1], "chromaticity y")->required();
    addObserver(absolute);
    addWhite(absolute);
    absolute->add_flag("--json", json, "print one JSON object");
    absolute->add_option("--svg", svgPath, "write a chromaticity diagram of the construction to FILE");

    double wavelength = 0, purity = 0;
    CLI::App* invert = app.add_subcommand("invert", "chromaticity of a signed wavelength and a purity (white E)");
    invert->add_option("WAVELENGTH", wavelength, "nm; negative for a complementary wavelength")->required();
    invert->add_option("PURITY", purity, "excitation purity, %")->required();
    addObserver(invert);
    invert->add_flag("--json", json, "print one JSON object");

    CLI::App* difference = app.add_subcommand("difference", "results of two samples and their difference");
    difference->add_option("X1", xy[0], "reference x")->required();
    difference->add_option("Y1", xy[1], "reference y")->required();
    difference->add_option("X2", xy[2], "sample x")->required();
    difference->add_option("Y2", xy[3], "sample y")->required();
    addObserver(difference);
    addWhite(difference);
    difference->add_flag("--json", json, "print one JSON object");

    std::string input = "-", output;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    CLI::App* batch = app.add_subcommand("batch", "a CSV file with x and y columns, results appended to each row");
    batch->add_option("INPUT", input, "CSV input, - for standard input");
    batch->add_option("-o,--output", output, "CSV output (default: standard output)");
    addObserver(batch);
    addWhite(batch);
    batch->add_option("--threads", threads, "calculation threads (default: all cores)")->check(CLI::PositiveNumber);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }

    Conditions conditions;
    conditions.observerDegrees = observerDegrees;
    std::string error;
    if (!ParseWhite(whiteText, conditions, error)) {
        std::fprintf(stderr, "calcframe-host: %s\n", error.c_str());
        return kExitUsage;
    }

    if (pluginPath.empty()) pluginPath = DefaultPluginPath(argv[0]);
    PluginLibrary library;
    PluginExports plugin;
    if (!library.Open(pluginPath, error)) {
        std::fprintf(stderr, "calcframe-host: cannot load the plug-in %s: %s\n", pluginPath.c_str(), error.c_str());
        return kExitUsage;
    }
    if (!library.Resolve(plugin, error)) {
        std::fprintf(stderr, "calcframe-host: the plug-in %s lacks the export %s\n", pluginPath.c_str(), error.c_str());
        return kExitUsage;
    }

    if (*info) return Info(plugin, pluginPath, json);
    if (*absolute) return Absolute(plugin, conditions, xy[0], xy[1], json, svgPath);
    if (*invert) return Invert(plugin, observerDegrees, wavelength, purity, json);
    if (*difference) return Difference(plugin, conditions, xy, json);

    std::FILE* in = stdin;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> inFile(nullptr, &std::fclose), outFile(nullptr, &std::fclose);
    BatchOptions options;
    options.conditions = conditions;
    options.threads = threads;
    if (input != "-") {
        inFile.reset(std::fopen(input.c_str(), "rb"));
        if (!inFile) {
            std::fprintf(stderr, "calcframe-host: cannot read %s\n", input.c_str());
            return kExitUsage;
        }
        in = inFile.get();
        if (std::fseek(in, 0, SEEK_END) == 0) {
            options.inputBytes = std::ftell(in);
            std::rewind(in);
        }
    }
    std::FILE* out = stdout;
    if (!output.empty() && output != "-") {
        outFile.reset(std::fopen(output.c_str(), "wb"));
        if (!outFile) {
            std::fprintf(stderr, "calcframe-host: cannot write %s\n", output.c_str());
            return kExitUsage;
        }
        out = outFile.get();
    }
    static char outBuffer[1 << 16];
    std::setvbuf(out, outBuffer, _IOFBF, sizeof outBuffer);
    options.progress = CALCFRAME_ISATTY(stderr) != 0;
    return RunBatch(plugin, in, out, options);
}

}  // namespace
}  // namespace calcframe_host

int main(int argc, char** argv) { return calcframe_host::Run(argc, argv); }
