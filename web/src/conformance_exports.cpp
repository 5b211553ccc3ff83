// Conformance to signal-colour regions and the CCT for the page: the colour library's answers, as the
// host's --region, --classify and --cct give them (docs/conformance.md).
#include <emscripten/emscripten.h>

#include <cmath>
#include <string>

#include "colour/cct.h"
#include "colour/regions.h"
#include "colour/uncertainty.h"
#include "client/linked_plugin.h"
#include "exports_support.h"

using namespace calcframe;  // NOLINT(google-build-using-namespace): the exports' bodies only

extern "C" {

// The region "SET/REGION": out = [inside (1 or 0), margin in x, y, margin in u', v']; the nearest edge
// is the text. -100 (the text says why) for an unknown region.
EMSCRIPTEN_KEEPALIVE int cf_conformance(double x, double y, const char* region, double* out) {
    const colour::Region* r = colour::FindRegion(region == nullptr ? "" : region);
    if (r == nullptr) {
        web::Give("unknown region \"" + std::string(region == nullptr ? "" : region) + "\" (one of " +
                  colour::RegionIds() + ")");
        return -100;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        out[0] = 0;
        out[1] = out[2] = NAN;
        web::Give("");
        return 0;
    }
    const colour::Conformance c = colour::ConformanceOf(*r, {x, y});
    out[0] = c.inside ? 1.0 : 0.0;
    out[1] = c.marginXy;
    out[2] = c.marginUv;
    web::Give(c.nearestEdge);
    return 1;
}

// The uncertainty of the result at (x, y) from in = [u(x)^2, u(y)^2, cov(x, y), coverage], as the host's
// --u-xy gives it: out = [u(wavelength), u(purity), r, interval low, high, p_inside (NaN without a
// region)]; the text is the method and, with a region, the decision, on two lines, or the reason for
// none (0). -100 (the text says why) for unusable conditions or an unknown region.
EMSCRIPTEN_KEEPALIVE int cf_uncertainty(double x, double y, const char* observer, const char* white, const double* in,
                                        const char* region, double* out) {
    client::Conditions c;
    if (!web::ConditionsOf(observer, white, c)) return -100;
    const colour::Region* r = nullptr;
    if (region != nullptr && *region != '\0' && (r = colour::FindRegion(region)) == nullptr) {
        web::Give("unknown region \"" + std::string(region) + "\" (one of " + colour::RegionIds() + ")");
        return -100;
    }
    colour::UncertaintyOptions options;
    options.coverage = in[3];
    const colour::XyCovariance cov = {in[0], in[1], in[2]};
    const colour::Uncertainty u = colour::PropagateXy(client::LinkedPlugin(), c, {x, y}, cov, options);
    out[5] = NAN;
    std::string decision;
    if (r != nullptr && c.observer == &kDefaultObserver) {
        const colour::RegionProbability p = colour::ProbabilityInside(*r, {x, y}, cov, options.seed);
        out[5] = p.pInside;
        decision = p.decision;
    }
    if (!u.ok) {
        for (int k = 0; k < 5; ++k) out[k] = NAN;
        web::Give(u.reason);
        return 0;
    }
    const double values[5] = {u.uWavelength, u.uPurity, u.r, u.low, u.high};
    for (int k = 0; k < 5; ++k) out[k] = values[k];
    web::Give(u.method + "\n" + decision + "\n" + colour::UncertaintyNote(u, options));
    return 1;
}

// The name of the set's region that holds (x, y), "" for none; nullptr (cf_text says why) for an unknown set.
EMSCRIPTEN_KEEPALIVE const char* cf_classify(double x, double y, const char* set) {
    const colour::RegionSetDef* s = colour::FindRegionSet(set == nullptr ? "" : set);
    if (s == nullptr) {
        web::Give("unknown set of regions \"" + std::string(set == nullptr ? "" : set) +
                  "\" (ece-r48, colreg-1972 or faa-25.1397)");
        return nullptr;
    }
    const colour::Region* r = std::isfinite(x) && std::isfinite(y) ? colour::Classify(s->name, {x, y}) : nullptr;
    return web::Give(r == nullptr ? std::string() : r->name);
}

// out = [kelvin, duv]: 1 for a CCT, 0 for none (NaN, and the reason as the text).
EMSCRIPTEN_KEEPALIVE int cf_cct(double x, double y, double* out) {
    const colour::Cct c = colour::CctOf({x, y});
    out[0] = c.kelvin;
    out[1] = c.duv;
    web::Give(c.reason);
    return c.ok ? 1 : 0;
}

// The regions' ids, "SET/REGION" joined by commas, in the listed order.
EMSCRIPTEN_KEEPALIVE const char* cf_regions() { return web::Give(colour::RegionIds()); }

}  // extern "C"
