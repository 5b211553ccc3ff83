// The host's results handed to the shared diagram library, and the diagram's files written.
#pragma once

#include <string>

#include "client/conditions.h"
#include "diagram/diagram.h"

namespace calcframe::host {

// Where a diagram goes and how it is drawn: --svg, --png, --pdf and the drawing options.
struct DiagramFiles {
    std::string svg, png, pdf;  // "" when not asked for; "-" standard output
    double dpi = 192.0;         // the PNG's pixels per inch of the SVG's size (96 px an inch): 2x by default
    diagram::DrawOptions draw;
    std::string fillText;       // --fill as written
    std::string legendText;     // --legend as written
    bool noLegend = false;      // --no-legend
    [[nodiscard]] bool Any() const { return !svg.empty() || !png.empty() || !pdf.empty(); }
};

// One sample's construction; a failed call's caption gives `reason`, a success's warning too.
std::string DiagramSvg(const client::Conditions& conditions, double x, double y, const client::AbsoluteOutcome& outcome,
                       const std::string& reason, const diagram::DrawOptions& draw = {});

// Whether the diagram's files can be written as asked, checked before anything is written: "-" only when
// standard output carries nothing else, --png and --pdf only where this build renders them, no two
// naming one file, the drawing options in range. Says why not.
bool DiagramTargetsUsable(DiagramFiles& files, bool stdoutTaken, std::string& error);

// Writes the diagram as SVG, renders it to PNG and PDF (each as asked), each file whole or not at all.
bool WriteDiagramFiles(const std::string& svg, const DiagramFiles& files, std::string& error);

}  // namespace calcframe::host
