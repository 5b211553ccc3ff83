/*
 * Finds free room for text by testing candidate boxes against what is already on the drawing.
 * Place builds each candidate with Centred and asks Fits, which checks the area, the boxes and,
 * through Clip, the segments. An accepted box blocks later ones, so earlier calls get the better
 * spots, and obstacles must be blocked before the labels that should avoid them.
 */
#include "diagram/label_placer.h"

#include <algorithm>
#include <cmath>

namespace calcframe::diagram {
namespace {}  // namespace

// Narrows the span t0 to t1 against one side after another; a and b change only on success. From
// (0, 5) to (10, 5), a box of x 2 to 6 and y 0 to 10 gives t 0.2 to 0.6, so the ends become (2, 5)
// and (6, 5).
bool LabelPlacer::Clip(Px& a, Px& b, const Box& box) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: dividing would be by zero, and only a start beyond the side rules
        // the segment out.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const Px start = {a.x + t0 * dx, a.y + t0 * dy}, end = {a.x + t1 * dx, a.y + t1 * dy};
    a = start;
    b = end;
    return true;
}

Box LabelPlacer::TextBox(double cx, double cy, const std::string& text, double size) {
    // Multi-byte UTF-8 sequences count once; 0.64 em covers DejaVu's digits (0.636 em) and most letters.
    const auto chars = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    const double w = static_cast<double>(chars) * 0.64 * size + 4.0, h = 1.1 * size + 4.0;  // with the halo
    return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

TextPlace LabelPlacer::Centred(double cx, double cy, const std::string& text, double size) {
    // The baseline sits a third of an em below the box's centre: ascenders above, descenders below.
    return {cx, cy + 0.33 * size, TextBox(cx, cy, text, size)};
}

bool LabelPlacer::Fits(const Box& b) const {
    if (!b.Inside(area_)) return false;
    if (std::any_of(boxes_.begin(), boxes_.end(), [&](const Box& o) { return o.Overlaps(b); })) return false;
    for (const Segment& s : segments_) {
        // Copies, because Clip rewrites the ends it is given.
        Px a = s.a, e = s.b;
        if (Clip(a, e, b)) return false;
    }
    return true;
}

bool LabelPlacer::Place(Px at, Px direction, double gap, const std::string& text, double size, TextPlace& place,
                        double maxTurn) {
    const Box unit = TextBox(0, 0, text, size);
    const double w = unit.x1 - unit.x0, h = unit.y1 - unit.y0;
    // Every allowed turn is tried at one distance before moving farther out; on failure `place`
    // stays untouched.
    for (double extra : {0.0, 4.0, 9.0, 15.0, 24.0}) {
        for (double turn : {0.0, 0.35, -0.35, 0.7, -0.7, 1.1, -1.1, 1.57, -1.57, 2.2, -2.2, 3.14}) {
            if (std::fabs(turn) > maxTurn) continue;
            const double c = std::cos(turn), s = std::sin(turn);
            const Px d = {direction.x * c - direction.y * s, direction.x * s + direction.y * c};
            // Half the box's extent along d is added so that its near side, not its centre, clears
            // the gap: a box 30 wide placed to the right is centred at gap + 15.
            const double reach = gap + extra + std::fabs(d.x) * w / 2 + std::fabs(d.y) * h / 2;
            const TextPlace candidate = Centred(at.x + d.x * reach, at.y + d.y * reach, text, size);
            if (Fits(candidate.box)) {
                place = candidate;
                boxes_.push_back(candidate.box);
                return true;
            }
        }
    }
    return false;
}

}  // namespace calcframe::diagram
