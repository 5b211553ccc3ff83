// The host's results handed to the shared diagram library, and the diagram's files written.
#pragma once

#include <string>

#include "client/conditions.h"
#include "diagram/diagram.h"
#include "output_file.h"

namespace calcframe::host {

// Where a diagram goes and how it is drawn: --svg, --png, --pdf and the drawing options.
struct DiagramFiles {
    std::string svg, png, pdf;  // "" when not asked for; "-" standard output
    double dpi = 192.0;  // the PNG's pixels per inch of the SVG's size (96 px an inch): 2x by default
    diagram::DrawOptions draw;
    std::string fillText;  // --fill as written
    std::string legendText;  // --legend as written
    bool noLegend = false;  // --no-legend
    std::string zoomText;  // --zoom as written: "region" or nothing
    [[nodiscard]] bool Any() const { return !svg.empty() || !png.empty() || !pdf.empty(); }
};

// One sample's construction; a failed call's caption gives `reason`, a success's warning too.
std::string DiagramSvg(const client::Conditions& conditions, double x, double y, const client::AbsoluteOutcome& outcome,
                       const std::string& reason, const diagram::DrawOptions& draw = {});

// Whether the diagram's files can be written as asked, checked before anything is written: "-" only when
// standard output carries nothing else, --png and --pdf only where this build renders them, no two
// naming one file, the drawing options in range. Says why not.
bool DiagramTargetsUsable(DiagramFiles& files, bool stdoutTaken, std::string& error);

// A run's diagram files: opened before the run (an unwritable one fails before any work), written after
// it, and put in place together with the run's other outputs, so that a run leaves all of them or none.
class DiagramOutputs {
public:
    bool Open(const DiagramFiles& files, std::string& error);
    // Renders the diagram as asked and writes and finishes every file, none in place yet.
    bool Write(const std::string& svg, std::string& error);
    bool Publish(std::string& error);

private:
    const DiagramFiles* files_ = nullptr;
    OutputFile svg_, png_, pdf_;
};

// Writes the diagram as SVG, renders it to PNG and PDF (each as asked), all files or none.
bool WriteDiagramFiles(const std::string& svg, const DiagramFiles& files, std::string& error);

}  // namespace calcframe::host
