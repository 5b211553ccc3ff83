// calcframe-host: loads the plug-in by path, as the colour-data host does, and runs its calculations.
#include <CLI/CLI.hpp>

#include "colour/observer.h"
#include "client/system_text.h"
#include "command_line.h"
#include "batch/exit_codes.h"
#include "platform.h"
#include "subcommand.h"
#include "colour/white_text.h"

namespace calcframe::host {

using namespace batch;  // NOLINT(google-build-using-namespace): the host is built on the batch's names
namespace {

// The program's description, version, footer and global options.
void Describe(CLI::App& app, SharedOptions& shared) {
    app.option_defaults()->always_capture_default();
    app.set_version_flag("--version", "calcframe-host " CALCFRAME_VERSION);
    app.allow_windows_style_options(false);  // one syntax everywhere: a /path is a path, not an option
    app.fallthrough();
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 success; 1 the plug-in gave no result or a batch row could not be read; 2 bad "
        "arguments, input or plug-in; 3 the output could not be written; 130, 143, 141 stopped by SIGINT, "
        "SIGTERM, SIGPIPE.");
    app.add_option("--plugin", shared.pluginPath, "the plug-in library (default: the one beside this program)");
}

// The plug-in named by --plugin, or the one beside the program, with its eight exports; false (said why)
// when it cannot be used.
bool LoadPlugin(std::string& path, client::PluginLibrary& library, client::PluginExports& plugin) {
    if (path.empty()) path = DefaultPluginPath();
    // A name without a folder is a file in the current folder, never one on the system's library path.
    if (path.find_first_of(platform::kPathSeparators) == std::string::npos) path = "./" + path;
    std::string error;
    if (!library.Open(path, error)) {
        Say("cannot load the plug-in " + path + ": " + error);
        return false;
    }
    if (!library.Resolve(plugin, error)) {
        Say("the plug-in " + path + " lacks the export " + error);
        return false;
    }
    return true;
}

int Run(int argc, char** argv) {
    platform::InstallStopHandlers();
    platform::PrepareStandardStreams();
    platform::KeepFreedMemory();
    const std::vector<std::unique_ptr<Subcommand>> subcommands = Subcommands();
    CLI::App app{"Runs the dominant-wavelength plug-in's calculations, loading it by path as the host does."};
    SharedOptions shared;
    Describe(app, shared);
    std::vector<std::string> names;
    std::vector<std::pair<CLI::App*, Subcommand*>> added;
    for (const auto& s : subcommands) {
        added.emplace_back(s->Add(app, shared), s.get());
        names.push_back(added.back().first->get_name());
    }
    if (UnknownSubcommand(argc, argv, names)) return kExitBadInput;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? FinishStdout(kExitOk) : kExitBadInput;
    }
    Subcommand* chosen = nullptr;
    for (const auto& [command, subcommand] : added) {
        if (command->parsed()) chosen = subcommand;
    }
    shared.observer = colour::FindObserver(shared.observerText);  // checked by the option's validator
    if (const std::string why = shared.ReadRegions(); !why.empty()) {
        Say(why);
        return kExitBadInput;
    }
    if ((!shared.regionText.empty() || !shared.classifyText.empty()) && shared.observer != &kDefaultObserver) {
        Say("--region and --classify take CIE 1931 2 degree chromaticities, as the regulations give their regions; "
            "--observer " +
            shared.observerText + " gives other coordinates");
        return kExitBadInput;
    }
    if (const int exit = chosen->ReadArguments(shared); exit != kExitOk) return exit;

    client::Conditions conditions;
    conditions.observer = shared.observer;
    std::string error;
    if (!colour::ParseWhite(shared.whiteText, conditions, error)) {
        Say(error);
        return kExitBadInput;
    }
    client::PluginLibrary library;
    client::PluginExports plugin;
    if (!LoadPlugin(shared.pluginPath, library, plugin)) return kExitBadInput;
    const colour::ResultExplainer explainer(plugin);
    return FinishStdout(chosen->Run({plugin, shared.pluginPath, explainer, conditions, shared}));
}

}  // namespace
}  // namespace calcframe::host

#if defined(_WIN32)
// The wide command line, as UTF-8: paths in any script, whatever the ANSI code page (linked -municode).
int wmain(int argc, wchar_t** wide) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(calcframe::client::Utf8(wide[i]));
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    return calcframe::host::Run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return calcframe::host::Run(argc, argv); }
#endif
