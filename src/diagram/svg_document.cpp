#include "diagram/svg_document.h"

#include <cmath>
#include <charconv>

namespace calcframe::diagram {

std::string Num(double v, int decimals) {
    char text[400];  // room for any double in fixed notation
    const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    std::string s(text, result.ptr);
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
    return s;
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20) out.push_back(c);  // no control bytes in XML
        }
    }
    return out;
}

void SvgDocument::Text(const TextPlace& at, const std::string& content, double size, const std::string& style) {
    text += "<text id=\"label-" + std::to_string(++labels_) + "\" x=\"" + Num(at.x) + "\" y=\"" + Num(at.baseline) +
            "\" font-size=\"" + Num(size, 1) + "\" text-anchor=\"middle\" class=\"halo\"" +
            (style.empty() ? "" : " " + style) + ">" +
            Escaped(content) + "</text>\n";
}

Box SvgDocument::TextFrom(double x, double baseline, const std::string& content, double size, const std::string& style) {
    const Box b = LabelPlacer::TextBox(0, 0, content, size);
    text += "<text id=\"label-" + std::to_string(++labels_) + "\" x=\"" + Num(x) + "\" y=\"" + Num(baseline) +
            "\" font-size=\"" + Num(size, 1) + "\"" + (style.empty() ? "" : " " + style) + ">" + Escaped(content) +
            "</text>\n";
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
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
           " " + h + "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" fill=\"#222\" role=\"img\">\n" +
           "<title>" + Escaped(title) + "</title>\n<desc>" + Escaped(description) + "</desc>\n" +
           // A white outline keeps labels readable over the colours and the dots.
           "<style>.halo{paint-order:stroke;stroke:white;stroke-width:2.4px;stroke-linejoin:round}</style>\n" + back + fill + lines +
           marks + text + "</svg>\n";
}

}  // namespace calcframe::diagram
