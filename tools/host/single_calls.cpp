/*
 * Runs the one-shot commands against the plug-in and prints each answer as text or as one JSON
 * object. Each command collects its statuses and results first, then formats them, and last turns
 * them into an exit status, so results go to standard output while reasons and warnings go through
 * Say. In JSON a failed calculation still gives a complete object, with its status and reason
 * inside. Absolute and Difference share the sample helpers, so both describe a sample alike.
 */
#include "single_calls.h"

#include <cerrno>
#include <cstdio>

#include "diagram.h"
#include "exit_codes.h"
#include "json_object.h"
#include "numbers.h"
#include "output_file.h"
#include "platform.h"

namespace calcframe_host {
namespace {

// Any value but 10 gets the 2 degree label, so a further observer would need its own case here.
const char* ObserverName(int degrees) { return degrees == 10 ? "1964 10 deg" : "1931 2 deg"; }

// An item's four presets, "100, 0, 100, 80".
std::string Presets(const ItemRecord& item) {
    // Info also puts this text between brackets as a JSON array, so the separator has to stay a
    // comma.
    std::string presets;
    for (double p : item.presets) presets += (presets.empty() ? "" : ", ") + Shortest(p);
    return presets;
}

JsonObject Units() {
    JsonObject units;
    units.Text("wavelength", "nm").Text("purity", "%");
    return units;
}

// The conditions of a call, as its JSON echoes them.
void AddConditions(JsonObject& o, const Conditions& c) {
    o.Integer("observer", c.observerDegrees).Text("white", c.whiteName);
    // With whiteSelect 0 the name alone is echoed, so a reader of the JSON must treat whiteXYZ as
    // optional.
    if (c.whiteSelect != 0) {
        o.Raw("whiteXYZ", "[" + Shortest(c.white.X) + ", " + Shortest(c.white.Y) + ", " + Shortest(c.white.Z) + "]");
    }
}

// One sample's inputs, status, result and its explanation: "reason" for a failure, "warning" otherwise.
JsonObject SampleJson(double x, double y, const AbsoluteOutcome& o, const std::string& explanation) {
    JsonObject j;
    j.Number("x", x).Number("y", y).Integer("status", o.status);
    // A failed sample has no result keys at all rather than placeholder numbers; the status,
    // present either way, tells a reader whether to look for them.
    if (o.status == kStatusSuccess) {
        j.Number("wavelength", o.result.wavelength).Number("purity", o.result.purity).Number("sign", o.result.sign);
    }
    if (!explanation.empty()) j.Text(o.status == kStatusSuccess ? "warning" : "reason", explanation);
    return j;
}

// Prints nothing for a failure, whose reason comes later from Report, so Difference can call this
// for both samples without checking them.
void PrintResult(const AbsoluteOutcome& o) {
    if (o.status != kStatusSuccess) return;
    // The sign alone picks both labels and the printed -1 or +1: a sign of -1 gives "complementary
    // wavelength" and "-1 (complementary)", while anything not below zero prints as dominant.
    const bool complementary = o.result.sign < 0;
    std::printf("  %-26s %s nm\n", complementary ? "complementary wavelength" : "dominant wavelength",
                Rounded(o.result.wavelength).c_str());
    std::printf("  %-26s %s %%\n", "excitation purity", Rounded(o.result.purity).c_str());
    std::printf("  %-26s %s (%s)\n", "sign", complementary ? "-1" : "+1", complementary ? "complementary" : "dominant");
}

// A failure's reason (exit 1) or a warning (exit 0) on standard error.
int Report(const std::string& who, const AbsoluteOutcome& o, const std::string& explanation) {
    // The status decides how the same explanation is read. With who as "sample: ", a failure
    // prints "sample: no result (status ...): ..." and a success with a note prints "warning:
    // sample: ...", which leaves the exit status at kExitOk.
    if (o.status != kStatusSuccess) {
        Say(who + "no result (status " + std::to_string(o.status) + "): " + explanation);
        return kExitFailed;
    }
    if (!explanation.empty()) Say("warning: " + who + explanation);
    return kExitOk;
}

}  // namespace

int Info(const PluginExports& plugin, const std::string& path, bool json) {
    // The records start zeroed, so a field the plug-in leaves unwritten prints as 0 instead of an
    // indeterminate value.
    CapabilityRecord capability = {};
    const int capabilityStatus = plugin.getCapability(&capability);
    ItemRecord items[4] = {};
    int itemStatus[4];
    for (int i = 0; i < 4; ++i) itemStatus[i] = plugin.getItem(i, &items[i]);
    double parameters[3] = {};
    const int parameterStatus = plugin.getParameterDef(parameters);
    // Looked up by item index, not by item code, so the order must match the indices passed to
    // getItem; 2 and 3 are the differences that Difference asks for.
    static const char* const kItemNames[4] = {"dominant wavelength", "excitation purity",
                                              "difference of the dominant wavelength",
                                              "difference of the excitation purity"};
    const std::string version = platform::LibraryVersion(path);
    // The export returns 0 whenever it fills the record: 0 is its only value, not a failure.
    const char* capabilityMeaning = capabilityStatus == 0 ? "the record is filled in (0 is the only status it returns)"
                                                          : "unexpected: this plug-in returns 0";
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
        cap.Integer("status", capabilityStatus).Text("statusMeaning", capabilityMeaning);
        cap.Integer("firstItemCode", capability.firstItemCode);
        cap.Integer("hostCode", capability.hostCode).Integer("itemCount", capability.itemCount);
        cap.Integer("hostFlag", capability.hostFlag).Integer("dataKind", capability.dataKind);
        cap.Integer("hostReserved", capability.hostReserved);
        JsonObject out;
        out.Text("plugin", path).Text("version", version).Object("capability", cap);
        // The list already holds serialized objects, so it goes in raw; as text it would become
        // one quoted string.
        out.Raw("items", "[" + itemList + "]");
        out.Raw("parameters", "[" + Shortest(parameters[0]) + ", " + Shortest(parameters[1]) + ", " +
                                  Shortest(parameters[2]) + "]");
        std::printf("%s\n", out.Str().c_str());
        // The plug-in's statuses are reported as data here and do not affect the exit status, in
        // either form.
        return kExitOk;
    }
    std::printf("plug-in     %s\n", path.c_str());
    // An empty version is spelled out for a reader of the text, while the JSON passes the empty
    // string on.
    std::printf("version     %s\n", version.empty() ? "(not recorded in the file)" : version.c_str());
    std::printf("capability  status %d: %s\n", capabilityStatus, capabilityMeaning);
    // The cast makes the argument match %lld whatever integer width dataKind has.
    std::printf("            first item %d, host code %d, %d items, host flag %d, data kind %lld, reserved %d\n",
                capability.firstItemCode, capability.hostCode, capability.itemCount, capability.hostFlag,
                static_cast<long long>(capability.dataKind), capability.hostReserved);
    std::printf("\n%-5s %-6s %-7s %-28s %-5s %-4s %s\n", "index", "code", "second", "presets", "diff", "slot", "item");
    for (int i = 0; i < 4; ++i) {
        const ItemRecord& it = items[i];
        // The temporary string from Presets lives until printf returns, so its c_str stays valid
        // for the call. A status of 1 means the plug-in served the item; any other status replaces
        // the name with "(not served)".
        std::printf("%-5d %-6d %-7d %-28s %-5d %-4d %s\n", i, it.code, it.secondCode, Presets(it).c_str(),
                    it.isDifference, it.resultSlot, itemStatus[i] == 1 ? kItemNames[i] : "(not served)");
    }
    std::printf("\ndefault parameters  status %d: white (X, Y, Z) = (%s, %s, %s)\n", parameterStatus,
                Shortest(parameters[0]).c_str(), Shortest(parameters[1]).c_str(), Shortest(parameters[2]).c_str());
    return kExitOk;
}

