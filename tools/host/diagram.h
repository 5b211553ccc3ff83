// The host's results handed to the shared diagram library.
#pragma once

#include <string>

#include "calculation.h"
#include "diagram/diagram.h"

namespace calcframe_host {
namespace diagram = calcframe::diagram;

diagram::Conditions DiagramConditions(const Conditions& conditions);
diagram::SampleResult DiagramSample(double x, double y, const AbsoluteOutcome& outcome);

// One sample's construction; a failed call's caption gives `reason`, a success's warning too.
std::string DiagramSvg(const Conditions& conditions, double x, double y, const AbsoluteOutcome& outcome,
                       const std::string& reason);

// Writes the diagram to `svgPath` and renders it to `pngPath` (either may be ""), each file whole or not at all.
bool WriteDiagramFiles(const std::string& svg, const std::string& svgPath, const std::string& pngPath,
                       std::string& error);

}  // namespace calcframe_host
