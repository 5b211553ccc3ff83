// absolute: one sample's dominant wavelength and excitation purity, and its diagram.
#include <cmath>
#include <cstdio>

#include "client/numbers.h"
#include "colour/observer.h"
#include "colour/ucs.h"
#include "colour/uncertainty.h"
#include "command_line.h"
#include "diagram.h"
#include "diagram/coverage_interval.h"
#include "batch/exit_codes.h"
#include "output_file.h"
#include "result_text.h"
#include "subcommand.h"

namespace calcframe::host {

using namespace batch;  // NOLINT(google-build-using-namespace): the host is built on the batch's names
namespace {

// Works in three steps that must run in order. Add binds the options to the members, the parser
// fills them as text, ReadArguments turns the text into checked numbers, and Run computes and
// prints. The parser writes through the references given in Add, so the object has to outlive the
// parsing.
class AbsoluteCommand : public Subcommand {
public:
    CLI::App* Add(CLI::App& app, SharedOptions& shared) override {
        CLI::App* absolute = app.add_subcommand("absolute", "dominant wavelength and excitation purity of (x, y)");
        // Bound as text, not as double, so that ReadNumber does the conversion and a message can
        // quote the numbers as they were typed.
        absolute->add_option("X", text_[0], "chromaticity x")->required();
        absolute->add_option("Y", text_[1], "chromaticity y")->required();
        shared.AddObserver(absolute);
        shared.AddWhite(absolute);
        shared.AddJson(absolute);
        shared.AddDiagram(absolute, "the construction");
        shared.AddRegions(absolute);
        absolute->add_flag("--uv", uv_,
                           "the two numbers are CIE 1976 u', v' (x = 9u' / (6u' - 16v' + 12), y = 4v' / ...)");
        absolute
            ->add_option("--u-xy", uxyText_,
                         "standard uncertainties u(x) u(y): the result's uncertainty too "
                         "(GUM first order, or Monte Carlo where it does not hold)")
            ->expected(2);
        absolute->add_option("--r-xy", rxyText_, "the correlation of x and y (default 0)");
        absolute->add_option("--coverage", coverageText_, "the coverage probability of the interval (default 0.95)");
        absolute->add_flag("--monte-carlo", options_.monteCarlo, "Monte Carlo whatever the first order says");
        absolute->add_flag("--cct", cct_, "also the correlated colour temperature and Duv (CIE 1960 u, v)");
        return absolute;
    }

    // Stops at the first fault with a bad-input status. On kExitOk x_ and y_ hold CIE x, y
    // whichever way the sample was given.
    int ReadArguments(const SharedOptions& /*shared*/) override {
        if (!ReadNumber(text_[0], uv_ ? "u'" : "x", x_) || !ReadNumber(text_[1], uv_ ? "v'" : "y", y_))
            return kExitBadInput;
        // Empty means that the option was not given. Otherwise expected(2) has made sure that both
        // elements exist.
        if (!uxyText_.empty()) {
            double ux = 0, uy = 0, r = 0;
            if (!ReadNumber(uxyText_[0], "u(x)", ux) || !ReadNumber(uxyText_[1], "u(y)", uy) ||
                (!rxyText_.empty() && !ReadNumber(rxyText_, "r(x, y)", r))) {
                return kExitBadInput;
            }
            // Written as the negation of what is allowed, so that a NaN, which fails every
            // comparison, is refused too.
            if (!(ux >= 0 && uy >= 0 && r >= -1 && r <= 1)) {
                Say("--u-xy takes two standard uncertainties of 0 or more and --r-xy a correlation from -1 to 1");
                return kExitBadInput;
            }
            // Variances are the squares and the covariance is r * u(x) * u(y): 0.002, 0.003 and r
            // = 0.5 give 4e-6, 9e-6 and 3e-6. Without --r-xy r stays 0.
            covariance_ = {ux * ux, uy * uy, r * ux * uy};
            withUncertainty_ = true;
        } else if (!rxyText_.empty() || !coverageText_.empty() || options_.monteCarlo) {
            // These options change nothing without the uncertainties, so they are refused rather
            // than silently ignored.
            Say("--r-xy, --coverage and --monte-carlo go with --u-xy");
            return kExitBadInput;
        }
        // Without the option the default coverage stays. Both ends are excluded: at 1 the ellipse
        // radius in Run would be infinite, and at 0 it would be zero.
        if (!coverageText_.empty() && (!ReadNumber(coverageText_, "coverage", options_.coverage) ||
                                       !(options_.coverage > 0 && options_.coverage < 1))) {
            Say("--coverage takes a probability between 0 and 1, not " + coverageText_);
            return kExitBadInput;
        }
        // Converts the sample in place and keeps the typed pair in uvPrime_ for the output. For u'
        // = 0.2, v' = 0.5 the denominator is 1.2 - 8 + 12 = 5.2, so x = 1.8 / 5.2 = 0.346 and y =
        // 2 / 5.2 = 0.385. The covariance is not converted: --u-xy is in x and y even with --uv.
        if (uv_) {
            uvPrime_ = {x_, y_};
            Xy xy{};
            if (colour::UvPrimeFault(uvPrime_, xy) != client::Reason::None) {
                Say("u', v' = (" + text_[0] + ", " + text_[1] +
                    ") has no chromaticity: 6u' - 16v' + 12 is not positive");
                return kExitBadInput;
            }
            x_ = xy.x;
            y_ = xy.y;
        }
        return kExitOk;
    }

