// difference: two samples' results and the difference the host's two difference items show.
#include <cstdio>

#include "client/numbers.h"
#include "colour/observer.h"
#include "command_line.h"
#include "batch/exit_codes.h"
#include "result_text.h"
#include "subcommand.h"

namespace calcframe::host {

using namespace batch;  // NOLINT(google-build-using-namespace): the host is built on the batch's names
namespace {

// Compares two samples under one observer and one white. Parsing fills `text_`, ReadArguments
// turns it into `xy_`, and Run works from `xy_` alone, so the three must run in that order. In
// both arrays 0 and 1 are the reference's x and y, 2 and 3 the sample's.
class DifferenceCommand : public Subcommand {
public:
    // The options write straight into `text_`, so this object has to outlive the parse. They are
    // taken as text because ReadNumber does the conversion.
    CLI::App* Add(CLI::App& app, SharedOptions& shared) override {
        CLI::App* difference = app.add_subcommand("difference", "results of two samples and their difference");
        difference->add_option("X1", text_[0], "reference x")->required();
        difference->add_option("Y1", text_[1], "reference y")->required();
        difference->add_option("X2", text_[2], "sample x")->required();
        difference->add_option("Y2", text_[3], "sample y")->required();
        shared.AddObserver(difference);
        shared.AddWhite(difference);
        shared.AddJson(difference);
        return difference;
    }

    int ReadArguments(const SharedOptions& /*shared*/) override {
        static const char* const kNames[4] = {"x1", "y1", "x2", "y2"};
        // Stops at the first value that does not read. Main then returns this exit code and never
        // calls Run, so a half-filled `xy_` is not used.
        for (int i = 0; i < 4; ++i) {
            if (!ReadNumber(text_[i], kNames[i], xy_[i])) return kExitBadInput;
        }
        return kExitOk;
    }

    int Run(const Session& s) override {
        const client::Conditions& c = s.conditions;
        const client::PluginExports& plugin = s.plugin;
        // Both calls take the same conditions, since a difference means something only under one
        // observer and one white.
        const client::AbsoluteOutcome reference = client::CallAbsolute(plugin, c, xy_[0], xy_[1]);
        const client::AbsoluteOutcome sample = client::CallAbsolute(plugin, c, xy_[2], xy_[3]);
        const std::string referenceNote = s.explainer.Text(c, xy_[0], xy_[1], reference);
        const std::string sampleNote = s.explainer.Text(c, xy_[2], xy_[3], sample);
        const std::string kinds = client::WarningText(colour::DifferenceWarnings(reference, sample));
        // The export is called even when a sample failed. `d` starts at zero and is shown only
        // when `ok` holds.
        DominantResult d = {};
        plugin.difference(&reference.result, &sample.result, &d);
        const bool ok = reference.status == kStatusSuccess && sample.status == kStatusSuccess;
        // The reference's failure takes precedence: the sample's status is reported only when the
        // reference succeeded.
        const int status =
            ok ? kStatusSuccess : (reference.status != kStatusSuccess ? reference.status : sample.status);
        // The host's two difference items show the wavelength and the purity slots of the difference.
        ItemRecord wavelengthItem = {}, purityItem = {};
        plugin.getItem(2, &wavelengthItem);
        plugin.getItem(3, &purityItem);
        // A slot counts doubles from `wavelength`, so slot 0 is `d.wavelength`. The plug-in's item
        // records choose which value each text line shows.
        const double* slots = &d.wavelength;
        if (s.options.json) {
            JsonObject out;
            AddConditions(out, c);
            out.Integer("status", status);
            out.Object("reference", SampleJson(c, xy_[0], xy_[1], reference, referenceNote));
            out.Object("sample", SampleJson(c, xy_[2], xy_[3], sample, sampleNote));
            JsonObject diff;
            // On failure nothing is added and the key still appears, as "difference": {}.
            if (ok) diff.Number("wavelength", d.wavelength).Number("purity", d.purity).Number("sign", d.sign);
            out.Object("difference", diff);
            if (!kinds.empty()) out.Text("warning", kinds);
            out.Object("units", Units());
            std::printf("%s\n", out.Str().c_str());
        } else {
            std::printf("CIE %s observer, white %s\n", c.observer->shortName, client::WhiteLabel(c).c_str());
            std::printf("reference (%s, %s)\n", client::Shortest(xy_[0]).c_str(), client::Shortest(xy_[1]).c_str());
            PrintResult(c, xy_[0], xy_[1], reference);
            std::printf("sample (%s, %s)\n", client::Shortest(xy_[2]).c_str(), client::Shortest(xy_[3]).c_str());
            PrintResult(c, xy_[2], xy_[3], sample);
            if (ok) {
                std::printf("difference (sample - reference)\n");
                std::printf("  %-26s %s nm   (item %d)\n", "dominant wavelength",
                            client::Rounded(slots[wavelengthItem.resultSlot]).c_str(), wavelengthItem.code);
                std::printf("  %-26s %s %%    (item %d)\n", "excitation purity",
                            client::Rounded(slots[purityItem.resultSlot]).c_str(), purityItem.code);
            }
        }
        // Both reports are made before either exit code is looked at, so a failed reference does
        // not hide what there is to say about the sample. The reference's code wins if both fail.
        const int referenceExit = Report("reference: ", reference, referenceNote);
        const int sampleExit = Report("sample: ", sample, sampleNote);
        if (!kinds.empty()) Say("warning: " + kinds);
        return referenceExit != kExitOk ? referenceExit : sampleExit;
    }

private:
    std::string text_[4];
    double xy_[4] = {};
};

}  // namespace

// The class is local to this file, so other files can create it only through this function.
std::unique_ptr<Subcommand> DifferenceSubcommand() { return std::make_unique<DifferenceCommand>(); }

}  // namespace calcframe::host
