// invert: the chromaticity of a signed wavelength and a purity, under any white.
#include <cstdio>

#include "colour/explain.h"
#include "colour/invert_white.h"
#include "client/numbers.h"
#include "colour/observer.h"
#include "command_line.h"
#include "batch/exit_codes.h"
#include "result_text.h"
#include "subcommand.h"

namespace calcframe::host {

using namespace batch;  // NOLINT(google-build-using-namespace): the host is built on the batch's names
namespace {

// Turns a wavelength and a purity back into a point, then puts that point through the forward
// calculation to collect its warnings. ReadArguments has to succeed before Run, which uses only
// the numbers and not their texts.
class InvertCommand : public Subcommand {
public:
    // Both values are bound as text and converted later by ReadNumber; the members they are bound
    // to must outlive the parse.
    CLI::App* Add(CLI::App& app, SharedOptions& shared) override {
        CLI::App* invert = app.add_subcommand("invert", "chromaticity of a signed wavelength and a purity");
        invert->add_option("WAVELENGTH", wavelengthText_, "nm; negative for a complementary wavelength")->required();
        invert->add_option("PURITY", purityText_, "excitation purity, %")->required();
        shared.AddObserver(invert);
        shared.AddWhite(invert);
        shared.AddJson(invert);
        return invert;
    }

    int ReadArguments(const SharedOptions& /*shared*/) override {
        // The && stops at a wavelength that does not read, so the purity is then not looked at.
        return ReadNumber(wavelengthText_, "wavelength", wavelength_) && ReadNumber(purityText_, "purity", purity_)
                   ? kExitOk
                   : kExitBadInput;
    }

    int Run(const Session& s) override {
        const client::Conditions& c = s.conditions;
        // The point whose forward result is the one asked for (CalcFrame_Invert's for white E, where it is).
        const colour::InverseOutcome inverse = colour::InvertUnder(s.plugin, c, wavelength_, purity_);
        const int status = inverse.status;
        // Used only when `status` is success; each place that prints or checks the point tests
        // that first.
        const double output[2] = {inverse.point.x, inverse.point.y};
        // Empty exactly on success: a failure's text starts with "status " and its number, so it
        // cannot be empty. The JSON branch relies on this when it tests `reason`.
        const std::string reason = status == kStatusSuccess ? ""
                                                            : "status " + std::to_string(status) + ": " +
                                                                  client::ReasonText(inverse.reason, *c.observer);
        // The point's warnings, as absolute gives them for it: beyond the locus above 100 %.
        const std::string warning = status == kStatusSuccess ? Warning(s, output[0], output[1]) : "";
        if (s.options.json) {
            JsonObject o;
            // The request is written back even when it fails, so the JSON shows what was asked.
            o.Number("wavelength", wavelength_).Number("purity", purity_);
            AddConditions(o, c);
            o.Integer("status", status);
            // A failure leaves x and y out altogether, so a reader cannot take a placeholder for a
            // point.
            if (status == kStatusSuccess) o.Number("x", output[0]).Number("y", output[1]);
            if (!reason.empty()) o.Text("reason", reason);
            if (!warning.empty()) o.Text("warning", warning);
            o.Object("units", Units());
            std::printf("%s\n", o.Str().c_str());
        } else if (status == kStatusSuccess) {
            // The sign alone picks the word, and the number keeps it: -520 prints as
            // "complementary wavelength -520 nm". White E has a fixed label with its coordinates;
            // other whites are named by WhiteLabel.
            std::printf("%s wavelength %s nm, purity %s %%, CIE %s observer, %s\n",
                        wavelength_ < 0 ? "complementary" : "dominant", client::Shortest(wavelength_).c_str(),
                        client::Shortest(purity_).c_str(), c.observer->shortName,
                        c.whiteSelect == 0 ? "equal-energy white E (0.333333, 0.333333)"
                                           : ("white " + client::WhiteLabel(c)).c_str());
            std::printf("  x  %s\n  y  %s\n", client::Rounded(output[0]).c_str(), client::Rounded(output[1]).c_str());
        }
        // Comes after both forms, so with --json the reason is also given through Say. Without
        // --json a failure prints no result at all.
        if (status != kStatusSuccess) {
            Say(reason);
            return kExitFailed;
        }
        if (!warning.empty()) Say("warning: " + warning);
        return kExitOk;
    }

private:
    // What absolute says of the point (x, y) under the inverse's white: its warnings, or "".
    static std::string Warning(const Session& s, double x, double y) {
        // Uses the session's own conditions, so the point is judged under the same white and
        // observer it was found for.
        const client::AbsoluteOutcome outcome = client::CallAbsolute(s.plugin, s.conditions, x, y);
        // A forward call that fails yields no warning and does not undo the inverse's success.
        if (outcome.status != kStatusSuccess) return "";
        return colour::TextOf(s.explainer.Explain(s.conditions, x, y, outcome), *s.conditions.observer);
    }

    std::string wavelengthText_, purityText_;
    // Filled by ReadArguments. A negative wavelength stands for a complementary one, and the
    // purity is in percent.
    double wavelength_ = 0.0, purity_ = 0.0;
};

}  // namespace

// Gives other files the command without showing them its class.
std::unique_ptr<Subcommand> InvertSubcommand() { return std::make_unique<InvertCommand>(); }

}  // namespace calcframe::host
