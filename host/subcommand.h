// A subcommand of calcframe-host: it adds itself and its options to the command line, reads its own
// arguments once they are parsed, and runs with the loaded plug-in.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "client/conditions.h"
#include "colour/explain.h"
#include "client/plugin_loader.h"
#include "diagram.h"

namespace calcframe::host {

// The options several subcommands share, filled in by the parse.
struct SharedOptions {
    std::string pluginPath;
    std::string observerText = "2";  // --observer as written
    const Observer* observer = &kDefaultObserver;
    std::string whiteText = "E";
    bool json = false;
    DiagramFiles diagram;
    std::string regionText;  // --region SET/REGION as written, or ""
    std::string classifyText;  // --classify SET as written, or ""
    std::string regionsFile;  // --regions-file, or ""

    void AddObserver(CLI::App* command);
    // --region and --classify: the conformance of the samples to signal-colour regions.
    void AddRegions(CLI::App* command);
    // Adds --regions-file's set and checks --region and --classify: "" or why they are unusable.
    [[nodiscard]] std::string ReadRegions() const;
    // The regions --region and --classify name, for the diagram to draw.
    [[nodiscard]] std::vector<const colour::Region*> RegionsToDraw() const;
    // --svg, --png, --pdf and the drawing options; `what` is what the diagram shows.
    void AddDiagram(CLI::App* command, const std::string& what);
    void AddWhite(CLI::App* command);
    void AddJson(CLI::App* command);
};

// What a subcommand runs with: the plug-in, where it came from, and the observer and white asked for.
struct Session {
    const client::PluginExports& plugin;
    const std::string& pluginPath;
    const colour::ResultExplainer& explainer;
    const client::Conditions& conditions;
    const SharedOptions& options;
};

class Subcommand {
public:
    Subcommand() = default;
    Subcommand(const Subcommand&) = delete;
    Subcommand& operator=(const Subcommand&) = delete;
    virtual ~Subcommand() = default;

    // Adds the subcommand, its arguments and its options.
    virtual CLI::App* Add(CLI::App& app, SharedOptions& shared) = 0;
    // After the parse, before the plug-in is loaded: reads the arguments' text; says why and returns a
    // non-zero exit status when they are unusable.
    virtual int ReadArguments(const SharedOptions& /*shared*/) { return 0; }
    // Prints or writes the results; returns the exit status.
    virtual int Run(const Session& session) = 0;
};

// Every subcommand, in the order --help lists them.
std::vector<std::unique_ptr<Subcommand>> Subcommands();

}  // namespace calcframe::host
