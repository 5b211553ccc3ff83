#include "diagram.h"

#include <cerrno>

#include "output_file.h"
#include "png_render.h"

namespace calcframe::host {

std::string DiagramSvg(const client::Conditions& conditions, double x, double y, const client::AbsoluteOutcome& outcome,
                       const std::string& reason, const diagram::DrawOptions& draw) {
    return diagram::SampleSvg(diagram::DrawingConditions(conditions), diagram::SampleOf(x, y, outcome), reason, draw);
}

bool DiagramTargetsUsable(DiagramFiles& files, bool stdoutTaken, std::string& error) {
    const std::pair<const char*, const std::string*> targets[3] = {{"--svg", &files.svg}, {"--png", &files.png},
                                                                   {"--pdf", &files.pdf}};
    int toStdout = 0;
    for (int i = 0; i < 3; ++i) {
        const auto& [option, path] = targets[i];
        if (*path == "-" && (stdoutTaken || ++toStdout > 1)) {
            error = std::string(option) + (stdoutTaken ? " - would mix the diagram into the results on standard output"
                                                       : " - would mix two diagrams on standard output") +
                    ": name a file (nothing was written)";
            return false;
        }
        for (int j = 0; j < i; ++j) {
            if (!path->empty() && *path != "-" && !targets[j].second->empty() && SameOutput(*path, *targets[j].second)) {
                error = std::string(targets[j].first) + " and " + option + " name the same file " + *path +
                        " (nothing was written)";
                return false;
            }
        }
    }
    using Fill = diagram::DrawOptions::Fill;
    if (files.fillText == "colours" || files.fillText == "colors") files.draw.fill = Fill::Colours;
    else if (files.fillText == "grey" || files.fillText == "gray") files.draw.fill = Fill::Grey;
    else if (files.fillText == "none") files.draw.fill = Fill::None;
    else if (!files.fillText.empty()) error = "--fill is colours, grey or none, not " + files.fillText;
    using Legend = diagram::DrawOptions::Legend;
    if (files.legendText == "right") files.draw.legend = Legend::Right;
    else if (files.legendText == "below") files.draw.legend = Legend::Below;
    else if (files.legendText == "none") files.draw.legend = Legend::None;
    else if (!files.legendText.empty() && error.empty()) error = "--legend is right, below or none, not " + files.legendText;
    if (files.noLegend) files.draw.legend = Legend::None;
    if (error.empty() && !(files.draw.fontScale >= 0.5 && files.draw.fontScale <= 2.0)) {
        error = "--font-scale takes 0.5 to 2";
    }
    if (error.empty() && !(files.draw.width >= 0 && files.draw.width <= 20000 && files.draw.height >= 0 &&
                           files.draw.height <= 20000)) {
        error = "--width and --height take 1 to 20000 px";
    }
    if (error.empty() && !(files.dpi >= 24 && files.dpi <= 1200)) error = "--dpi takes 24 to 1200";
    if (!error.empty()) return false;
    if (!files.png.empty()) error = PngUnavailable();
    if (error.empty() && !files.pdf.empty()) error = PdfUnavailable();
    return error.empty();
}

bool WriteDiagramFiles(const std::string& svg, const DiagramFiles& files, std::string& error) {
    std::string png, pdf;
    if (!files.png.empty() && !RenderPng(svg, files.dpi, png, error)) return false;
    if (!files.pdf.empty() && !RenderPdf(svg, pdf, error)) return false;
    for (const auto& [path, bytes] : {std::pair<const std::string&, const std::string&>{files.svg, svg},
                                      {files.png, png}, {files.pdf, pdf}}) {
        if (path.empty()) continue;
        OutputFile file;
        if (!file.Open(path, error)) return false;
        if (!WriteAll(file.Stream(), bytes)) {
            error = "cannot write " + path + ": " + platform::ErrorText(errno);
            return false;
        }
        if (!file.Commit(error)) return false;
    }
    return true;
}

}  // namespace calcframe::host
