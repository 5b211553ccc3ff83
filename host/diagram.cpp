/*
 * Checks the diagram options and writes one SVG drawing as SVG, PNG and PDF files.
 * DiagramTargetsUsable turns the option texts into files.draw and refuses bad targets before any
 * drawing. DiagramOutputs then goes through Open, Write and Publish in that order, and
 * WriteDiagramFiles runs the three for a finished drawing. An empty path means that format was not
 * asked for.
 */
#include "diagram.h"

#include <cerrno>
#include <tuple>

#include "output_file.h"
#include "png_render.h"

namespace calcframe::host {

std::string DiagramSvg(const client::Conditions& conditions, double x, double y, const client::AbsoluteOutcome& outcome,
                       const std::string& reason, const diagram::DrawOptions& draw) {
    return diagram::SampleSvg(diagram::DrawingConditions(conditions), diagram::SampleOf(x, y, outcome), reason, draw);
}

// error has to come in empty: the later tests read it as "no fault so far", and leftover text
// would make good options fail.
bool DiagramTargetsUsable(DiagramFiles& files, bool stdoutTaken, std::string& error) {
    const std::pair<const char*, const std::string*> targets[3] = {
        {"--svg", &files.svg}, {"--png", &files.png}, {"--pdf", &files.pdf}};
    int toStdout = 0;
    for (int i = 0; i < 3; ++i) {
        const auto& [option, path] = targets[i];
        // toStdout is counted only while standard output is free, so one "-" passes and a second
        // is refused.
        if (*path == "-" && (stdoutTaken || ++toStdout > 1)) {
            error = std::string(option) +
                    (stdoutTaken ? " - would mix the diagram into the results on standard output"
                                 : " - would mix two diagrams on standard output") +
                    ": name a file (nothing was written)";
            return false;
        }
        // Compares with the earlier targets only, so each pair is tested once. "-" is left out, as
        // the count above deals with it.
        for (int j = 0; j < i; ++j) {
            if (!path->empty() && *path != "-" && !targets[j].second->empty() &&
                SameOutput(*path, *targets[j].second)) {
                error = std::string(targets[j].first) + " and " + option + " name the same file " + *path +
                        " (nothing was written)";
                return false;
            }
        }
    }
    using Fill = diagram::DrawOptions::Fill;
    // An empty text leaves the setting in files.draw as it was. The tests that follow write error
    // only while it is empty, so the first fault is the one reported.
    if (files.fillText == "colours" || files.fillText == "colors") files.draw.fill = Fill::Colours;
    else if (files.fillText == "grey" || files.fillText == "gray") files.draw.fill = Fill::Grey;
    else if (files.fillText == "none") files.draw.fill = Fill::None;
    else if (!files.fillText.empty()) error = "--fill is colours, grey or none, not " + files.fillText;
    using Legend = diagram::DrawOptions::Legend;
    if (files.legendText == "right") files.draw.legend = Legend::Right;
    else if (files.legendText == "below") files.draw.legend = Legend::Below;
    else if (files.legendText == "none") files.draw.legend = Legend::None;
    else if (!files.legendText.empty() && error.empty())
        error = "--legend is right, below or none, not " + files.legendText;
    // Comes after --legend is read, so it overrides whatever that chose.
    if (files.noLegend) files.draw.legend = Legend::None;
    if (files.zoomText == "region" || files.zoomText == "regions") files.draw.zoomToRegions = true;
    else if (!files.zoomText.empty() && error.empty()) error = "--zoom takes region, not " + files.zoomText;
    // The regions have to be in files.draw before this call.
    if (files.draw.zoomToRegions && files.draw.regions.empty() && error.empty())
        error = "--zoom region frames the regions drawn: give --region or --classify";
    if (error.empty()) error = diagram::DrawOptionsFault(files.draw);
    // Written as a negated range so that a NaN is refused too.
    if (error.empty() && !(files.dpi >= 24 && files.dpi <= 1200)) error = "--dpi takes 24 to 1200";
    // Checked before any work: the diagram's height is at most 1.5 times its width, whatever it shows.
    const double width = files.draw.width > 0 ? files.draw.width : 806.0;
    // With neither size given this checks 806 by 1209; a width of 1000 alone gives a height of
    // 1500.
    const double height = files.draw.height > 0 ? files.draw.height : 1.5 * width;
    if (error.empty() && !files.png.empty()) error = diagram::PngSizeFault(width, height, files.dpi);
    if (!error.empty()) return false;
    // Asked only for the formats wanted, and only once the options themselves have passed.
    if (!files.png.empty()) error = PngUnavailable();
    if (error.empty() && !files.pdf.empty()) error = PdfUnavailable();
    return error.empty();
}

bool DiagramOutputs::Open(const DiagramFiles& files, std::string& error) {
    // Keeps the address, not a copy, so files has to outlive the call to Write.
    files_ = &files;
    return (files.svg.empty() || svg_.Open(files.svg, error)) && (files.png.empty() || png_.Open(files.png, error)) &&
           (files.pdf.empty() || pdf_.Open(files.pdf, error));
}

bool DiagramOutputs::Write(const std::string& svg, std::string& error) {
    std::string png, pdf;
    // Both conversions are made before the first byte is written, so a failed one leaves all the
    // outputs unwritten.
    if (!files_->png.empty() && !RenderPng(svg, files_->dpi, png, error)) return false;
    if (!files_->pdf.empty() && !RenderPdf(svg, pdf, error)) return false;
    // The tuples hold references, so the loop works on the member files and not on copies.
    for (const auto& [path, file, bytes] :
         {std::tuple<const std::string&, OutputFile&, const std::string&>{files_->svg, svg_, svg},
          {files_->png, png_, png},
          {files_->pdf, pdf_, pdf}}) {
        if (path.empty()) continue;
        if (!WriteAll(file.Stream(), bytes)) {
            error = "cannot write " + path + ": " + platform::ErrorText(errno);
            return false;
        }
        if (!file.Finish(error)) return false;
    }
    return true;
}

bool DiagramOutputs::Publish(std::string& error) {
    // Called for all three, also those Open passed over for an empty path, so OutputFile::Publish
    // has to accept a file that was never opened.
    return svg_.Publish(error) && png_.Publish(error) && pdf_.Publish(error);
}

bool WriteDiagramFiles(const std::string& svg, const DiagramFiles& files, std::string& error) {
    DiagramOutputs outputs;
    // Opening first means a path that cannot be opened is reported before any rendering is done.
    return outputs.Open(files, error) && outputs.Write(svg, error) && outputs.Publish(error);
}

}  // namespace calcframe::host
