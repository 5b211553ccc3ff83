// Places text so that no label overlaps another label, a line it must keep clear of, or the frame:
// each candidate position is a box checked against everything placed or blocked so far.
#pragma once

#include <string>
#include <vector>

namespace calcframe::diagram {

// SVG user units, y down.
struct Px {
    double x, y;
};

struct Box {
    double x0, y0, x1, y1;
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool Inside(const Box& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
};

// A text's place: its anchor point (text-anchor middle) and baseline.
struct TextPlace {
    double x, baseline;
    Box box;
};

class LabelPlacer {
public:
    // Labels must lie inside `area`.
    explicit LabelPlacer(const Box& area) : area_(area) {}

    void Block(const Box& b) { boxes_.push_back(b); }
    void SetArea(const Box& area) { area_ = area; }
    const Box& Area() const { return area_; }
    void Block(Px a, Px b) { segments_.push_back({a, b}); }

    // The box a text takes, centred on (cx, cy): an upper bound of what sans-serif glyphs cover.
    static Box TextBox(double cx, double cy, const std::string& text, double size);
    static TextPlace Centred(double cx, double cy, const std::string& text, double size);

    // The part of the segment a-b inside `box`; false when none is.
    static bool Clip(Px& a, Px& b, const Box& box);

    bool Fits(const Box& b) const;

    // The first free place for `text` near `at`: beyond `gap` along `direction` (a unit vector), then
    // farther out and turned to either side, up to `maxTurn` radians. Taken when found.
    bool Place(Px at, Px direction, double gap, const std::string& text, double size, TextPlace& place,
               double maxTurn = 3.2);

private:
    struct Segment {
        Px a, b;
    };
    Box area_;
    std::vector<Box> boxes_;
    std::vector<Segment> segments_;
};

}  // namespace calcframe::diagram
