// invert: the chromaticity of a signed wavelength and a purity, for the equal-energy white.
#include <cstdio>

#include "client/explain.h"
#include "client/numbers.h"
#include "client/observer.h"
#include "command_line.h"
#include "exit_codes.h"
#include "result_text.h"
#include "subcommand.h"

namespace calcframe::host {
namespace {

class InvertCommand : public Subcommand {
public:
    CLI::App* Add(CLI::App& app, SharedOptions& shared) override {
        CLI::App* invert = app.add_subcommand("invert", "chromaticity of a signed wavelength and a purity (white E)");
        invert->add_option("WAVELENGTH", wavelengthText_, "nm; negative for a complementary wavelength")->required();
        invert->add_option("PURITY", purityText_, "excitation purity, %")->required();
        shared.AddObserver(invert);
        shared.AddWhite(invert);
        shared.AddJson(invert);
        return invert;
    }

    int ReadArguments(const SharedOptions& shared) override {
        if (!ReadNumber(wavelengthText_, "wavelength", wavelength_) || !ReadNumber(purityText_, "purity", purity_)) {
            return kExitBadInput;
        }
        if (client::Trimmed(shared.whiteText) != "E") {
            Say("invert: the plug-in's inverse is defined for the equal-energy white E only, not --white " +
                client::Excerpt(shared.whiteText));
            return kExitBadInput;
        }
        return kExitOk;
    }

    int Run(const Session& s) override {
        const int degrees = s.options.observerDegrees;
        const double input[2] = {wavelength_, purity_};
        double output[2] = {kInvalid, kInvalid};
        const int status = s.plugin.invert(client::ObserverCode(degrees), 0, input, output);
        const client::Reason why = client::InverseReason(status, degrees, wavelength_, purity_);
        const std::string reason = status == kStatusSuccess ? ""
                                                            : "status " + std::to_string(status) + ": " +
                                                                  client::ReasonText(why, degrees);
        // The point's warnings, as absolute gives them for it: beyond the locus above 100 %.
        const std::string warning = status == kStatusSuccess ? Warning(s, output[0], output[1]) : "";
        if (s.options.json) {
            JsonObject o;
            o.Number("wavelength", wavelength_).Number("purity", purity_).Integer("observer", degrees);
            o.Text("white", "E").Integer("status", status);
            if (status == kStatusSuccess) o.Number("x", output[0]).Number("y", output[1]);
            if (!reason.empty()) o.Text("reason", reason);
            if (!warning.empty()) o.Text("warning", warning);
            o.Object("units", Units());
            std::printf("%s\n", o.Str().c_str());
        } else if (status == kStatusSuccess) {
            std::printf("%s wavelength %s nm, purity %s %%, CIE %s observer, equal-energy white\n",
                        wavelength_ < 0 ? "complementary" : "dominant", client::Shortest(wavelength_).c_str(),
                        client::Shortest(purity_).c_str(), client::ObserverName(degrees));
            std::printf("  x  %s\n  y  %s\n", client::Rounded(output[0]).c_str(), client::Rounded(output[1]).c_str());
        }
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
        client::Conditions e;
        e.observerDegrees = s.options.observerDegrees;
        const client::AbsoluteOutcome outcome = client::CallAbsolute(s.plugin, e, x, y);
        if (outcome.status != kStatusSuccess) return "";
        return client::TextOf(s.explainer.Explain(e, x, y, outcome), e.observerDegrees);
    }

    std::string wavelengthText_, purityText_;
    double wavelength_ = 0.0, purity_ = 0.0;
};

}  // namespace

std::unique_ptr<Subcommand> InvertSubcommand() { return std::make_unique<InvertCommand>(); }

}  // namespace calcframe::host