int Absolute(const PluginExports& plugin, const ResultExplainer& explainer, const Conditions& c, double x, double y,
             bool json, const std::string& svgPath, const std::string& pngPath) {
    const AbsoluteOutcome o = CallAbsolute(plugin, c, x, y);
    // Worked out once and used three times, so the JSON, the message on standard error and the
    // diagram give the same explanation.
    const std::string explanation = explainer.Explain(c, x, y, o);
    if (json) {
        JsonObject j = SampleJson(x, y, o, explanation);
        AddConditions(j, c);
        j.Object("units", Units());
        std::printf("%s\n", j.Str().c_str());
    } else {
        std::printf("sample (x, y) = (%s, %s), CIE %s observer, white %s\n", Shortest(x).c_str(),
                    Shortest(y).c_str(), ObserverName(c.observerDegrees), c.whiteName.c_str());
        PrintResult(o);
    }
    // The result and its reason are out before any diagram is attempted, so a failed write does
    // not hide them.
    const int exit = Report("", o, explanation);
    if (!svgPath.empty() || !pngPath.empty()) {
        std::string error;
        // A diagram is drawn for a failed sample too, with its explanation. A write failure takes
        // precedence over the calculation's exit status: a sample without a result whose diagram
        // cannot be written ends with kExitWriteFailed.
        if (!WriteDiagramFiles(DiagramSvg(c, x, y, o, explanation), svgPath, pngPath, error)) {
            Say(error);
            return kExitWriteFailed;
        }
    }
    return exit;
}

