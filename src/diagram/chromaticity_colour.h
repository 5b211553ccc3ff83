// The approximate colour of a chromaticity on an sRGB screen, for painting the diagram.
#pragma once

#include <string>

namespace calcframe::diagram {

struct Rgb {
    unsigned char r, g, b;
};

// (x, y) at full brightness: linear sRGB (IEC 61966-2-1 matrix, D65), colours outside the gamut moved
// toward the white of equal luminance until they fit, then scaled so the largest component is 1.
Rgb ChromaticityColour(double x, double y);

// The rectangle [x0, x1] x [y0, y1] painted so, `width` x `height` pixels, as a PNG data URI.
std::string SpectralFillUri(double x0, double x1, double y0, double y1, int width, int height);

}  // namespace calcframe::diagram
