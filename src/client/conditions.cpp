/*
 * Answers one sample at a time under given conditions, and renders their white as a label. Samples
 * that coincide with the white are settled by NearWhite before either path reaches the plug-in.
 * AbsoluteCaller keeps state between calls: it counts samples under unchanged conditions and goes
 * from the plain call to a prepared white once the count, or the announced one, is high enough.
 */
#include "client/conditions.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "client/numbers.h"

namespace calcframe::client {

std::string WhiteLabel(const Conditions& conditions) {
    const Xy w = WhiteChromaticity(conditions);
    if (!std::isfinite(w.x) || !std::isfinite(w.y)) return conditions.whiteName + " (no chromaticity)";
    return conditions.whiteName + " (" + FixedDigits(w.x, 6) + ", " + FixedDigits(w.y, 6) + ")";
}

Xy WhiteChromaticity(const Conditions& conditions) {
    // Selector 0 ignores conditions.white, whatever triple is stored there.
    if (conditions.whiteSelect == 0) return {1.0 / 3.0, 1.0 / 3.0};
    Xy xy{};
    ChromaticityOf(conditions.white, xy);
    return xy;
}

bool NearWhite(const Xy& white, double x, double y) {
    const auto near = [](double w, double v) {
        const double apart = std::fabs(v - w), size = std::fabs(w);
        // A unit in the last place is at most DBL_EPSILON times the number (for normal numbers): most
        // samples are decided without computing one. False for NaN and for a white without one.
        if (size >= DBL_MIN && !(apart <= kNearWhiteUlps * DBL_EPSILON * size)) return false;
        // The exact limit, for what the coarse test lets through: at 0.3127 that test allows about
        // 1.1e-15, but the unit is 2^-54, so 16 of them are about 8.9e-16.
        const double ulp = std::nextafter(size, INFINITY) - size;
        return apart <= kNearWhiteUlps * ulp;
    };
    return near(white.x, x) && near(white.y, y);
}

AbsoluteOutcome CallAbsolute(const PluginExports& plugin, const Conditions& conditions, double x, double y) {
    if (NearWhite(WhiteChromaticity(conditions), x, y)) return {0, {kInvalid, 0.0, 1.0}};
    const YxyTriple sample = {100.0, x, y};
    const ColorData data = {kColorDataYxy, &sample};
    // Starts as kInvalid, so a field the plug-in leaves unwritten does not pass for a result.
    AbsoluteOutcome outcome = {0, {kInvalid, kInvalid, kInvalid}};
    outcome.status = plugin.absolute(conditions.observer->abiCode, conditions.whiteSelect, &data, nullptr,
                                     &conditions.white, &outcome.result);
    return outcome;
}

namespace {

// Bit for bit: NaN and -0.0 as themselves.
bool SameBits(double a, double b) {
    std::uint64_t p = 0, q = 0;
    std::memcpy(&p, &a, sizeof p);
    std::memcpy(&q, &b, sizeof q);
    return p == q;
}

}  // namespace

AbsoluteOutcome AbsoluteCaller::operator()(const Conditions& conditions, double x, double y) {
    // With == a NaN component would differ from itself and restart the run on every sample.
    const bool same = conditions.observer == observer_ && conditions.whiteSelect == whiteSelect_ &&
                      SameBits(conditions.white.X, white_.X) && SameBits(conditions.white.Y, white_.Y) &&
                      SameBits(conditions.white.Z, white_.Z);
    if (!same) {
        // observer_ is null only before the first sample, so ahead_ survives the first conditions
        // and is dropped at the next change.
        if (observer_ != nullptr) ahead_ = 0;  // the conditions the caller announced have ended
        observer_ = conditions.observer;
        whiteSelect_ = conditions.whiteSelect;
        white_ = conditions.white;
        whiteXy_ = WhiteChromaticity(conditions);
        run_ = 0;
        prepared_.reset();
    }
    // Counted before the test, so the sample that reaches the threshold already uses the prepared
    // white.
    ++run_;
    const bool worth = run_ >= kSamplesWorthAWhite || ahead_ >= kSamplesWorthAWhite;
    if (prepared_ == nullptr && worth && plugin_.prepareWhite != nullptr) {
        prepared_ = plugin_.prepareWhite(*observer_, whiteSelect_, white_);
    }
    // Also the way on when the plug-in has no prepareWhite or it returned null.
    if (prepared_ == nullptr) return CallAbsolute(plugin_, conditions, x, y);
    if (NearWhite(whiteXy_, x, y)) return {0, {kInvalid, 0.0, 1.0}};  // as CallAbsolute
    AbsoluteOutcome outcome = {0, {kInvalid, kInvalid, kInvalid}};
    outcome.status = prepared_->Absolute(x, y, outcome.result);
    return outcome;
}

}  // namespace calcframe::client
