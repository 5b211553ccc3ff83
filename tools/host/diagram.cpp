/*
 * Draws one calculation as an SVG document held in a string. The plug-in's inversion is called
 * wavelength by wavelength to trace the spectral locus, and the outcome's purity and sign give the
 * construction drawn over it. Points stay in chromaticity units until a Frame, sized to hold the
 * white, the sample and the ray's end, turns them into user units. Elements are appended in
 * painting order, so the sample's dot and the labels come after the locus and the ray.
 */
#include "diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "numbers.h"

namespace calcframe_host {
namespace {

// Maps chromaticity to SVG user units: the plot is 600 units per chromaticity unit, y up.
class Frame {
public:
    // Only the left and top edges are kept, since the others matter just for the size: -0.05 to
    // 0.8 gives 0.85 * 600 + 100 = 610 units of width.
    Frame(double xMin, double xMax, double yMin, double yMax) : xMin_(xMin), yMax_(yMax) {
        width_ = (xMax - xMin) * kScale + 2 * kMargin;
        height_ = (yMax - yMin) * kScale + 2 * kMargin;
    }
    double X(double x) const { return kMargin + (x - xMin_) * kScale; }
    // SVG's y grows downwards, so yMax lands on the top margin: with yMax 0.9, y = 0 is drawn at
    // 50 + 540 = 590.
    double Y(double y) const { return kMargin + (yMax_ - y) * kScale; }
    double Width() const { return width_; }
    double Height() const { return height_; }

private:
    static constexpr double kScale = 600.0;
    static constexpr double kMargin = 50.0;
    double xMin_, yMax_, width_, height_;
};

std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Takes chromaticities and converts them itself, unlike Text, whose position is already in user
// units so that callers can add small offsets.
std::string Line(const Frame& f, Xy a, Xy b, const char* style) {
    return "<line x1=\"" + Num(f.X(a.x)) + "\" y1=\"" + Num(f.Y(a.y)) + "\" x2=\"" + Num(f.X(b.x)) + "\" y2=\"" +
           Num(f.Y(b.y)) + "\" " + style + "/>\n";
}

std::string Text(double x, double y, const std::string& text, const char* style) {
    return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" " + style + ">" + text + "</text>\n";
}

}  // namespace

std::string DiagramSvg(const PluginExports& plugin, const Conditions& conditions, double x, double y,
                       const AbsoluteOutcome& outcome, const std::string& reason) {
    const std::int32_t observer = ObserverCode(conditions.observerDegrees);
    // The loop includes this wavelength, giving 342 calls for the 10 degree observer and 340 for
    // the 2 degree one.
    const int lastNm = conditions.observerDegrees == 10 ? 701 : 699;
    std::vector<Xy> locus;
    for (int nm = 360; nm <= lastNm; ++nm) {
        // Purity 100 % asks for the point on the locus itself.
        const double input[2] = {static_cast<double>(nm), 100.0};
        double point[2];
        if (plugin.invert(observer, 0, input, point) == kStatusSuccess) locus.push_back({point[0], point[1]});
    }
    const Xy white = WhiteChromaticity(conditions);
    const Xy sample = {x, y};
    const bool ok = outcome.status == kStatusSuccess;
    // Where the ray from the white through the sample meets the locus or the purple line.
    Xy end = sample;
    // Purity is the sample's share of the way from white to boundary, so 50 % gives a stretch of 2
    // and an end twice as far out as the sample. Zero purity would divide by zero; the end then
    // stays at the sample.
    if (ok && outcome.result.purity != 0.0) {
        const double stretch = 100.0 / outcome.result.purity;
        end = {white.x + (sample.x - white.x) * stretch, white.y + (sample.y - white.y) * stretch};
    }
    Xy spectral = end;  // the locus point of a complementary wavelength, on the far side of the white
    if (ok && outcome.result.sign < 0) {
        // A complementary wavelength is negative; negated, -520 asks for the real locus point at
        // 520 nm. If the call fails, the dashed line falls on the ray.
        const double input[2] = {-outcome.result.wavelength, 100.0};
        double point[2];
        if (plugin.invert(observer, 0, input, point) == kStatusSuccess) spectral = {point[0], point[1]};
    }

    double xMin = -0.05, xMax = 0.8, yMin = -0.05, yMax = 0.9;
    for (const Xy& p : {white, sample, end}) {
        // The range only grows, and a NaN or infinite point is left out because it would ruin the
        // picture's size. A sample at x = 1.2 moves xMax to 1.25 and the width to 880.
        if (std::isfinite(p.x) && std::isfinite(p.y)) {
            xMin = std::min(xMin, p.x - 0.05);
            xMax = std::max(xMax, p.x + 0.05);
            yMin = std::min(yMin, p.y - 0.05);
            yMax = std::max(yMax, p.y + 0.05);
        }
    }
    const Frame f(xMin, xMax, yMin, yMax);

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(f.Width()) + "\" height=\"" +
                      Num(f.Height()) + "\" viewBox=\"0 0 " + Num(f.Width()) + " " + Num(f.Height()) +
                      "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    // Axes with a tick every 0.1.
    svg += Line(f, {xMin, 0}, {xMax, 0}, "stroke=\"#999\"");
    svg += Line(f, {0, yMin}, {0, yMax}, "stroke=\"#999\"");
    for (int i = 1; i * 0.1 <= xMax; ++i) {
        svg += Line(f, {i * 0.1, 0}, {i * 0.1, -0.01}, "stroke=\"#999\"");
        // Cutting "0.10" to three characters leaves "0.1"; the tick itself is 0.01 * 600 = 6 units
        // long.
        svg += Text(f.X(i * 0.1), f.Y(0) + 24, Num(i * 0.1).substr(0, 3), "text-anchor=\"middle\" fill=\"#666\"");
    }
    for (int i = 1; i * 0.1 <= yMax; ++i) {
        svg += Line(f, {0, i * 0.1}, {-0.01, i * 0.1}, "stroke=\"#999\"");
        svg += Text(f.X(0) - 10, f.Y(i * 0.1) + 4, Num(i * 0.1).substr(0, 3), "text-anchor=\"end\" fill=\"#666\"");
    }
    svg += Text(f.X(xMax) - 4, f.Y(0) - 6, "x", "text-anchor=\"end\" font-style=\"italic\"");
    svg += Text(f.X(0) + 6, f.Y(yMax) + 12, "y", "font-style=\"italic\"");

    // The spectral locus, its wavelength ticks, and the purple line.
    std::string path;
    for (const Xy& p : locus) path += (path.empty() ? "M" : " L") + Num(f.X(p.x)) + "," + Num(f.Y(p.y));
    svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"black\" stroke-width=\"1.5\"/>\n";
    // front() and back() need a non-empty locus, which is missing when every inversion failed.
    if (!locus.empty()) svg += Line(f, locus.front(), locus.back(), "stroke=\"#a0a\" stroke-width=\"1.5\"");
    for (int nm : {380, 460, 470, 480, 490, 500, 510, 520, 530, 540, 550, 560, 570, 580, 590, 600, 620, 650, 700}) {
        const size_t i = static_cast<size_t>(nm - 360);
        // The tangent needs a neighbour on both sides, so end points get no tick: 700 nm is index
        // 340, inside the 10 degree locus of 342 points but past the 2 degree one of 340.
        if (i + 1 >= locus.size() || i == 0) continue;
        // Outward normal of the locus at this point (the locus runs clockwise around the white).
        const double tx = locus[i + 1].x - locus[i - 1].x, ty = locus[i + 1].y - locus[i - 1].y;
        const double len = std::hypot(tx, ty);
        // Coinciding neighbours give no direction, and dividing by their distance would yield NaN.
        if (len == 0) continue;
        // The tangent turned a quarter anticlockwise: where the locus runs right, (1, 0) becomes
        // (0, 1), upwards and away from the white.
        const Xy n = {-ty / len, tx / len};
        const Xy p = locus[i];
        svg += Line(f, p, {p.x + 0.012 * n.x, p.y + 0.012 * n.y}, "stroke=\"black\"");
        svg += Text(f.X(p.x + 0.03 * n.x), f.Y(p.y + 0.03 * n.y) + 4, std::to_string(nm),
                    "text-anchor=\"middle\" font-size=\"10\"");
    }

    // The construction.
    if (ok) {
        svg += Line(f, white, end, "stroke=\"#d33\" stroke-width=\"1.5\"");
        if (outcome.result.sign < 0) svg += Line(f, white, spectral, "stroke=\"#d33\" stroke-dasharray=\"5,4\"");
        svg += "<circle cx=\"" + Num(f.X(end.x)) + "\" cy=\"" + Num(f.Y(end.y)) + "\" r=\"3\" fill=\"#d33\"/>\n";
    }
    svg += "<circle cx=\"" + Num(f.X(white.x)) + "\" cy=\"" + Num(f.Y(white.y)) +
           "\" r=\"4\" fill=\"white\" stroke=\"black\"/>\n";
    svg += Text(f.X(white.x) + 8, f.Y(white.y) + 16, "white " + conditions.whiteName, "");
    // Labels either side of the ray, so that they keep clear of it and of each other.
    const double rayLength = std::hypot(end.x - white.x, end.y - white.y);
    // Unit vector at right angles to the ray. A ray to the right gives (0, 1), so the sample's
    // label goes above it and the wavelength's below. Without a ray, a fixed direction avoids a
    // division by zero.
    const Xy side = rayLength > 0 ? Xy{-(end.y - white.y) / rayLength, (end.x - white.x) / rayLength} : Xy{0.0, -1.0};
    auto label = [&](Xy at, double offset, const std::string& text, const char* style) {
        const Xy p = {at.x + offset * side.x, at.y + offset * side.y};
        // The anchor makes the text run away from the ray instead of back across it.
        const bool right = offset * side.x >= 0;
        return Text(f.X(p.x), f.Y(p.y) + 4, text,
                    (std::string(right ? "text-anchor=\"start\" " : "text-anchor=\"end\" ") + style).c_str());
    };
    svg += "<circle cx=\"" + Num(f.X(sample.x)) + "\" cy=\"" + Num(f.Y(sample.y)) + "\" r=\"4\" fill=\"#36c\"/>\n";
    svg += label(sample, 0.02, "sample (" + Shortest(x) + ", " + Shortest(y) + ")", "fill=\"#36c\"");
    if (ok) svg += label(end, -0.02, Num(outcome.result.wavelength) + " nm", "fill=\"#d33\" font-weight=\"bold\"");

    std::string caption;
    if (ok) {
        caption = std::string(outcome.result.sign < 0 ? "complementary wavelength " : "dominant wavelength ") +
                  Num(outcome.result.wavelength) + " nm, excitation purity " + Num(outcome.result.purity) + " %";
    } else {
        caption = "no result: " + reason;
    }
    // Both caption lines, at 22 and 40, fit in the 50-unit margin above the plot.
    svg += Text(f.X(xMin) + 10, 22, caption, "font-size=\"14\" font-weight=\"bold\"");
    svg += Text(f.X(xMin) + 10, 40,
                "CIE " + std::string(conditions.observerDegrees == 10 ? "1964 10" : "1931 2") +
                    "\xC2\xB0 observer, white " + conditions.whiteName,
                "font-size=\"12\"");
    svg += "</svg>\n";
    return svg;
}

}  // namespace calcframe_host