int Invert(const PluginExports& plugin, int observerDegrees, double wavelength, double purity, bool json) {
    const double input[2] = {wavelength, purity};
    // Preset to kInvalid and read only after a success, so a failed call never shows these values
    // as a point.
    double output[2] = {kInvalid, kInvalid};
    const int status = plugin.invert(ObserverCode(observerDegrees), 0, input, output);
    const std::string reason = status == kStatusSuccess ? "" : InvertFailure(status, observerDegrees, wavelength, purity);
    if (json) {
        JsonObject o;
        o.Number("wavelength", wavelength).Number("purity", purity).Integer("observer", observerDegrees);
        o.Text("white", "E").Integer("status", status);
        if (status == kStatusSuccess) o.Number("x", output[0]).Number("y", output[1]);
        if (!reason.empty()) o.Text("reason", reason);
        o.Object("units", Units());
        std::printf("%s\n", o.Str().c_str());
    } else if (status == kStatusSuccess) {
        // A negative wavelength stands for a complementary one and keeps its sign in print: -550
        // reads "complementary wavelength -550 nm".
        std::printf("%s wavelength %s nm, purity %s %%, CIE %s observer, equal-energy white\n",
                    wavelength < 0 ? "complementary" : "dominant", Shortest(wavelength).c_str(),
                    Shortest(purity).c_str(), ObserverName(observerDegrees));
        std::printf("  x  %s\n  y  %s\n", Rounded(output[0]).c_str(), Rounded(output[1]).c_str());
    }
    // Reached by both forms, so with JSON the reason appears in the object and again on standard
    // error.
    if (status != kStatusSuccess) {
        Say(reason);
        return kExitFailed;
    }
    return kExitOk;
}

int Difference(const PluginExports& plugin, const ResultExplainer& explainer, const Conditions& c,
               const double (&xy)[4], bool json) {
    // xy holds the reference's x and y, then the sample's; swapping the pairs would reverse the
    // sign of the printed "sample - reference".
    const AbsoluteOutcome reference = CallAbsolute(plugin, c, xy[0], xy[1]);
    const AbsoluteOutcome sample = CallAbsolute(plugin, c, xy[2], xy[3]);
    const std::string referenceNote = explainer.Explain(c, xy[0], xy[1], reference);
    const std::string sampleNote = explainer.Explain(c, xy[2], xy[3], sample);
    const std::string kinds = DifferenceWarning(reference, sample);
    DominantResult d = {};
    plugin.difference(&reference.result, &sample.result, &d);
    const bool ok = reference.status == kStatusSuccess && sample.status == kStatusSuccess;
    // When both samples fail, the reference's status is the one reported.
    const int status = ok ? kStatusSuccess : (reference.status != kStatusSuccess ? reference.status : sample.status);
    // The host's two difference items show the wavelength and the purity slots of the difference.
    ItemRecord wavelengthItem = {}, purityItem = {};
    plugin.getItem(2, &wavelengthItem);
    plugin.getItem(3, &purityItem);
    const double* slots = &d.wavelength;
    if (json) {
        JsonObject out;
        AddConditions(out, c);
        out.Integer("status", status);
        out.Object("reference", SampleJson(xy[0], xy[1], reference, referenceNote));
        out.Object("sample", SampleJson(xy[2], xy[3], sample, sampleNote));
        JsonObject diff;
        // Unless both samples have a result, the difference object is still written but has no
        // members.
        if (ok) diff.Number("wavelength", d.wavelength).Number("purity", d.purity).Number("sign", d.sign);
        out.Object("difference", diff);
        if (!kinds.empty()) out.Text("warning", kinds);
        out.Object("units", Units());
        std::printf("%s\n", out.Str().c_str());
    } else {
        std::printf("CIE %s observer, white %s\n", ObserverName(c.observerDegrees), c.whiteName.c_str());
        std::printf("reference (%s, %s)\n", Shortest(xy[0]).c_str(), Shortest(xy[1]).c_str());
        PrintResult(reference);
        std::printf("sample (%s, %s)\n", Shortest(xy[2]).c_str(), Shortest(xy[3]).c_str());
        PrintResult(sample);
        if (ok) {
            std::printf("difference (sample - reference)\n");
            std::printf("  %-26s %s nm   (item %d)\n", "dominant wavelength",
                        Rounded(slots[wavelengthItem.resultSlot]).c_str(), wavelengthItem.code);
            std::printf("  %-26s %s %%    (item %d)\n", "excitation purity",
                        Rounded(slots[purityItem.resultSlot]).c_str(), purityItem.code);
        }
    }
    // Both reports run before the return, so two failures give two messages; combining the calls
    // in a short-circuit would lose the second. The reference's exit status wins if it is not
    // kExitOk, and the warning about differing kinds changes neither.
    const int referenceExit = Report("reference: ", reference, referenceNote);
    const int sampleExit = Report("sample: ", sample, sampleNote);
    if (!kinds.empty()) Say("warning: " + kinds);
    return referenceExit != kExitOk ? referenceExit : sampleExit;
}

}  // namespace calcframe_host
