// One sample's calculation, its inverse and its diagram for the page: plain C calls that take the
// observer and the white as the host's options do, and fill an array of doubles the page reads.
#include <emscripten/emscripten.h>

#include <cmath>
#include <string>

#include "client/conditions.h"
#include "colour/explain.h"
#include "colour/invert_white.h"
#include "client/linked_plugin.h"
#include "colour/locus_points.h"
#include "client/numbers.h"
#include "client/reasons.h"
#include "colour/white_points.h"
#include "diagram/coverage_interval.h"
#include "diagram/diagram.h"
#include "colour/regions.h"
#include "exports_support.h"
#include "colour/linked_explainer.h"

using namespace calcframe;  // NOLINT(google-build-using-namespace): the exports' bodies only

extern "C" {

// Layout of `out` (16 doubles) after cf_absolute: the status is the return value.
//   0 wavelength, 1 purity, 2 sign (NaN without a result), 3 warning bits (client::Warning),
//   4 reason code (client::Reason), 5 colorimetric purity, 6-7 locus point, 8-9 purple-line point,
//   10-11 the white's chromaticity. The reason's or warnings' text is cf_absolute's text (cf_text).
EMSCRIPTEN_KEEPALIVE int cf_absolute(double x, double y, const char* observer, const char* white, double* out) {
    client::Conditions c;
    for (int i = 0; i < 16; ++i) out[i] = NAN;
    if (!web::ConditionsOf(observer, white, c)) return -100;  // not a status: the options are wrong
    const client::AbsoluteOutcome o = client::CallAbsolute(client::LinkedPlugin(), c, x, y);
    const colour::Explanation e = colour::LinkedExplainer().Explain(c, x, y, o);
    const Xy w = client::WhiteChromaticity(c);
    out[10] = w.x;
    out[11] = w.y;
    out[3] = e.warnings;
    out[4] = static_cast<double>(e.reason);
    if (o.status == kStatusSuccess) {
        out[0] = o.result.wavelength;
        out[1] = o.result.purity;
        out[2] = o.result.sign;
        const colour::LocusPoints p = colour::LocusPointsOf(*c.observer, w, Xy{x, y}, o.status, o.result);
        out[5] = p.colorimetricPurity;
        out[6] = p.locus.x;
        out[7] = p.locus.y;
        out[8] = p.purple.x;
        out[9] = p.purple.y;
    }
    web::Give(colour::TextOf(e, *c.observer));
    return o.status;
}

// The point of a wavelength and purity: CalcFrame_Invert for white E, the client's inverse under
// another white. out: x, y. The reason's text (for a status other than 1) is the text.
EMSCRIPTEN_KEEPALIVE int cf_invert(double wavelength, double purity, const char* observer, const char* white,
                                   double* out) {
    client::Conditions c;
    out[0] = out[1] = NAN;
    if (!web::ConditionsOf(observer, white, c)) return -100;
    const colour::InverseOutcome o = colour::InvertUnder(client::LinkedPlugin(), c, wavelength, purity);
    if (o.status == kStatusSuccess) {
        out[0] = o.point.x;
        out[1] = o.point.y;
    }
    web::Give(o.reason == client::Reason::None ? "" : client::ReasonText(o.reason, *c.observer));
    return o.status;
}

// Two samples' results under one white and the plug-in's difference (sample - reference), as the host's
// `difference` gives them. out: the difference's wavelength, purity, sign (NaN unless both have a
// result). The status is the first failure's, else 1; the text is the first failure's reason, or the
// warning that one result is dominant and the other complementary.
EMSCRIPTEN_KEEPALIVE int cf_difference(double x1, double y1, double x2, double y2, const char* observer,
                                       const char* white, double* out) {
    client::Conditions c;
    out[0] = out[1] = out[2] = NAN;
    if (!web::ConditionsOf(observer, white, c)) return -100;
    const client::PluginExports& plugin = client::LinkedPlugin();
    const client::AbsoluteOutcome reference = client::CallAbsolute(plugin, c, x1, y1);
    const client::AbsoluteOutcome sample = client::CallAbsolute(plugin, c, x2, y2);
    if (reference.status != kStatusSuccess || sample.status != kStatusSuccess) {
        const bool first = reference.status != kStatusSuccess;
        const colour::Explanation e =
            colour::LinkedExplainer().Explain(c, first ? x1 : x2, first ? y1 : y2, first ? reference : sample);
        web::Give((first ? "reference: " : "sample: ") + colour::TextOf(e, *c.observer));
        return first ? reference.status : sample.status;
    }
    DominantResult d = {};
    plugin.difference(&reference.result, &sample.result, &d);
    out[0] = d.wavelength;
    out[1] = d.purity;
    out[2] = d.sign;
    web::Give(client::WarningText(colour::DifferenceWarnings(reference, sample)));
    return kStatusSuccess;
}

// The chromaticity of tristimulus values, as the batch computes it from X, Y and Z columns. out: x, y
// (NaN with the reason as the text, status 0, where X + Y + Z is not positive or a value not finite).
EMSCRIPTEN_KEEPALIVE int cf_xy_of_xyz(double X, double Y, double Z, double* out) {
    Xy xy{NAN, NAN};
    const client::Reason why = colour::TristimulusFault({X, Y, Z}, xy);
    out[0] = why == client::Reason::None ? xy.x : NAN;
    out[1] = why == client::Reason::None ? xy.y : NAN;
    web::Give(why == client::Reason::None ? "" : client::ReasonText(why));
    return why == client::Reason::None ? 1 : 0;
}

namespace {
// The page's draw options with the region's outline and name, as --region draws it; false, the reason
// given, for an unknown region.
bool DrawOptionsWith(const double* options, const char* region, diagram::DrawOptions& draw) {
    draw = web::DrawOptionsOf(options);
    if (region == nullptr || *region == '\0') return true;
    const colour::Region* r = colour::FindRegion(region);
    if (r == nullptr) {
        web::Give("unknown region \"" + std::string(region) + "\" (one of " + colour::RegionIds() + ")");
        return false;
    }
    draw.regions.push_back(r);
    return true;
}
}  // namespace

// The construction of one sample as the host's `absolute --svg` draws it. options: width, height,
// font scale, legend (0 right, 1 below, 2 none), fill (0 default, 1 colours, 2 grey, 3 none).
EMSCRIPTEN_KEEPALIVE const char* cf_sample_svg(double x, double y, const char* observer, const char* white,
                                               const double* options, const char* region) {
    client::Conditions c;
    if (!web::ConditionsOf(observer, white, c)) return nullptr;
    diagram::DrawOptions draw;
    if (!DrawOptionsWith(options, region, draw)) return nullptr;
    const std::string fault = diagram::DrawOptionsFault(draw);
    if (!fault.empty()) {
        web::Give(fault);
        return nullptr;
    }
    const client::AbsoluteOutcome o = client::CallAbsolute(client::LinkedPlugin(), c, x, y);
    const std::string reason = colour::LinkedExplainer().Text(c, x, y, o);
    colour::UncertaintyOptions how;
    how.coverage = options[10];
    if (draw.ellipseRadius > 0) {
        const colour::XyCovariance cov{draw.covXX, draw.covYY, draw.covXY};
        diagram::SetCoverageInterval(draw, colour::PropagateXy(client::LinkedPlugin(), c, {x, y}, cov, how),
                                     how.coverage);
    }
    return web::Give(diagram::SampleSvg(diagram::DrawingConditions(c), diagram::SampleOf(x, y, o), reason, draw));
}

namespace {
void PutFrame(const diagram::FrameGeometry& f, double* out) {
    const double values[7] = {f.left, f.top, f.scale, f.x0, f.y1, f.x1, f.y0};
    for (int i = 0; i < 7; ++i) out[i] = values[i];
}
}  // namespace

// Where the frame lies in every diagram of the whole, in viewBox units: left, top, scale, the frame's
// x0, y1, x1 and y0.
EMSCRIPTEN_KEEPALIVE void cf_frame(double* out) { PutFrame(diagram::Frame(), out); }

// The same for the diagram these options draw (cf_sample_svg's options and region): zoomed, or the whole.
EMSCRIPTEN_KEEPALIVE void cf_frame_of(const double* options, const char* region, double* out) {
    diagram::DrawOptions draw;
    DrawOptionsWith(options, region, draw);  // an unknown region: the frame of the whole
    PutFrame(diagram::FrameOf(draw), out);
}

// The text of the last call: a reason, a warning, an error or a diagram.
EMSCRIPTEN_KEEPALIVE const char* cf_text() { return web::Held(); }

// A number as the host prints it for reading (nine decimals).
EMSCRIPTEN_KEEPALIVE const char* cf_rounded(double v) { return web::Give(client::Rounded(v)); }

// The white table's names, comma-separated, in its order.
EMSCRIPTEN_KEEPALIVE const char* cf_white_names() {
    std::string names;
    for (const colour::WhitePoint* w = colour::WhitePointsBegin(); w != colour::WhitePointsEnd(); ++w) {
        if (w->observer != kDefaultObserver.index) continue;
        if (!names.empty()) names += ',';
        names += w->name;
    }
    return web::Give(names);
}

// The observers, "degrees:label" joined by commas, in the table's order: the page's choices.
EMSCRIPTEN_KEEPALIVE const char* cf_observers() {
    std::string list;
    for (const Observer& o : kObservers) list += (list.empty() ? "" : ",") + std::to_string(o.degrees) + ":" + o.label;
    return web::Give(list);
}

// The reasons' and warnings' stable names, "code:name" joined by commas (warnings by bit).
EMSCRIPTEN_KEEPALIVE const char* cf_names() {
    std::string s;
    for (const client::ReasonEntry& r : client::kReasons)
        s += "r" + std::to_string(static_cast<int>(r.code)) + ":" + r.name + ",";
    for (const client::WarningEntry& w : client::kWarnings) s += "w" + std::to_string(w.bit) + ":" + w.name + ",";
    return web::Give(s);
}

}  // extern "C"
