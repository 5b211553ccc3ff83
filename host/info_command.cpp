// info: the plug-in's self-description, as a host reads it.
#include <cstdio>

#include "client/numbers.h"
#include "colour/observer.h"
#include "batch/exit_codes.h"
#include "json_object.h"
#include "platform.h"
#include "subcommand.h"

namespace calcframe::host {

using namespace batch;  // NOLINT(google-build-using-namespace): the host is built on the batch's names
namespace {

// An item's four presets, "100, 0, 100, 80".
std::string Presets(const ItemRecord& item) {
    std::string presets;
    // The separator goes in front of each value but the first, so the list has no stray comma. The
    // same text is a table cell and, inside brackets, a JSON array, so it has to stay valid as
    // both.
    for (double p : item.presets) presets += (presets.empty() ? "" : ", ") + client::Shortest(p);
    return presets;
}

// Asks the plug-in for everything first, then writes it in one of two forms. A status the plug-in
// returns is data to show here, not a failure of the command, so both forms end in kExitOk.
int Info(const client::PluginExports& plugin, const std::string& path, bool json) {
    CapabilityRecord capability = {};
    const int capabilityStatus = plugin.getCapability(&capability);
    // Zeroed so that a record the plug-in leaves unfilled prints as zeros and not as indeterminate
    // values.
    ItemRecord items[4] = {};
    int itemStatus[4];
    for (int i = 0; i < 4; ++i) itemStatus[i] = plugin.getItem(i, &items[i]);
    double parameters[3] = {};
    const int parameterStatus = plugin.getParameterDef(parameters);
    // The host's own wording, in the order of getItem's indices; only the text table uses it.
    // Reordering the names would mislabel the rows.
    static const char* const kItemNames[4] = {"dominant wavelength", "excitation purity",
                                              "difference of the dominant wavelength",
                                              "difference of the excitation purity"};
    // Read from the library file by its path, not through an export. It may be empty: the text
    // form then says so, while the JSON keeps an empty string.
    const std::string version = platform::LibraryVersion(path);
    // The export returns 0 whenever it fills the record: 0 is its only value, not a failure.
    const char* capabilityMeaning = capabilityStatus == 0 ? "the record is filled in (0 is the only status it returns)"
                                                          : "unexpected: this plug-in returns 0";
    if (json) {
        // JsonObject has no array type, so arrays are joined by hand and passed through Raw, which
        // adds neither quotes nor escapes.
        std::string itemList;
        for (int i = 0; i < 4; ++i) {
            const ItemRecord& it = items[i];
            JsonObject o;
            o.Integer("index", i).Integer("status", itemStatus[i]).Integer("code", it.code);
            // With presets of 100, 0, 100 and 80 this writes "presets": [100, 0, 100, 80].
            o.Integer("secondCode", it.secondCode).Raw("presets", "[" + Presets(it) + "]");
            o.Integer("difference", it.isDifference).Integer("resultSlot", it.resultSlot);
            itemList += (itemList.empty() ? "" : ", ") + o.Str();
        }
        JsonObject cap;
        cap.Integer("status", capabilityStatus).Text("statusMeaning", capabilityMeaning);
        cap.Integer("firstItemCode", capability.firstItemCode);
        cap.Integer("hostCode", capability.hostCode).Integer("itemCount", capability.itemCount);
        cap.Integer("hostFlag", capability.hostFlag).Integer("dataKind", capability.dataKind);
        cap.Integer("hostReserved", capability.hostReserved);
        JsonObject out;
        out.Text("plugin", path).Text("version", version).Object("capability", cap);
        out.Raw("items", "[" + itemList + "]");
        out.Raw("parameters", "[" + client::Shortest(parameters[0]) + ", " + client::Shortest(parameters[1]) + ", " +
                                  client::Shortest(parameters[2]) + "]");
        std::string observerList;
        // Taken from the host's table without asking the plug-in, so a change to kObservers shows
        // here at once.
        for (const Observer& o : kObservers) {
            JsonObject entry;
            entry.Integer("degrees", o.degrees).Text("id", o.id).Integer("code", o.abiCode);
            entry.Raw("lastWavelength", client::Shortest(o.lastNm)).Text("name", o.colourScienceName);
            observerList += (observerList.empty() ? "" : ", ") + entry.Str();
        }
        out.Raw("observers", "[" + observerList + "]");
        std::printf("%s\n", out.Str().c_str());
        // Leaves before the text form, so that standard output holds a single JSON object and
        // nothing after it.
        return kExitOk;
    }
    std::printf("plug-in     %s\n", path.c_str());
    std::printf("version     %s\n", version.empty() ? "(not recorded in the file)" : version.c_str());
    std::printf("capability  status %d: %s\n", capabilityStatus, capabilityMeaning);
    // The cast makes `dataKind` match %lld whatever integer type the record gives it.
    std::printf("            first item %d, host code %d, %d items, host flag %d, data kind %lld, reserved %d\n",
                capability.firstItemCode, capability.hostCode, capability.itemCount, capability.hostFlag,
                static_cast<long long>(capability.dataKind), capability.hostReserved);
    // The widths repeat those of the row format in the loop below; change both together or the
    // columns drift apart.
    std::printf("\n%-5s %-6s %-7s %-28s %-5s %-4s %s\n", "index", "code", "second", "presets", "diff", "slot", "item");
    for (int i = 0; i < 4; ++i) {
        const ItemRecord& it = items[i];
        // Any status but 1 puts "(not served)" in place of the name, though the row's numbers are
        // still printed. The temporary string from Presets lives until printf returns, so its
        // c_str() is valid here.
        std::printf("%-5d %-6d %-7d %-28s %-5d %-4d %s\n", i, it.code, it.secondCode, Presets(it).c_str(),
                    it.isDifference, it.resultSlot, itemStatus[i] == 1 ? kItemNames[i] : "(not served)");
    }
    std::printf("\ndefault parameters  status %d: white (X, Y, Z) = (%s, %s, %s)\n", parameterStatus,
                client::Shortest(parameters[0]).c_str(), client::Shortest(parameters[1]).c_str(),
                client::Shortest(parameters[2]).c_str());
    // The observers --observer names (the client's table; the exports take their codes).
    std::printf("\n%-9s %-11s %-5s %-7s %s\n", "observer", "id", "code", "to", "also named");
    for (const Observer& o : kObservers) {
        // The unit is joined to the number first, so that the column width pads the two as one
        // cell.
        std::printf("%-9d %-11s %-5d %-7s %s\n", o.degrees, o.id, static_cast<int>(o.abiCode),
                    (client::Shortest(o.lastNm) + " nm").c_str(), o.colourScienceName);
    }
    return kExitOk;
}

// Holds no state and reads no arguments of its own: the session gives it the plug-in, its path and
// the --json choice.
class InfoCommand : public Subcommand {
public:
    CLI::App* Add(CLI::App& app, SharedOptions& shared) override {
        CLI::App* info = app.add_subcommand("info", "capability record, items, default parameters, version");
        shared.AddJson(info);
        return info;
    }
    int Run(const Session& s) override { return Info(s.plugin, s.pluginPath, s.options.json); }
};

}  // namespace

// The way for other files to create the command, whose class is local to this one.
std::unique_ptr<Subcommand> InfoSubcommand() { return std::make_unique<InfoCommand>(); }

}  // namespace calcframe::host
