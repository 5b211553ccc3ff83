/*
 * Turns what was computed for one sample into lines on standard output or members of a JSON
 * object, and its failure or warning into a message with an exit code. Most quantities have an Add
 * function for JSON and a Print function for text, which make the same calls into the colour code
 * and differ only in what they show and how. Nothing is kept between calls, so the order of the
 * output is the order in which the caller makes them. A sample's wavelength, purity and sign are
 * read only after its status has been found successful.
 */
#include "result_text.h"

#include <cmath>
#include <cstdio>

#include "colour/locus_points.h"
#include "colour/cct.h"
#include "colour/regions.h"
#include "client/numbers.h"
#include "batch/exit_codes.h"

namespace calcframe::host {

using namespace batch;  // NOLINT(google-build-using-namespace): the host is built on the batch's names

// The keys repeat those SampleJson writes, so a key renamed there must be renamed here too.
JsonObject Units() {
    JsonObject units;
    units.Text("wavelength", "nm").Text("purity", "%").Text("colorimetric_purity", "%");
    return units;
}

void AddConditions(JsonObject& o, const client::Conditions& c) {
    const Xy w = client::WhiteChromaticity(c);
    o.Integer("observer", c.observer->degrees).Text("white", c.whiteName);
    const bool finite = std::isfinite(w.x) && std::isfinite(w.y);  // a white without one (0,0,0): null
    o.Raw("whiteChromaticity", finite ? "[" + client::Shortest(w.x) + ", " + client::Shortest(w.y) + "]" : "null");
    // With whiteSelect 0 the member is left out altogether, not written as null; givenWhite is
    // read only in the other case.
    if (c.whiteSelect != 0) {
        o.Raw("whiteXYZ", "[" + client::Shortest(c.givenWhite.X) + ", " + client::Shortest(c.givenWhite.Y) + ", " +
                              client::Shortest(c.givenWhite.Z) + "]");
    }
}

namespace {

// Both callers check for success first, so the result passed on here is a valid one. The white is
// derived from the conditions again, which keeps the points consistent with the white that
// AddConditions reports.
colour::LocusPoints PointsOf(const client::Conditions& c, double x, double y, const client::AbsoluteOutcome& o) {
    return colour::LocusPointsOf(*c.observer, client::WhiteChromaticity(c), Xy{x, y}, o.status, o.result);
}

}  // namespace

// The inputs and the status are written for every sample, the result fields only for a successful
// one. A reader of the JSON must look at `status` before expecting a wavelength.
JsonObject SampleJson(const client::Conditions& c, double x, double y, const client::AbsoluteOutcome& o,
                      const std::string& explanation) {
    JsonObject j;
    j.Number("x", x).Number("y", y).Integer("status", o.status);
    if (o.status == kStatusSuccess) {
        j.Number("wavelength", o.result.wavelength).Number("purity", o.result.purity).Number("sign", o.result.sign);
        const colour::LocusPoints points = PointsOf(c, x, y, o);
        j.Number("colorimetric_purity", points.colorimetricPurity);
        j.Number("locus_x", points.locus.x).Number("locus_y", points.locus.y);
        // Only a complementary result, marked by a negative sign, has a purple-line point; for a
        // dominant one both keys are absent.
        if (o.result.sign < 0) j.Number("purple_x", points.purple.x).Number("purple_y", points.purple.y);
    }
    // The same string goes under one of two keys: with a successful status it qualifies a result
    // that stands, otherwise it says why there is none.
    if (!explanation.empty()) j.Text(o.status == kStatusSuccess ? "warning" : "reason", explanation);
    return j;
}

void PrintResult(const client::Conditions& c, double x, double y, const client::AbsoluteOutcome& o) {
    // A failure prints nothing here, since its reason goes through Report.
    if (o.status != kStatusSuccess) return;
    // This one test picks the label, the printed sign and the purple-line row, so the three cannot
    // disagree.
    const bool complementary = o.result.sign < 0;
    std::printf("  %-26s %s nm\n", complementary ? "complementary wavelength" : "dominant wavelength",
                client::Rounded(o.result.wavelength).c_str());
    std::printf("  %-26s %s %%\n", "excitation purity", client::Rounded(o.result.purity).c_str());
    std::printf("  %-26s %s (%s)\n", "sign", complementary ? "-1" : "+1", complementary ? "complementary" : "dominant");
    const colour::LocusPoints points = PointsOf(c, x, y, o);
    std::printf("  %-26s %s %%\n", "colorimetric purity", client::Rounded(points.colorimetricPurity).c_str());
    std::printf("  %-26s (%s, %s)\n", "locus point", client::Rounded(points.locus.x).c_str(),
                client::Rounded(points.locus.y).c_str());
    if (complementary) {
        std::printf("  %-26s (%s, %s)\n", "purple-line point", client::Rounded(points.purple.x).c_str(),
                    client::Rounded(points.purple.y).c_str());
    }
}

// An empty name means that the option was not given, and its member is left out. The two halves
// treat a missing answer differently: a region that FindRegion does not know adds no member, while
// a sample that falls in no region of the set still gets "classification", with a null region.
void AddConformance(JsonObject& o, const std::string& region, const std::string& classify, double x, double y) {
    if (const colour::Region* r = region.empty() ? nullptr : colour::FindRegion(region)) {
        const colour::Conformance c = colour::ConformanceOf(*r, {x, y});
        JsonObject j;
        // Raw writes the word true or false without quotes, making it a JSON boolean; Text would
        // make it a string.
        j.Text("id", colour::IdOf(*r)).Raw("inside", c.inside ? "true" : "false").Number("marginXy", c.marginXy);
        j.Number("marginUv", c.marginUv).Text("nearestEdge", c.nearestEdge);
        o.Object("region", j);
    }
    if (!classify.empty()) {
        const colour::Region* r = colour::Classify(classify, {x, y});
        JsonObject j;
        j.Text("set", classify);
        if (r != nullptr) {
            j.Text("region", r->name);
        } else {
            j.Raw("region", "null");
        }
        o.Object("classification", j);
    }
}

// The margins are printed without their sign because the words "inside" and "outside" already
// carry the direction; AddConformance keeps the signed values. A margin of -0.002, for example, is
// shown as 0.002.
void PrintConformance(const std::string& region, const std::string& classify, double x, double y) {
    if (const colour::Region* r = region.empty() ? nullptr : colour::FindRegion(region)) {
        const colour::Conformance c = colour::ConformanceOf(*r, {x, y});
        std::printf("  %-26s %s: %s by %s in x, y (%s in u'v'), nearest edge: %s\n",
                    ("region " + colour::IdOf(*r)).c_str(), c.inside ? "pass" : "fail", c.inside ? "inside" : "outside",
                    client::Rounded(std::fabs(c.marginXy)).c_str(), client::Rounded(std::fabs(c.marginUv)).c_str(),
                    c.nearestEdge.c_str());
    }
    if (!classify.empty()) {
        const colour::Region* r = colour::Classify(classify, {x, y});
        std::printf("  %-26s %s\n", ("region in " + classify).c_str(), r != nullptr ? r->name.c_str() : "(none)");
    }
}

// Both numbers are written whether or not `ok` holds, so the presence of "reason" is what tells a
// reader that there is no usable temperature.
void AddCct(JsonObject& o, double x, double y) {
    const colour::Cct c = colour::CctOf({x, y});
    JsonObject j;
    j.Number("kelvin", c.kelvin).Number("duv", c.duv);
    if (!c.ok) j.Text("reason", c.reason);
    o.Object("cct", j);
}

// The member takes one of three shapes. Without a bin or a guard it is a plain null. Without a bin
// but with a guard it is an object with a null name, because a sample outside the bins can still
// lie near an edge, and that must be reported. With a bin it has the name and margin, plus
// nearEdge under a guard.
void AddBin(JsonObject& o, const colour::BinOutcome& bin, bool guard) {
    if (bin.bin == nullptr) {
        if (!guard) {
            o.Raw("bin", "null");
            return;
        }
        JsonObject j;
        j.Raw("name", "null").Raw("nearEdge", bin.nearEdge ? "true" : "false");
        o.Object("bin", j);
        return;
    }
    JsonObject j;
    j.Text("name", bin.bin->name).Number("margin", bin.margin);
    if (guard) j.Raw("nearEdge", bin.nearEdge ? "true" : "false");
    o.Object("bin", j);
}

void PrintCct(double x, double y) {
    const colour::Cct c = colour::CctOf({x, y});
    if (c.ok) {
        // Duv is a small distance, usually a few thousandths, so it needs more decimals than the
        // kelvin value: 0.003200 would shrink to 0.003 with three.
        std::printf("  %-26s %s K, Duv %s\n", "correlated colour temp.", client::FixedDigits(c.kelvin, 3).c_str(),
                    client::FixedDigits(c.duv, 6).c_str());
    } else {
        std::printf("  %-26s none: %s\n", "correlated colour temp.", c.reason.c_str());
    }
}

// The two parts are independent: when the uncertainty could not be found, only its reason is
// written, yet the probability for the region still follows, as it needs just the point, its
// covariance and the seed.
void AddUncertainty(JsonObject& o, const colour::Uncertainty& u, double x, double y, const colour::XyCovariance& cov,
                    const colour::UncertaintyOptions& options, const std::string& region) {
    JsonObject j;
    if (!u.ok) {
        j.Text("reason", u.reason);
    } else {
        j.Number("u_wavelength", u.uWavelength).Number("u_purity", u.uPurity).Number("r_wavelength_purity", u.r);
        j.Number("wavelength_low", u.low).Number("wavelength_high", u.high).Number("coverage", options.coverage);
        j.Text("u_method", u.method);
        if (!u.why.empty()) j.Text("why", colour::UncertaintyNote(u, options));
        // The draw count, failed share and stability describe a simulation, so they are absent for
        // other methods. The text must match the method name exactly.
        if (u.method == "monte-carlo") {
            j.Integer("draws", u.draws)
                .Number("failed_share", u.failedShare)
                .Raw("stable", u.stable ? "true" : "false");
        }
        j.Raw("across_kinds", u.acrossKinds ? "true" : "false");
    }
    if (const colour::Region* r = region.empty() ? nullptr : colour::FindRegion(region)) {
        const colour::RegionProbability p = colour::ProbabilityInside(*r, {x, y}, cov, options.seed);
        j.Number("p_inside", p.pInside).Text("decision", p.decision);
    }
    o.Object("uncertainty", j);
}

void PrintUncertainty(const colour::Uncertainty& u, double x, double y, const colour::XyCovariance& cov,
                      const colour::UncertaintyOptions& options, const std::string& region) {
    if (!u.ok) {
        std::printf("  %-26s none: %s\n", "uncertainty", u.reason.c_str());
    } else {
        // Any method other than "gum" is described as Monte Carlo, so a new method name needs its
        // own case here. The note on why it was chosen is shown only in that branch, whereas the
        // JSON gives it for either method.
        const std::string method = u.method == "gum"
                                       ? "GUM first order"
                                       : "Monte Carlo, " + std::to_string(u.draws) + " draws" +
                                             (u.why.empty() ? "" : ": " + colour::UncertaintyNote(u, options));
        std::printf("  %-26s %s nm (%s)\n", "u(wavelength)", client::Rounded(u.uWavelength).c_str(), method.c_str());
        std::printf("  %-26s %s %%\n", "u(purity)", client::Rounded(u.uPurity).c_str());
        std::printf("  %-26s %s\n", "r(wavelength, purity)", client::FixedDigits(u.r, 4).c_str());
        // Coverage is a fraction, so 0.95 prints as "wavelength at 95.0 %". Complementary
        // wavelengths are negative here: an interval from -500 to 560 spans both kinds and gets
        // the first remark. That test comes first, so the remark about draws appears only when the
        // interval itself stays on one side of zero.
        std::printf("  %-26s [%s, %s] nm%s\n",
                    ("wavelength at " + client::FixedDigits(100 * options.coverage, 1) + " %").c_str(),
                    client::Rounded(u.low).c_str(), client::Rounded(u.high).c_str(),
                    u.low < 0 && u.high > 0 ? " (across the dominant and complementary wavelengths)"
                    : u.acrossKinds         ? " (some draws give complementary wavelengths, some dominant)"
                                            : "");
    }
    // Uses the same point, covariance and seed as AddUncertainty, so text and JSON ask for the
    // same probability.
    if (const colour::Region* r = region.empty() ? nullptr : colour::FindRegion(region)) {
        const colour::RegionProbability p = colour::ProbabilityInside(*r, {x, y}, cov, options.seed);
        std::printf("  %-26s %s: %s\n", ("p inside " + colour::IdOf(*r)).c_str(),
                    client::FixedDigits(p.pInside, 4).c_str(), p.decision.c_str());
    }
}

// `who` is put directly before the message, so it must bring its own separator. A warning does not
// change the exit code, and a success without an explanation says nothing.
int Report(const std::string& who, const client::AbsoluteOutcome& o, const std::string& explanation) {
    if (o.status != kStatusSuccess) {
        Say(who + "no result (status " + std::to_string(o.status) + "): " + explanation);
        return kExitFailed;
    }
    if (!explanation.empty()) Say("warning: " + who + explanation);
    return kExitOk;
}

}  // namespace calcframe::host
