// The host's results handed to the shared diagram library, and the diagram's files written.
#pragma once

#include <string>

#include "client/conditions.h"
#include "diagram/diagram.h"

namespace calcframe::host {

// One sample's construction; a failed call's caption gives `reason`, a success's warning too.
std::string DiagramSvg(const client::Conditions& conditions, double x, double y, const client::AbsoluteOutcome& outcome,
                       const std::string& reason);

// Whether --svg and --png can be written as asked, checked before anything is written: "-" only when
// standard output carries nothing else, and --png only where this build renders PNGs. Says why not.
bool DiagramTargetsUsable(const std::string& svgPath, const std::string& pngPath, bool stdoutTaken,
                          std::string& error);

// Writes the diagram to `svgPath` and renders it to `pngPath` (either may be ""), each file whole or not at all.
bool WriteDiagramFiles(const std::string& svg, const std::string& svgPath, const std::string& pngPath,
                       std::string& error);

}  // namespace calcframe::host
