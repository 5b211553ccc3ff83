// An SVG document built in layers, with the numbers and text escaping every element shares.
#pragma once

#include <string>

#include "diagram/label_placer.h"

namespace calcframe::diagram {

std::string Num(double v, int decimals = 2);  // "12.34"; "-0" never
std::string Escaped(const std::string& text);   // for text content and attribute values

// A line or a circle appended to one of a document's layers.
void AppendLine(std::string& layer, Px a, Px b, const std::string& style);
void AppendCircle(std::string& layer, Px c, double r, const std::string& style);

class SvgDocument {
public:
    SvgDocument(double width, double height) : width_(width), height_(height) {}

    // Each layer is drawn over the ones before it.
    std::string back, fill, lines, marks, text;

    // A label; every label carries an id, so that a renderer can be asked where it landed.
    void Text(const TextPlace& at, const std::string& content, double size, const std::string& style = "");
    // Left-aligned at (x, baseline), for captions and the legend; returns the box it takes.
    Box TextFrom(double x, double baseline, const std::string& content, double size, const std::string& style = "");

    std::string Finish(const std::string& title, const std::string& description) const;

private:
    double width_, height_;
    int labels_ = 0;
};

}  // namespace calcframe::diagram
