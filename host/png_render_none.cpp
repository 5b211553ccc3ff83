#include "png_render.h"

namespace calcframe::host {

// Built without librsvg (the Windows program, or a Linux build without librsvg2-dev): the option is
// there, and says what it needs.
std::string PngUnavailable() {
    return "this calcframe-host has no PNG renderer (it is built without librsvg), so --png is not available; "
           "write the diagram with --svg and convert it (nothing was written)";
}

std::string PdfUnavailable() {
    return "this calcframe-host has no PDF renderer (it is built without librsvg and cairo), so --pdf is not "
           "available; write the diagram with --svg and convert it (nothing was written)";
}

bool RenderPng(const std::string&, double, std::string&, std::string& error) {
    error = PngUnavailable();
    return false;
}

bool RenderPdf(const std::string&, std::string&, std::string& error) {
    error = PdfUnavailable();
    return false;
}

}  // namespace calcframe::host
