// A chromaticity diagram of the dominant-wavelength construction, as SVG.
#pragma once

#include <string>

#include "calculation.h"

namespace calcframe_host {

// The observer's locus (from the plug-in's own inverse at purity 100), the purple line, the white,
// the sample and the line from the white through the sample to the locus or the purple line; a failed
// call's caption gives `reason`.
std::string DiagramSvg(const PluginExports& plugin, const Conditions& conditions, double x, double y,
                       const AbsoluteOutcome& outcome, const std::string& reason);

}  // namespace calcframe_host
