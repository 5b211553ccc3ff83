// regions: the signal-colour regions --region and --classify name, with their sources and edges.
#include <cstdio>

#include "batch/exit_codes.h"
#include "colour/regions.h"
#include "json_object.h"
#include "subcommand.h"

namespace calcframe::host {
namespace {

// Lists the region sets as text or JSON. Add must run before Run, which reads the --json flag
// through the pointer stored there. Both forms walk the sets in the order of RegionSets() and,
// within a set, the regions in the order of AllRegions().
class RegionsCommand : public Subcommand {
public:
    CLI::App* Add(CLI::App& app, SharedOptions& shared) override {
        CLI::App* regions = app.add_subcommand("regions", "the signal-colour regions: sets, regions, edges, sources");
        shared.AddJson(regions);
        regions->add_option("--regions-file", shared.regionsFile,
                            "also a set of regions of your own (docs/conformance.md)");
        // The address is kept, not the value, because the command line is not parsed yet when the
        // option is being registered. `shared` must therefore still exist when Run is called.
        json_ = &shared.json;
        return regions;
    }

    int Run(const Session& /*session*/) override {
        if (*json_) {
            std::string sets;
            for (const colour::RegionSetDef* setDef : colour::RegionSets()) {
                const colour::RegionSetDef& set = *setDef;
                std::string regions;
                for (const colour::Region* regionPointer : colour::AllRegions()) {
                    const colour::Region& r = *regionPointer;
                    // A region names its set, but a set holds no list of its regions, so the full
                    // list is filtered once for each set. A set that nothing matches still
                    // appears, with an empty list.
                    if (r.set != set.name) continue;
                    std::string edges;
                    for (const colour::RegionEdge& e : r.edges) {
                        JsonObject edge;
                        edge.Text("name", e.name);
                        // The separator goes in front of every item but the first, so no trailing
                        // comma can break the JSON: the first edge is added bare, the second as a
                        // comma, a space and its object.
                        edges += (edges.empty() ? "" : ", ") + edge.Str();
                    }
                    JsonObject region;
                    region.Text("name", r.name).Text("id", colour::IdOf(r)).Raw("edges", "[" + edges + "]");
                    regions += (regions.empty() ? "" : ", ") + region.Str();
                }
                JsonObject s;
                s.Text("name", set.name).Text("title", set.title).Text("source", set.source);
                s.Raw("regions", "[" + regions + "]");
                sets += (sets.empty() ? "" : ", ") + s.Str();
            }
            std::printf("{\"sets\": [%s]}\n", sets.c_str());
            return batch::kExitOk;
        }
        for (const colour::RegionSetDef* setDef : colour::RegionSets()) {
            const colour::RegionSetDef& set = *setDef;
            std::printf("%s  %s\n  source: %s\n", set.name, set.title, set.source);
            for (const colour::Region* regionPointer : colour::AllRegions()) {
                const colour::Region& r = *regionPointer;
                if (r.set != set.name) continue;
                std::string edges;
                for (const colour::RegionEdge& e : r.edges) edges += (edges.empty() ? "" : "; ") + e.name;
                // Ids are padded to 24 columns so that the edges line up; a longer id is not cut
                // but pushes its edges to the right.
                std::printf("  %-24s %s\n", colour::IdOf(r).c_str(), edges.c_str());
            }
            std::printf("\n");
        }
        std::printf("In CIE 1931 2 degree x, y; a sample on an edge is inside. docs/conformance.md has the method.\n");
        return batch::kExitOk;
    }

private:
    const bool* json_ = nullptr;
};

}  // namespace

std::unique_ptr<Subcommand> RegionsSubcommand() { return std::make_unique<RegionsCommand>(); }

}  // namespace calcframe::host
