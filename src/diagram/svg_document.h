// An SVG document built in layers, with the numbers and text escaping every element shares.
#pragma once

#include <string>
#include <utility>

#include "diagram/label_placer.h"

namespace calcframe::diagram {

std::string Num(double v, int decimals = 2);  // "12.34"; "-0" never
std::string Escaped(const std::string& text);  // for text content and attribute values
// A number for a reader: Num's digits with a true minus sign (U+2212).
std::string TextNum(double v, int decimals = 2);
// A count with thousands separators: "1,000,000".
std::string Count(unsigned long long n);
// The id prefix of a diagram drawn from `inputs`: "cf" and eight hex digits of their hash, so that any
// number of diagrams share one page (a notebook) without one's clip path or gradient serving another.
std::string IdPrefix(const std::string& inputs);

// A line or a circle appended to one of a document's layers.
void AppendLine(std::string& layer, Px a, Px b, const std::string& style);
void AppendCircle(std::string& layer, Px c, double r, const std::string& style);

class SvgDocument {
public:
    SvgDocument(double width, double height, std::string prefix)
        : width_(width), height_(height), prefix_(std::move(prefix)) {}

    // An id of this diagram: the prefix, a dash and `name`.
    [[nodiscard]] std::string Id(const std::string& name) const { return prefix_ + "-" + name; }

    // Each layer is drawn over the ones before it.
    std::string back, fill, lines, marks, text;

    // A label over a white halo (a stroked copy beneath it, which every renderer draws); every label
    // carries an id (prefix-label-N), so that a renderer can be asked where it landed.
    void Text(const TextPlace& at, const std::string& content, double size, const std::string& style = "");
    // Left-aligned at (x, baseline), for captions and the legend; returns the box it takes.
    Box TextFrom(double x, double baseline, const std::string& content, double size, const std::string& style = "");

    // The drawing's own size, once its contents are known.
    void Resize(double width, double height) { width_ = width, height_ = height; }
    [[nodiscard]] double Height() const { return height_; }

    // The size the picture is shown at (px; 0 keeps the natural size, one alone keeps the aspect).
    void ShowAt(double width, double height) { shownWidth_ = width, shownHeight_ = height; }

    std::string Finish(const std::string& title, const std::string& description) const;

private:
    double width_, height_;
    std::string prefix_;
    double shownWidth_ = 0.0, shownHeight_ = 0.0;
    int labels_ = 0;
};

}  // namespace calcframe::diagram
