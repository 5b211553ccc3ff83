// The host's one-shot commands: info, absolute, invert and difference, as text or as one JSON object.
#pragma once

#include <string>

#include "calculation.h"
#include "explain.h"

namespace calcframe_host {

// Each prints its result on standard output, a failure's reason or a warning on standard error, and
// returns an exit status from exit_codes.h.
int Info(const PluginExports& plugin, const std::string& path, bool json);
int Absolute(const PluginExports& plugin, const ResultExplainer& explainer, const Conditions& conditions, double x,
             double y, bool json, const std::string& svgPath, const std::string& pngPath);
int Invert(const PluginExports& plugin, int observerDegrees, double wavelength, double purity, bool json);
int Difference(const PluginExports& plugin, const ResultExplainer& explainer, const Conditions& conditions,
               const double (&xy)[4], bool json);

}  // namespace calcframe_host
