/*
 * Builds an SVG as strings, one per layer, and joins them at the end. The append functions and the
 * two text methods add elements to a layer, formatting numbers with Num and passing label content
 * through Escaped. Style strings go in as they are, so callers must hand over well-formed
 * attributes. Finish writes the layers in painting order, with the labels last.
 */
#include "diagram/svg_document.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "client/numbers.h"

namespace calcframe::diagram {

std::string Num(double v, int decimals) {
    char text[400];  // room for any double in fixed notation
    std::string s(text, client::PrecisionChars(text, sizeof text, v, std::chars_format::fixed, decimals));
    // A small negative value can round to zero and keep its sign: -0.004 at two decimals gives
    // "-0.00", which becomes "0.00" here.
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
    return s;
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // The cast matters where char is signed: bytes of multi-byte UTF-8 characters
                // would be negative and get dropped. Tabs and line breaks are dropped too.
                if (static_cast<unsigned char>(c) >= 0x20) out.push_back(c);  // no control bytes in XML
        }
    }
    return out;
}

// For text only: the minus sign written here is not one that SVG number attributes accept.
std::string TextNum(double v, int decimals) {
    const std::string s = Num(v, decimals);
    return s[0] == '-' ? "\xE2\x88\x92" + s.substr(1) : s;
}

std::string Count(unsigned long long n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one before
        // the 2 and one before the 5. The test on i keeps 123 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string IdPrefix(const std::string& inputs) {
    // FNV-1a: short, stable, the same on every platform.
    const std::uint32_t h =
        std::accumulate(inputs.begin(), inputs.end(), std::uint32_t{2166136261U},
                        [](std::uint32_t a, char c) { return (a ^ static_cast<unsigned char>(c)) * 16777619U; });
    std::string out = "cf";
    // Starting at the top four bits gives eight digits, leading zeros included, so the prefix has
    // a fixed length.
    for (int shift = 28; shift >= 0; shift -= 4) out += "0123456789abcdef"[(h >> shift) & 0xFU];
    return out;
}

// Writes the text twice, the halo first so that the label paints over it. Only the label gets an
// id, and the halo is hidden from assistive technology so that the words are not read twice.
void SvgDocument::Text(const TextPlace& at, const std::string& content, double size, const std::string& style) {
    // The halo takes the label's font but not its colour.
    std::string haloStyle = style;
    const size_t colour = haloStyle.find("fill=\"");
    // Cuts from fill=" through its closing quote, since the halo sets its own fill and XML forbids
    // an attribute twice in one element. The rest, such as a font weight, stays so that both
    // copies match in shape.
    if (colour != std::string::npos) haloStyle.erase(colour, haloStyle.find('"', colour + 6) + 1 - colour);
    const std::string place = " x=\"" + Num(at.x) + "\" y=\"" + Num(at.baseline) + "\" font-size=\"" + Num(size, 1) +
                              "\" text-anchor=\"middle\"";
    text += "<text" + place + " fill=\"white\" stroke=\"white\" stroke-width=\"3\" stroke-linejoin=\"round\"" +
            (haloStyle.empty() ? "" : " " + haloStyle) + " aria-hidden=\"true\">" + Escaped(content) + "</text>\n";
    text += "<text id=\"" + Id("label-" + std::to_string(++labels_)) + "\"" + place +
            (style.empty() ? "" : " " + style) + ">" + Escaped(content) + "</text>\n";
}

// Shares the label counter with Text, so ids stay unique across both, but draws no halo.
Box SvgDocument::TextFrom(double x, double baseline, const std::string& content, double size,
                          const std::string& style) {
    const Box b = LabelPlacer::TextBox(0, 0, content, size);
    text += "<text id=\"" + Id("label-" + std::to_string(++labels_)) + "\" x=\"" + Num(x) + "\" y=\"" + Num(baseline) +
            "\" font-size=\"" + Num(size, 1) + "\"" + (style.empty() ? "" : " " + style) + ">" + Escaped(content) +
            "</text>\n";
    // Only the width of the centred box is used, moved to start at x. At size 10, two characters
    // take 16.8 units across and reach from 9.3 above the baseline to 3.7 below it.
    return {x, baseline - 0.83 * size - 1, x + (b.x1 - b.x0), baseline + 0.27 * size + 1};
}

void AppendLine(std::string& layer, Px a, Px b, const std::string& style) {
    layer += "<line x1=\"" + Num(a.x) + "\" y1=\"" + Num(a.y) + "\" x2=\"" + Num(b.x) + "\" y2=\"" + Num(b.y) + "\" " +
             style + "/>\n";
}

void AppendCircle(std::string& layer, Px c, double r, const std::string& style) {
    layer += "<circle cx=\"" + Num(c.x) + "\" cy=\"" + Num(c.y) + "\" r=\"" + Num(r, 1) + "\" " + style + "/>\n";
}

std::string SvgDocument::Finish(const std::string& title, const std::string& description) const {
    const std::string w = Num(width_, 0), h = Num(height_, 0);
    double shownW = shownWidth_, shownH = shownHeight_;
    // A size given alone sets the other by the drawing's proportions: 800 by 600 shown 400 wide
    // becomes 300 high.
    if (shownW <= 0 && shownH <= 0) shownW = width_, shownH = height_;
    else if (shownH <= 0) shownH = shownW * height_ / width_;
    else if (shownW <= 0) shownW = shownH * width_ / height_;
    // Coordinates stay in viewBox units whatever the shown size. The root's fill is inherited, so
    // a shape whose style names no fill is painted dark rather than left hollow.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(shownW, 0) + "\" height=\"" + Num(shownH, 0) +
           "\" viewBox=\"0 0 " + w + " " + h +
           "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" fill=\"#222\" role=\"img\">\n" + "<title>" +
           Escaped(title) + "</title>\n<desc>" + Escaped(description) + "</desc>\n" + back + fill + lines + marks +
           text + "</svg>\n";
}

}  // namespace calcframe::diagram