    int Run(const Session& s) override {
        const SharedOptions& o = s.options;
        // A copy, because the shared options are const here and this run adds its own ellipse and
        // regions to what is drawn.
        DiagramFiles files = o.diagram;
        files.draw.regions = o.RegionsToDraw();
        if (withUncertainty_) {
            files.draw.covXX = covariance_.xx;
            files.draw.covYY = covariance_.yy;
            files.draw.covXY = covariance_.xy;
            // For two normal variables the ellipse of radius k holds the probability 1 - exp(-k *
            // k / 2); this solves it for k. A coverage of 0.95 gives sqrt(-2 ln 0.05) = 2.448, not
            // the 1.96 of a single variable.
            files.draw.ellipseRadius = std::sqrt(-2.0 * std::log(1.0 - options_.coverage));
        }
        std::string why;
        // Checked before anything is computed or printed, so an unusable target costs no Monte
        // Carlo run and leaves no partial output.
        if (!DiagramTargetsUsable(files, true, why)) {  // the result is printed on standard output
            Say(why);
            return kExitBadInput;
        }
        const client::Conditions& c = s.conditions;
        // Compares addresses, so c.observer has to point to kDefaultObserver itself; a copy with
        // equal contents would be refused.
        if (cct_ && c.observer != &kDefaultObserver) {
            Say("--cct takes CIE 1931 2 degree chromaticities, as the Planckian locus is drawn in them; --observer " +
                o.observerText + " gives other coordinates");
            return kExitBadInput;
        }
        // The outcome is not tested here. A failed one takes the same path through the text or
        // JSON and the diagram, and reaches the caller through the status from Report.
        const client::AbsoluteOutcome outcome = client::CallAbsolute(s.plugin, c, x_, y_);
        const std::string explanation = s.explainer.Text(c, x_, y_, outcome);
        // Once, for the text and the diagram alike: a Monte Carlo run may take a million draws.
        const colour::Uncertainty u = withUncertainty_
                                          ? colour::PropagateXy(s.plugin, c, {x_, y_}, covariance_, options_)
                                          : colour::Uncertainty{};
        if (o.json) {
            JsonObject j = SampleJson(c, x_, y_, outcome, explanation);
            AddConditions(j, c);
            AddConformance(j, o.regionText, o.classifyText, x_, y_);
            if (uv_) j.Raw("uvPrime", "[" + client::Shortest(uvPrime_.x) + ", " + client::Shortest(uvPrime_.y) + "]");
            if (cct_) AddCct(j, x_, y_);
            if (withUncertainty_) AddUncertainty(j, u, x_, y_, covariance_, options_, o.regionText);
            j.Object("units", Units());
            std::printf("%s\n", j.Str().c_str());
        } else {
            if (uv_) {
                std::printf("sample (u', v') = (%s, %s)\n", client::Shortest(uvPrime_.x).c_str(),
                            client::Shortest(uvPrime_.y).c_str());
            }
            std::printf("sample (x, y) = (%s, %s), CIE %s observer, white %s\n", client::Shortest(x_).c_str(),
                        client::Shortest(y_).c_str(), c.observer->shortName, client::WhiteLabel(c).c_str());
            PrintResult(c, x_, y_, outcome);
            PrintConformance(o.regionText, o.classifyText, x_, y_);
            if (cct_) PrintCct(x_, y_);
            if (withUncertainty_) PrintUncertainty(u, x_, y_, covariance_, options_, o.regionText);
        }
        // Kept until the end so that a successful diagram does not hide the status of the result.
        // Only a failed write replaces it, and by then the result is already printed.
        const int exit = Report("", outcome, explanation);
        if (files.Any()) {
            std::string error;
            // Needs u, so it comes after the propagation, unlike the ellipse, which depends only
            // on the input covariance and the coverage.
            if (withUncertainty_) diagram::SetCoverageInterval(files.draw, u, options_.coverage);
            if (!WriteDiagramFiles(DiagramSvg(c, x_, y_, outcome, explanation, files.draw), files, error)) {
                Say(error);
                return kExitWriteFailed;
            }
        }
        return exit;
    }

private:
    std::string text_[2];
    double x_ = 0.0, y_ = 0.0;
    bool uv_ = false, cct_ = false, withUncertainty_ = false;
    std::vector<std::string> uxyText_;
    std::string rxyText_, coverageText_;
    colour::XyCovariance covariance_;
    colour::UncertaintyOptions options_;
    Xy uvPrime_{};
};

}  // namespace

// The class is in an unnamed namespace, so other source files can create the command only through
// this function.
std::unique_ptr<Subcommand> AbsoluteSubcommand() { return std::make_unique<AbsoluteCommand>(); }

}  // namespace calcframe::host
