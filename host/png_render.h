// An SVG rendered to PNG or PDF by librsvg and cairo, for a picture to paste into a report.
#pragma once

#include <string>

namespace calcframe::host {

// At `dpi` pixels per inch of the SVG's size (96 px an inch), marked sRGB and with that resolution.
// False when this build has no librsvg, or the rendering failed; `error` says which.
bool RenderPng(const std::string& svg, double dpi, std::string& png, std::string& error);

// A vector PDF page of the SVG's size.
bool RenderPdf(const std::string& svg, std::string& pdf, std::string& error);

// "" when this build renders PNGs (PDFs); else why not, for a refusal before anything is written.
std::string PngUnavailable();
std::string PdfUnavailable();

}  // namespace calcframe::host
