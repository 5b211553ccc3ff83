/*
 * Converts chromaticities to 8-bit sRGB, and samples that conversion over a rectangle to fill an
 * opaque RGBA buffer that leaves as a PNG data URI.
 */
#include "diagram/chromaticity_colour.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "diagram/png_encode.h"

namespace calcframe::diagram {
namespace {

unsigned char Encoded(double linear) {
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    // Clamping before rounding keeps the cast within 0 to 255.
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

Rgb ChromaticityColour(double x, double y) {
    y = std::max(y, 1e-3);  // the bottom edge of the plane: the colour of a nearby chromaticity
    const double X = x / y, Y = 1.0, Z = (1.0 - x - y) / y;
    double c[3] = {3.2406 * X - 1.5372 * Y - 0.4986 * Z, -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
                   0.0557 * X - 0.2040 * Y + 1.0570 * Z};
    const double low = std::min({c[0], c[1], c[2]});
    if (low < 0.0) {
        // This t brings the lowest component up to 0: low = -0.25 gives t = 0.25 / 1.25 = 0.2, and
        // -0.25 + 0.2 * 1.25 = 0.
        const double t = -low / (1.0 - low);  // toward (1, 1, 1), the white of luminance Y = 1
        c[0] += t * (1.0 - c[0]);
        c[1] += t * (1.0 - c[1]);
        c[2] += t * (1.0 - c[2]);
    }
    const double high = std::max({c[0], c[1], c[2], 1e-9});
    return {Encoded(c[0] / high), Encoded(c[1] / high), Encoded(c[2] / high)};
}

std::string SpectralFillUri(double x0, double x1, double y0, double y1, int width, int height) {
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    size_t at = 0;
    for (int row = 0; row < height; ++row) {
        // Rows run from y1 at the top downward, sampled at pixel centres: for 0.9 to -0.05 in 190
        // rows, row 0 is at 0.8975.
        const double y = y1 - (row + 0.5) * (y1 - y0) / height;
        for (int col = 0; col < width; ++col) {
            const Rgb c = ChromaticityColour(x0 + (col + 0.5) * (x1 - x0) / width, y);
            rgba[at++] = c.r;
            rgba[at++] = c.g;
            rgba[at++] = c.b;
            rgba[at++] = 255;
        }
    }
    return "data:image/png;base64," + Base64(EncodePng(width, height, rgba));
}

}  // namespace calcframe::diagram
