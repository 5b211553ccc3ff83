// The observer and white point a front end calculates under, as the plug-in takes them, and the call
// that asks the plug-in for one sample's result under them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "calcframe/calcframe.h"
#include "client/plugin_loader.h"
#include "locus/chromaticity.h"
#include "locus/observers.h"

namespace calcframe::client {

struct Conditions {
    const Observer* observer = &kDefaultObserver;
    std::int32_t whiteSelect = 0;  // 0: the plug-in's equal-energy white
    XyzTriple white = {100.0, 100.0, 100.0};  // what the plug-in is given
    XyzTriple givenWhite = {100.0, 100.0, 100.0};  // what the user wrote, as it is echoed
    std::string whiteName = "E";
};

// The white's chromaticity as the plug-in computes it from the conditions (the ratios even where the
// plug-in finds no chromaticity).
Xy WhiteChromaticity(const Conditions& conditions);

// The white's name and chromaticity, for a person: "D65 (0.312727, 0.329023)".
std::string WhiteLabel(const Conditions& conditions);

struct AbsoluteOutcome {
    int status;
    DominantResult result;
};

// A sample this near its white has no direction the doubles resolve: within kNearWhiteUlps units in the
// last place of the white's x and of its y (Chebyshev), its wavelength would flip with any rounding
// (between -561.6 and 446.9 nm for a change of 2e-16). Every front end treats it as at the white.
constexpr int kNearWhiteUlps = 16;
bool NearWhite(const Xy& white, double x, double y);

// CalcFrame_Absolute under the conditions; a sample NearWhite gets the plug-in's at-the-white outcome
// (status 0, kInvalid, 0.0, 1.0) without a call.
AbsoluteOutcome CallAbsolute(const PluginExports& plugin, const Conditions& conditions, double x, double y);

// CallAbsolute for a stream of samples on one thread (a batch's rows): once kSamplesWorthAWhite in a
// row have come under the same observer and white, through the plug-in's prepared white while they
// last, when it has one. The same outcome either way. A caller that knows its next `ahead` samples
// share their conditions (an array under one white) has the white prepared at the first of them.
class AbsoluteCaller {
public:
    explicit AbsoluteCaller(const PluginExports& plugin, std::size_t ahead = 0) : plugin_(plugin), ahead_(ahead) {}
    AbsoluteOutcome operator()(const Conditions& conditions, double x, double y);
    [[nodiscard]] const PluginExports& Plugin() const { return plugin_; }

private:
    const PluginExports& plugin_;
    const Observer* observer_ = nullptr;  // the run's conditions
    std::int32_t whiteSelect_ = 0;
    XyzTriple white_ = {};
    Xy whiteXy_ = {};  // its chromaticity, for NearWhite
    std::size_t run_ = 0;  // samples in a row under them
    std::size_t ahead_ = 0;  // samples the caller said would come under the first conditions
    std::unique_ptr<PreparedCalls> prepared_;
};

}  // namespace calcframe::client
