// RGBA pixels as a PNG file: small images embedded in an SVG.
#pragma once

#include <string>
#include <vector>

namespace calcframe::diagram {

// `rgba` holds width * height * 4 bytes, rows top to bottom.
std::string EncodePng(int width, int height, const std::vector<unsigned char>& rgba);

std::string Base64(const std::string& bytes);

}  // namespace calcframe::diagram
