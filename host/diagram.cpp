#include "diagram.h"

#include <cerrno>

#include "output_file.h"
#include "png_render.h"

namespace calcframe::host {

std::string DiagramSvg(const client::Conditions& conditions, double x, double y, const client::AbsoluteOutcome& outcome,
                       const std::string& reason) {
    return diagram::SampleSvg(diagram::DrawingConditions(conditions), diagram::SampleOf(x, y, outcome), reason);
}

bool DiagramTargetsUsable(const std::string& svgPath, const std::string& pngPath, bool stdoutTaken,
                          std::string& error) {
    for (const auto& [option, path] : {std::pair<const char*, const std::string&>{"--svg", svgPath}, {"--png", pngPath}}) {
        if (path == "-" && stdoutTaken) {
            error = std::string(option) + " - would mix the diagram into the results on standard output: name a file "
                    "(nothing was written)";
            return false;
        }
    }
    if (!pngPath.empty()) error = PngUnavailable();
    return error.empty();
}

bool WriteDiagramFiles(const std::string& svg, const std::string& svgPath, const std::string& pngPath,
                       std::string& error) {
    std::string png;
    if (!pngPath.empty() && !RenderPng(svg, png, error)) return false;
    for (const auto& [path, bytes] : {std::pair<const std::string&, const std::string&>{svgPath, svg}, {pngPath, png}}) {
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
