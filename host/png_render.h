// An SVG rendered to PNG by librsvg and cairo, for a picture to paste into a report.
#pragma once

#include <string>

namespace calcframe::host {

// False when this build has no librsvg, or the rendering failed; `error` says which.
bool RenderPng(const std::string& svg, std::string& png, std::string& error);

// "" when this build renders PNGs; else why not, for a refusal before anything is written.
std::string PngUnavailable();

}  // namespace calcframe::host
