#include "diagram/diagram.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <iterator>

#include "diagram/label_placer.h"
#include "diagram/chromaticity_colour.h"
#include "diagram/svg_document.h"
#include "calcframe/calcframe.h"
#include "colour/locus_hull.h"
#include "client/numbers.h"
#include "colour/observer.h"

namespace calcframe::diagram {
namespace {

// The frame: x -0.06 to 0.8, y -0.05 to 0.9 (a margin around the locus, so that edge labels sit by
// their ticks) at 600 units per chromaticity unit; the legend to its right. Sizes read at 8-9 pt when
// the 806-unit picture is 17 cm wide (1 pt = 2.2 units).
constexpr double kScale = 600.0, kXMin = BatchPoints::kX0, kXMax = BatchPoints::kX1, kYMin = BatchPoints::kY0,
                 kYMax = BatchPoints::kY1;
constexpr double kLeft = 56.0, kTop = 84.0, kLegendWidth = 222.0, kBottom = 50.0;
constexpr double kPlotWidth = (kXMax - kXMin) * kScale, kPlotHeight = (kYMax - kYMin) * kScale;
constexpr double kLabelSize = 14.0, kTickSize = 13.5, kAxisSize = 13.5, kLegendSize = 13.5;  // 8-8.4 pt
constexpr double kWidth = kLeft + kPlotWidth + 18.0 + kLegendWidth, kHeight = kTop + kPlotHeight + kBottom;
constexpr Box kPlot = {kLeft, kTop, kLeft + kPlotWidth, kTop + kPlotHeight};

constexpr const char* kRed = "#c8102e";
constexpr const char* kBlue = "#1f4e9c";
constexpr const char* kPurple = "#a020a0";
constexpr const char* kIntervalStyle =
    "stroke=\"#1f4e9c\" stroke-width=\"5\" stroke-opacity=\"0.55\" stroke-linecap=\"round\"";

// What the frame shows: the whole diagram, or a part of it at a larger scale, in the same frame.
struct View {
    double xMin = kXMin, yMax = kYMax, scale = kScale;
    [[nodiscard]] double XMax() const { return xMin + kPlotWidth / scale; }
    [[nodiscard]] double YMin() const { return yMax - kPlotHeight / scale; }
    [[nodiscard]] Px ToPx(Xy p) const { return {kLeft + (p.x - xMin) * scale, kTop + (yMax - p.y) * scale}; }
    [[nodiscard]] bool InFrame(Xy p) const { return p.x >= xMin && p.x <= XMax() && p.y >= YMin() && p.y <= yMax; }
    [[nodiscard]] bool Zoomed() const { return scale != kScale; }
};

// The regions' bounding box with a margin of a tenth of its size each side, centred in the frame at the
// largest scale that holds it; the whole diagram when there are no regions.
View ViewOf(const DrawOptions& options) {
    if (!options.zoomToRegions || options.regions.empty()) return {};
    const double inf = std::numeric_limits<double>::infinity();
    double x0 = inf, x1 = -inf, y0 = inf, y1 = -inf;
    for (const colour::Region* r : options.regions) {
        for (const Xy& p : r->boundary) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    }
    const double w = std::max(x1 - x0, 0.01) * 1.2, h = std::max(y1 - y0, 0.01) * 1.2;
    const double scale = std::min(kPlotWidth / w, kPlotHeight / h);
    if (!(scale > kScale)) return {};  // regions as large as the diagram: the whole of it
    return {(x0 + x1) / 2 - kPlotWidth / scale / 2, (y0 + y1) / 2 + kPlotHeight / scale / 2, scale};
}

}  // namespace

FrameGeometry Frame() { return FrameOf({}); }

namespace {

// A result with purity above 100 % outside the hull of its observer's locus points: no real colour.
bool Unreal(const SampleResult& s) {
    return s.status == 1 && s.purity > 100.0 + 1e-9 && colour::HullFor(*s.observer).Outside({s.x, s.y});
}

// Six significant digits, as a sample's coordinates are labelled, with a true minus sign.
std::string SixDigits(double v) {
    char text[32];
    const std::string s(text, client::PrecisionChars(text, sizeof text, v, std::chars_format::general, 6));
    return s[0] == '-' ? "\xE2\x88\x92" + s.substr(1) : s;
}

// "(0.3127, 0.3290)", or what stands for a white without a chromaticity.
std::string WhiteAt(Xy white) {
    if (!std::isfinite(white.x) || !std::isfinite(white.y)) return "(no chromaticity)";
    return "(" + TextNum(white.x, 4) + ", " + TextNum(white.y, 4) + ")";
}

// The observer's locus as the plug-in holds it; the purple line joins its first and last entries.
std::vector<Xy> LocusPoints(const Observer& observer) {
    const SpectralLocus& locus = observer.locus;
    std::vector<Xy> points(std::size(locus));
    std::transform(std::begin(locus), std::end(locus), points.begin(), [](const LocusPoint& p) {
        return Xy{p.x, p.y};
    });
    return points;
}

Xy LocusAt(const std::vector<Xy>& locus, double nm) {
    const double i = std::clamp(nm - kFirstWavelength, 0.0, static_cast<double>(locus.size() - 1));
    const size_t k = std::min(static_cast<size_t>(i), locus.size() - 2);
    const double f = i - static_cast<double>(k);
    return {locus[k].x + f * (locus[k + 1].x - locus[k].x), locus[k].y + f * (locus[k + 1].y - locus[k].y)};
}

// Lines of at most `limit` characters, broken at blanks.
std::vector<std::string> Wrapped(const std::string& text, size_t limit) {
    std::vector<std::string> lines(1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > limit) lines.emplace_back();
        lines.back() += (lines.back().empty() ? "" : " ") + word;
        start = end + 1;
    }
    return lines;
}

// What every diagram has: caption, grid, axes, the painted locus with its wavelength ticks, the purple
// line. Wavelength labels are placed last, around whatever the caller placed first.
class Canvas {
    struct Tick {
        int nm;
        Px end, normal;
        bool first;  // labelled before the others
    };

public:
    Canvas(const Observer& observer, const std::vector<std::string>& caption, const std::string& prefix,
           DrawOptions::Fill fill, double fontScale, DrawOptions::Legend legend, const View& view)
        : view_(view),
          svg_(legend == DrawOptions::Legend::Right ? kWidth : kPlot.x1 + 24.0, kHeight, prefix),
          placer_({2.0, 2.0, kPlot.x1 + 16.0, kHeight - 2.0}),
          locus_(LocusPoints(observer)),
          fill_(fill),
          font_(std::clamp(fontScale, 0.5, 2.0)),
          legend_(legend) {
        // Labels may sit in the margins, never on the frame, the axis labels or the caption.
        const Px corners[4] = {{kPlot.x0, kPlot.y0}, {kPlot.x1, kPlot.y0}, {kPlot.x1, kPlot.y1}, {kPlot.x0, kPlot.y1}};
        for (int i = 0; i < 4; ++i) placer_.Block(corners[i], corners[(i + 1) % 4]);
        svg_.back += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
        // Without the legend's column the picture is narrower, and so is its caption's type.
        // Three caption lines fit above the frame up to 1.1 times the type's size.
        const double narrow = legend == DrawOptions::Legend::Right ? 1.0 : 0.9, type = std::min(font_, 1.1);
        for (size_t i = 0; i < caption.size() && i < 3; ++i) {
            const double y = 24.0 * type + 19.0 * type * static_cast<double>(i);
            placer_.Block(svg_.TextFrom(10.0, y, caption[i], (i == 0 ? 15.0 : 13.0) * type * narrow,
                                        i == 0 ? "font-weight=\"bold\"" : ""));
        }
        Grid();
        Locus();
    }

    SvgDocument& Svg() { return svg_; }
    [[nodiscard]] const View& Frame() const { return view_; }
    [[nodiscard]] double Size(double natural) const { return natural * font_; }  // a text size, scaled

    // A zoomed frame cuts what is painted and drawn at its edge (the locus, the regions run beyond it).
    void ClipToFrame() {
        if (!view_.Zoomed()) return;
        const std::string id = svg_.Id("frame");
        const std::string open = "<clipPath id=\"" + id + "\"><rect x=\"" + Num(kPlot.x0) + "\" y=\"" + Num(kPlot.y0) +
                                 "\" width=\"" + Num(kPlotWidth) + "\" height=\"" + Num(kPlotHeight) +
                                 "\"/></clipPath>\n<g clip-path=\"url(#" + id + ")\">\n";
        svg_.fill = open + svg_.fill + svg_.lines + "</g>\n";
        svg_.lines.clear();
    }
    [[nodiscard]] DrawOptions::Fill Fill() const { return fill_; }
    LabelPlacer& Placer() { return placer_; }
    const std::vector<Xy>& LocusPointsXy() const { return locus_; }

    // Wavelength labels (nm, as the legend says) along the outward normal, inside the frame, near their
    // own tick or not at all: a label moved far would name the wrong point. The ends, 380, 700 and every
    // tenth nanometre from 460 to 620 come first; the ticks between them are labelled where room is left.
    void WavelengthLabels() {
        const Box all = placer_.Area();
        placer_.SetArea({kPlot.x0 + 1, kPlot.y0 + 1, kPlot.x1 - 1, kPlot.y1 - 1});
        for (const bool first : {true, false}) {
            for (const Tick& t : ticks_) {
                if (t.first != first) continue;
                TextPlace place{};
                const std::string label = std::to_string(t.nm);
                if (placer_.Place(t.end, t.normal, 2.0, label, Size(kTickSize), place, 0.75)) {
                    svg_.Text(place, label, Size(kTickSize));
                }
            }
        }
        placer_.SetArea(all);
    }

    // The legend's entries, each a symbol (or none) and a text wrapped to the legend's width; returns
    // where the next line would go.
    double Legend(const std::vector<std::pair<std::string, std::string>>& entries) {
        if (legend_ == DrawOptions::Legend::None) return BelowTop();
        const bool below = legend_ == DrawOptions::Legend::Below;
        // Right: one column beside the frame. Below: two columns under the axis title.
        const double columnWidth = below ? kPlotWidth / 2 : kLegendWidth;
        const auto wrap = static_cast<size_t>((columnWidth - 40.0) / (0.62 * kLegendSize * font_));
        double y = below ? BelowTop() : kTop + 6.0, rowEnd = y;
        svg_.marks += "<g id=\"" + svg_.Id("legend") + "\">\n";
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto& [symbol, label] = entries[i];
            const double x = below ? kPlot.x0 + (i % 2 == 1 ? columnWidth : 0.0) : kPlot.x1 + 18.0;
            double line = y;
            if (!symbol.empty())
                svg_.marks += "<g transform=\"translate(" + Num(x) + "," + Num(y) + ")\">" + symbol + "</g>\n";
            for (const std::string& text : Wrapped(label, wrap)) {
                placer_.Block(svg_.TextFrom(x + 30.0, line + 4.5 * font_, text, Size(kLegendSize)));
                line += 17.0 * font_;
            }
            rowEnd = std::max(rowEnd, line + 4.0);
            if (!below || i % 2 == 1 || i + 1 == entries.size()) y = rowEnd;
        }
        svg_.marks += "</g>\n";
        if (below) Grow(y);
        return y;
    }

    // Labels that found no place by their anchors, listed under the legend: nothing is dropped.
    void Caption(double y, const std::vector<std::string>& labels) {
        if (labels.empty()) return;
        const double x = legend_ == DrawOptions::Legend::Right ? kPlot.x1 + 18.0 : kPlot.x0;
        svg_.TextFrom(x, y + 8.0, "labels:", Size(kLegendSize), "font-weight=\"bold\"");
        for (const std::string& label : labels) {
            for (const std::string& line : Wrapped(label, static_cast<size_t>(28 / font_))) {
                y += 17.0 * font_;
                svg_.TextFrom(x, y + 8.0, line, Size(kLegendSize));
            }
        }
        Grow(y + 17.0 * font_);
    }

    // Where what goes below the frame starts: under the x axis's numbers and title.
    [[nodiscard]] double BelowTop() const { return kPlot.y1 + 46.0 + 10.0 * font_; }
    [[nodiscard]] DrawOptions::Legend LegendPlace() const { return legend_; }

private:
    // Grid lines every 0.1, or in a zoomed frame every 0.05, 0.02, 0.01 or 0.005: at most nine across.
    void Grid() {
        const View& view = view_;
        std::string& g = svg_.back;
        const double xMax = view.XMax(), yMin = view.YMin();
        double step = 0.1;
        int decimals = 1;
        for (const auto& [finer, digits] : {std::pair{0.05, 2}, {0.02, 2}, {0.01, 2}, {0.005, 3}}) {
            if ((xMax - view.xMin) / step > 5 && (view.yMax - yMin) / step > 5) break;
            step = finer, decimals = digits;
        }
        const auto first = [&](double from) { return static_cast<int>(std::ceil(from / step - 1e-9)); };
        double lastX = 0, topY = 0;
        for (int i = first(view.xMin); i * step <= xMax + 1e-9; ++i) {
            const double x = i * step;
            if (x < xMax - 1e-9) AppendLine(g, view.ToPx({x, yMin}), view.ToPx({x, view.yMax}), "stroke=\"#e3e3e3\"");
            const Px p = view.ToPx({x, yMin});
            AxisLabel(LabelPlacer::Centred(p.x, p.y + 15.0 * font_, Num(x, decimals), Size(kAxisSize)),
                      Num(x, decimals), Size(kAxisSize));
            lastX = x;
        }
        for (int i = first(yMin); i * step <= view.yMax + 1e-9; ++i) {
            const double y = i * step;
            if (y < view.yMax - 1e-9)
                AppendLine(g, view.ToPx({view.xMin, y}), view.ToPx({xMax, y}), "stroke=\"#e3e3e3\"");
            const Px p = view.ToPx({view.xMin, y});
            AxisLabel(LabelPlacer::Centred(p.x - 20.0 * font_, p.y, Num(y, decimals), Size(kAxisSize)),
                      Num(y, decimals), Size(kAxisSize));
            topY = y;
        }
        g += "<rect x=\"" + Num(kPlot.x0) + "\" y=\"" + Num(kPlot.y0) + "\" width=\"" + Num(kPlotWidth) +
             "\" height=\"" + Num(kPlotHeight) + "\" fill=\"none\" stroke=\"#888\"/>\n";
        // The axis letters between the last two numbers of their axis, whatever the type's size.
        AxisLabel(LabelPlacer::Centred(view.ToPx({lastX - step / 2, 0}).x, kPlot.y1 + 15.0 * font_, "x", Size(15.0)),
                  "x", Size(15.0), "font-style=\"italic\"");
        AxisLabel(LabelPlacer::Centred(kPlot.x0 - 20.0 * font_, view.ToPx({0, topY - step / 2}).y, "y", Size(15.0)),
                  "y", Size(15.0), "font-style=\"italic\"");
    }

    void AxisLabel(const TextPlace& at, const std::string& text, double size,
                   const std::string& style = "fill=\"#555\"") {
        svg_.Text(at, text, size, style);
        placer_.Block(at.box);
    }

    void Locus() {
        const View& view = view_;
        std::string path;
        for (const Xy& p : locus_) {
            const Px q = view.ToPx(p);
            path += (path.empty() ? "M" : "L") + Num(q.x, 1) + "," + Num(q.y, 1);
        }
        // The painted plane, seen only inside the locus: an image the renderer smooths; or, for a batch,
        // a light grey on which every dot's colour reads.
        const std::string area = svg_.Id("locus-area");
        if (fill_ == DrawOptions::Fill::Colours) {
            svg_.fill += "<clipPath id=\"" + area + "\"><path d=\"" + path + "Z\"/></clipPath>\n";
            svg_.fill += "<image x=\"" + Num(kPlot.x0) + "\" y=\"" + Num(kPlot.y0) + "\" width=\"" + Num(kPlotWidth) +
                         "\" height=\"" + Num(kPlotHeight) + "\" preserveAspectRatio=\"none\" opacity=\"0.85\" " +
                         "clip-path=\"url(#" + area + ")\" href=\"" +
                         SpectralFillUri(view.xMin, view.XMax(), view.YMin(), view.yMax, 172, 190) + "\"/>\n";
        } else if (fill_ == DrawOptions::Fill::Grey) {
            svg_.fill += "<path id=\"" + area + "\" d=\"" + path + "Z\" fill=\"#f1f1f1\"/>\n";
        }
        svg_.lines += "<path id=\"" + svg_.Id("locus") + "\" d=\"" + path +
                      "\" fill=\"none\" stroke=\"black\" stroke-width=\"1.3\"/>\n";
        AppendLine(svg_.lines, view.ToPx(locus_.front()), view.ToPx(locus_.back()),
                   "id=\"" + svg_.Id("purple-line") + "\" stroke=\"" + kPurple + "\" stroke-width=\"1.3\"");
        for (size_t i = 1; i < locus_.size(); ++i) placer_.Block(view.ToPx(locus_[i - 1]), view.ToPx(locus_[i]));
        placer_.Block(view.ToPx(locus_.front()), view.ToPx(locus_.back()));

        const int last = static_cast<int>(kFirstWavelength + locus_.size() - 1);
        std::vector<std::pair<int, bool>> ticks = {{kFirstWavelength, true}, {380, true}, {700, true}};
        for (int nm = 460; nm <= 620; nm += 10) ticks.emplace_back(nm, true);
        ticks.insert(
            ticks.end(),
            {{400, false}, {420, false}, {440, false}, {450, false}, {640, false}, {660, false}, {680, false}});
        if (last != 700) ticks.emplace_back(last, false);
        for (const auto& [nm, first] : ticks) {
            const auto i = static_cast<size_t>(nm - kFirstWavelength);
            // Outward normal in screen units: the locus runs clockwise on screen, so it is the tangent
            // turned a quarter to the left, y down. At the ends, the end's own chord.
            const Px a = view.ToPx(locus_[i == 0 ? 0 : i - 1]),
                     b = view.ToPx(locus_[std::min(i + 1, locus_.size() - 1)]);
            const Px p = view.ToPx(locus_[i]);
            if (!view.InFrame(locus_[i])) continue;  // a zoomed frame's ticks: only those inside it
            const double tx = b.x - a.x, ty = b.y - a.y, len = std::hypot(tx, ty);
            if (len == 0) continue;
            const Px n = {ty / len, -tx / len};
            const Px end = {p.x + 6.0 * n.x, p.y + 6.0 * n.y};
            AppendLine(svg_.lines, p, end, "stroke=\"black\"");
            placer_.Block(p, end);
            ticks_.push_back({nm, end, n, first});
        }
    }

    View view_;
    SvgDocument svg_;
    LabelPlacer placer_;
    std::vector<Xy> locus_;
    std::vector<Tick> ticks_;
    // The picture made tall enough for what is drawn down to `y`.
    void Grow(double y) {
        if (y + 8.0 > svg_.Height())
            svg_.Resize(legend_ == DrawOptions::Legend::Right ? kWidth : kPlot.x1 + 24.0, y + 8.0);
    }

    DrawOptions::Fill fill_;
    double font_;
    DrawOptions::Legend legend_;
};

std::string LineSymbol(const std::string& style) {
    return "<line x1=\"0\" y1=\"0\" x2=\"24\" y2=\"0\" " + style + "/>";
}

std::string DotSymbol(const std::string& style) { return "<circle cx=\"12\" cy=\"0\" r=\"4\" " + style + "/>"; }

std::string FillSwatch(const SvgDocument& svg) {
    const std::string id = svg.Id("swatch");
    return "<rect x=\"0\" y=\"-6\" width=\"24\" height=\"12\" fill=\"url(#" + id +
           ")\"/>"
           "<linearGradient id=\"" +
           id +
           "\"><stop offset=\"0\" stop-color=\"#3050ff\"/>"
           "<stop offset=\"0.5\" stop-color=\"#40e070\"/><stop offset=\"1\" stop-color=\"#ff3030\"/>"
           "</linearGradient>";
}

// A point outside the frame: an arrow where the line from `from` (the white) to it leaves the frame,
// pointing along that line; at the nearest edge when the line never crosses the frame.
Px EdgeMark(SvgDocument& svg, Px at, Px from) {
    const Box inner = {kPlot.x0 + 6, kPlot.y0 + 6, kPlot.x1 - 6, kPlot.y1 - 6};
    Px a = from, b = at, c{};
    if (LabelPlacer::Clip(a, b, inner)) {
        c = b;
    } else {
        c = {std::clamp(at.x, inner.x0, inner.x1), std::clamp(at.y, inner.y0, inner.y1)};
        from = c;
    }
    const double dx = at.x - from.x, dy = at.y - from.y, len = std::hypot(dx, dy);
    const Px u = len > 0 ? Px{dx / len, dy / len} : Px{1.0, 0.0};
    const Px tip = {c.x + 4 * u.x, c.y + 4 * u.y}, base = {c.x - 8 * u.x, c.y - 8 * u.y};
    const Px l = {base.x - 5 * u.y, base.y + 5 * u.x}, r = {base.x + 5 * u.y, base.y - 5 * u.x};
    svg.marks += "<path d=\"M" + Num(tip.x) + "," + Num(tip.y) + "L" + Num(l.x) + "," + Num(l.y) + "L" + Num(r.x) +
                 "," + Num(r.y) + "Z\" fill=\"" + kBlue + "\"/>\n";
    return c;
}

std::string ArrowSymbol() { return std::string("<path d=\"M16,0L4,-5L4,5Z\" fill=\"") + kBlue + "\"/>"; }

}  // namespace

FrameGeometry FrameOf(const DrawOptions& options) {
    const View v = ViewOf(options);
    return {kLeft, kTop, v.scale, v.xMin, v.yMax, v.XMax(), v.YMin()};
}

std::string DrawOptionsFault(const DrawOptions& o) {
    const auto size = [](double v) { return v == 0.0 || (v >= 100.0 && v <= 20000.0); };
    if (!size(o.width))
        return "the diagram's width takes 100 to 20000 px (0 for its natural 806), not " + client::Shortest(o.width);
    if (!size(o.height))
        return "the diagram's height takes 100 to 20000 px (0 for the width's), not " + client::Shortest(o.height);
    if (!(o.fontScale >= 0.5 && o.fontScale <= 2.0))
        return "the font scale takes 0.5 to 2, not " + client::Shortest(o.fontScale);
    if (o.zoomToRegions && o.regions.empty()) return "a zoom to the regions needs a region to draw (a region or a set)";
    return "";
}

std::string PngSizeFault(double width, double height, double dpi) {
    const double w = std::ceil(width * dpi / 96.0), h = std::ceil(height * dpi / 96.0);
    if (w * h <= kPngPixelBudget) return "";
    return "the PNG would be " + client::Grouped(static_cast<unsigned long long>(w)) + " x " +
           client::Grouped(static_cast<unsigned long long>(h)) + " pixels, more than " +
           client::Grouped(static_cast<unsigned long long>(kPngPixelBudget)) + ": lower --dpi or --width";
}

Conditions DrawingConditions(const client::Conditions& conditions) {
    return {conditions.observer, client::WhiteChromaticity(conditions), conditions.whiteName};
}

SampleResult SampleOf(double x, double y, const client::AbsoluteOutcome& o) {
    return {x, y, o.status, o.result.wavelength, o.result.purity, o.result.sign};
}

namespace {

// Construction labels by their anchors; else farther out with a leader line; else listed in the caption.
class Labeller {
public:
    explicit Labeller(Canvas& canvas) : canvas_(canvas) {}
    void operator()(Px at, Px direction, double gap, const std::string& text, double size, const std::string& style) {
        LabelPlacer& placer = canvas_.Placer();
        SvgDocument& svg = canvas_.Svg();
        const Box all = placer.Area();
        placer.SetArea({kPlot.x0 + 1, kPlot.y0 + 1, kPlot.x1 - 1, kPlot.y1 - 1});  // every label inside the frame
        TextPlace place{};
        bool placed = placer.Place(at, direction, gap, text, size, place), leader = false;
        for (const double far : {40.0, 70.0, 110.0}) {
            if (placed) break;
            placed = leader = placer.Place(at, direction, far, text, size, place);
        }
        placer.SetArea(all);
        if (!placed) {
            unplaced_.push_back(text);
            return;
        }
        if (leader) {  // from the anchor to the label's edge
            const Px mid = {(place.box.x0 + place.box.x1) / 2, (place.box.y0 + place.box.y1) / 2};
            Px a = at, b = mid;
            const Box edge = {place.box.x0 - 1, place.box.y0 - 1, place.box.x1 + 1, place.box.y1 + 1};
            if (LabelPlacer::Clip(a, b, edge)) b = a;
            AppendLine(svg.lines, at, b, "stroke=\"#666\" stroke-width=\"0.8\"");
        }
        svg.Text(place, text, size, style);
    }
    void Unplaced(std::string text) { unplaced_.push_back(std::move(text)); }
    [[nodiscard]] const std::vector<std::string>& UnplacedList() const { return unplaced_; }

private:
    Canvas& canvas_;
    std::vector<std::string> unplaced_;  // construction labels with no room by their anchors
};

// What the construction drew, for the legend.
struct Construction {
    Px side = {0.0, -1.0};  // labels keep to one side of the ray
    bool beyond = false, opposite = false;
};

// A result's construction: the ray from the white through the sample to the locus or the purple line,
// the complementary direction, the wavelength's and the purity's labels.
Construction DrawConstruction(Canvas& canvas, Labeller& label, const Conditions& conditions, const SampleResult& s,
                              Px w, Px p, bool sampleInFrame) {
    SvgDocument& svg = canvas.Svg();
    LabelPlacer& placer = canvas.Placer();
    const View& view = canvas.Frame();
    const double labelSize = canvas.Size(kLabelSize);
    const bool complementary = s.sign < 0;
    const Xy white = conditions.white, sample = {s.x, s.y};
    Construction done;
    // Construction lines are cut at the frame, and keep labels off them.
    auto ray = [&](Px a, Px b, const std::string& style) {
        if (!LabelPlacer::Clip(a, b, kPlot)) return false;
        AppendLine(svg.lines, a, b, style);
        placer.Block(a, b);
        return true;
    };
    // Where the ray from the white through the sample meets the locus or the purple line.
    const double stretch = s.purity != 0.0 ? 100.0 / s.purity : 1.0;
    const Xy end = {white.x + (sample.x - white.x) * stretch, white.y + (sample.y - white.y) * stretch};
    const Px e = view.ToPx(end);
    ray(w, e, std::string("stroke=\"") + kRed + "\" stroke-width=\"1.6\"");
    if (s.purity > 100.0) done.beyond = ray(e, p, std::string("stroke=\"") + kRed + "\" stroke-dasharray=\"2,3\"");
    const double len = std::hypot(e.x - w.x, e.y - w.y);
    if (len > 0) done.side = {-(e.y - w.y) / len, (e.x - w.x) / len};
    Px labelAt = e, out = len > 0 ? Px{(e.x - w.x) / len, (e.y - w.y) / len} : Px{1.0, 0.0};
    // The locus point keeps a ring of its own around the sample's dot when they meet.
    if (view.InFrame(end)) {
        AppendCircle(svg.marks, e, 3.0, std::string("fill=\"") + kRed + "\"");
        if (sampleInFrame && std::hypot(e.x - p.x, e.y - p.y) < 7.0) {
            AppendCircle(svg.marks, e, 7.0, std::string("fill=\"none\" stroke=\"") + kRed + "\" stroke-width=\"1.4\"");
        }
        placer.Block(Box{e.x - 4, e.y - 4, e.x + 4, e.y + 4});
    }
    if (complementary) {
        // The complementary locus point, on the far side of the white.
        const Xy spectral = LocusAt(canvas.LocusPointsXy(), -s.wavelength);
        const Px c = view.ToPx(spectral);
        done.opposite = ray(w, c, std::string("stroke=\"") + kRed + "\" stroke-dasharray=\"6,4\"");
        AppendCircle(svg.marks, c, 3.5, std::string("fill=\"white\" stroke=\"") + kRed + "\" stroke-width=\"1.5\"");
        placer.Block(Box{c.x - 4, c.y - 4, c.x + 4, c.y + 4});
        const double cl = std::hypot(c.x - w.x, c.y - w.y);
        labelAt = c;
        out = cl > 0 ? Px{(c.x - w.x) / cl, (c.y - w.y) / cl} : out;
    }
    const std::string nm = TextNum(std::fabs(s.wavelength), 2) + " nm" + (complementary ? " (complementary)" : "");
    if (view.InFrame(end) || complementary) {
        label(labelAt, out, 4.0, nm, labelSize, std::string("fill=\"") + kRed + "\" font-weight=\"bold\"");
    } else {
        label.Unplaced(nm + " (beyond the frame)");
    }
    // The purity beside the middle of the ray from the white to the sample.
    const Px mid = {(w.x + std::clamp(p.x, kPlot.x0, kPlot.x1)) / 2, (w.y + std::clamp(p.y, kPlot.y0, kPlot.y1)) / 2};
    label(mid, {-done.side.x, -done.side.y}, 4.0, "purity " + TextNum(s.purity, 2) + " %", labelSize * 0.96,
          std::string("fill=\"") + kRed + "\"");
    return done;
}

// The wavelength's coverage interval along the locus, from one end to the other through every 1-nm point
// between (at |λ| for a complementary one), where both ends are of one kind; returns the legend's text
// ("" when none is drawn).
std::string DrawInterval(Canvas& canvas, const DrawOptions& options) {
    const double lo = options.intervalLow, hi = options.intervalHigh;
    if (!(std::isfinite(lo) && std::isfinite(hi) && lo != 0 && hi != 0 && (lo > 0) == (hi > 0))) return "";
    const View& view = canvas.Frame();
    const double a = std::min(std::fabs(lo), std::fabs(hi)), b = std::max(std::fabs(lo), std::fabs(hi));
    std::vector<Px> points = {view.ToPx(LocusAt(canvas.LocusPointsXy(), a))};
    for (int nm = static_cast<int>(std::floor(a)) + 1; nm < b; ++nm) {
        points.push_back(view.ToPx(LocusAt(canvas.LocusPointsXy(), nm)));
    }
    points.push_back(view.ToPx(LocusAt(canvas.LocusPointsXy(), b)));
    std::string path;
    for (size_t i = 0; i < points.size(); ++i) {
        path += (i == 0 ? "M" : "L") + Num(points[i].x, 1) + "," + Num(points[i].y, 1);
        if (i > 0) canvas.Placer().Block(points[i - 1], points[i]);
    }
    canvas.Svg().lines += "<path id=\"" + canvas.Svg().Id("coverage-interval") + "\" d=\"" + path +
                          "\" fill=\"none\" " + kIntervalStyle + "/>\n";
    return TextNum(100 * options.intervalCoverage, 1) + " % interval of the wavelength: " + TextNum(a, 2) + " to " +
           TextNum(b, 2) + " nm" + (lo < 0 ? " (complementary)" : "");
}

// The sample diagram's legend: the locus, the white, the sample, and the construction's lines drawn.
std::vector<std::pair<std::string, std::string>> SampleLegend(Canvas& canvas, bool ok, bool complementary,
                                                              bool whiteInFrame, bool sampleInFrame,
                                                              const Construction& drawn, const std::string& interval) {
    const SvgDocument& svg = canvas.Svg();
    std::vector<std::pair<std::string, std::string>> legend = {
        {LineSymbol("stroke=\"black\" stroke-width=\"1.3\""), "spectral locus (wavelengths in nm)"},
        {LineSymbol(std::string("stroke=\"") + kPurple + "\" stroke-width=\"1.3\""), "purple line"},
    };
    if (canvas.Fill() == DrawOptions::Fill::Colours) legend.emplace_back(FillSwatch(svg), "approximate sRGB colours");
    if (whiteInFrame)
        legend.emplace_back(DotSymbol("fill=\"white\" stroke=\"black\" stroke-width=\"1.3\""), "white point");
    legend.emplace_back(sampleInFrame ? DotSymbol(std::string("fill=\"") + kBlue + "\"") : ArrowSymbol(),
                        sampleInFrame ? "sample" : "sample outside the frame, in the arrow's direction");
    if (ok) {
        legend.emplace_back(
            LineSymbol(std::string("stroke=\"") + kRed + "\" stroke-width=\"1.6\""),
            complementary ? "white to the purple line, via the sample" : "white to the locus, via the sample");
        if (drawn.beyond)
            legend.emplace_back(LineSymbol(std::string("stroke=\"") + kRed + "\" stroke-dasharray=\"2,3\""),
                                "beyond the locus, to the sample");
        if (drawn.opposite)
            legend.emplace_back(LineSymbol(std::string("stroke=\"") + kRed + "\" stroke-dasharray=\"6,4\""),
                                "complementary direction");
    }
    if (!interval.empty()) legend.emplace_back(LineSymbol(kIntervalStyle), interval);
    return legend;
}

}  // namespace

// The regions' outlines, dashed, under the samples.
void DrawRegions(SvgDocument& svg, const View& view, const std::vector<const colour::Region*>& regions) {
    for (const colour::Region* r : regions) {
        std::string path;
        for (const Xy& p : r->boundary) {
            const Px q = view.ToPx(p);
            path += (path.empty() ? "M" : "L") + Num(q.x, 1) + "," + Num(q.y, 1);
        }
        svg.lines += "<path id=\"" + svg.Id("region-" + r->set + "-" + r->name) + "\" d=\"" + path +
                     "Z\" fill=\"none\" stroke=\"#333\" stroke-width=\"1\" stroke-dasharray=\"4,2\"/>\n";
    }
}

// Each region named at its centre where the name has room: after what it must not cover is placed.
void NameRegions(SvgDocument& svg, LabelPlacer& placer, const View& view,
                 const std::vector<const colour::Region*>& regions, double size) {
    for (const colour::Region* r : regions) {
        double cx = 0.0, cy = 0.0;
        for (const Xy& p : r->boundary) {
            const Px q = view.ToPx(p);
            cx += q.x / static_cast<double>(r->boundary.size());
            cy += q.y / static_cast<double>(r->boundary.size());
        }
        TextPlace place{};
        if (placer.Place({cx, cy}, {0.0, -1.0}, 0.0, r->name, size, place)) svg.Text(place, r->name, size);
    }
}

std::string SampleSvg(const Conditions& conditions, const SampleResult& s, const std::string& reason,
                      const DrawOptions& options) {
    const bool ok = s.status == 1;
    const bool complementary = ok && s.sign < 0;
    const Xy white = conditions.white, sample = {s.x, s.y};
    const std::string caption = ok ? std::string(complementary ? "complementary wavelength " : "dominant wavelength ") +
                                         TextNum(s.wavelength, 2) + " nm, excitation purity " + TextNum(s.purity, 2) +
                                         " %"
                                   : "no result: " + reason;
    std::vector<std::string> lines = Wrapped(caption, options.legend == DrawOptions::Legend::Right ? 80 : 64);
    if (ok && !reason.empty()) lines.push_back("warning: " + reason);
    lines.push_back(std::string(conditions.observer->label) + ", white " + conditions.whiteName + " " + WhiteAt(white));
    const std::string prefix =
        IdPrefix("sample " + std::to_string(conditions.observer->degrees) + conditions.whiteName + Num(white.x, 17) +
                 Num(white.y, 17) + Num(s.x, 17) + Num(s.y, 17) + caption);
    const View view = ViewOf(options);
    Canvas canvas(*conditions.observer, lines, prefix,
                  options.fill == DrawOptions::Fill::Default ? DrawOptions::Fill::Colours : options.fill,
                  options.fontScale, options.legend, view);
    SvgDocument& svg = canvas.Svg();
    svg.ShowAt(options.width, options.height);
    LabelPlacer& placer = canvas.Placer();
    const double labelSize = canvas.Size(kLabelSize);
    Labeller label(canvas);
    DrawRegions(svg, canvas.Frame(), options.regions);

    const bool whiteInFrame = view.InFrame(white) && std::isfinite(white.x) && std::isfinite(white.y);
    const Px w = view.ToPx(white), p = view.ToPx(sample);
    if (whiteInFrame) {
        AppendCircle(svg.marks, w, 4.5, "fill=\"white\" stroke=\"black\" stroke-width=\"1.3\"");
        placer.Block(Box{w.x - 6, w.y - 6, w.x + 6, w.y + 6});
    }
    const bool sampleInFrame = view.InFrame(sample);
    const Px shown = sampleInFrame ? p : EdgeMark(svg, p, whiteInFrame ? w : p);
    if (sampleInFrame && options.ellipseRadius > 0) {
        // The covariance's axes: the eigenvalues and the major axis's angle; y runs down the picture.
        const double mean = (options.covXX + options.covYY) / 2, diff = (options.covXX - options.covYY) / 2;
        const double root = std::sqrt(diff * diff + options.covXY * options.covXY);
        const double major = std::sqrt(std::max(0.0, mean + root)), minor = std::sqrt(std::max(0.0, mean - root));
        const double angle = 0.5 * std::atan2(2 * options.covXY, options.covXX - options.covYY) * 57.29577951308232;
        svg.marks += "<ellipse id=\"" + svg.Id("coverage-ellipse") + "\" cx=\"" + Num(p.x) + "\" cy=\"" + Num(p.y) +
                     "\" rx=\"" + Num(options.ellipseRadius * major * view.scale) + "\" ry=\"" +
                     Num(options.ellipseRadius * minor * view.scale) + "\" transform=\"rotate(" + Num(-angle) + " " +
                     Num(p.x) + " " + Num(p.y) + ")\" fill=\"none\" stroke=\"" + kBlue + "\" stroke-width=\"1\"/>\n";
        // Labels keep off its ring: 24 chords, turned as the SVG's rotate(-angle) turns it.
        const double a = options.ellipseRadius * major * view.scale, b = options.ellipseRadius * minor * view.scale;
        const double phi = -angle / 57.29577951308232, c = std::cos(phi), sn = std::sin(phi);
        const auto on = [&](int k) {
            const double t = 2 * 3.141592653589793 * k / 24, ex = a * std::cos(t), ey = b * std::sin(t);
            return Px{p.x + ex * c - ey * sn, p.y + ex * sn + ey * c};
        };
        for (int k = 0; k < 24; ++k) placer.Block(on(k), on(k + 1));
    }
    if (sampleInFrame) AppendCircle(svg.marks, p, 4.0, std::string("fill=\"") + kBlue + "\" stroke=\"white\"");
    placer.Block(Box{shown.x - 6, shown.y - 6, shown.x + 6, shown.y + 6});
    const Construction drawn =
        ok ? DrawConstruction(canvas, label, conditions, s, w, p, sampleInFrame) : Construction{};
    const std::string interval = DrawInterval(canvas, options);
    // Outside the frame, the legend's arrow says so; without a legend, the label does.
    const std::string sampleText =
        "sample (" + SixDigits(s.x) + ", " + SixDigits(s.y) + ")" +
        (sampleInFrame || options.legend != DrawOptions::Legend::None ? "" : " outside the frame");
    label(shown, drawn.side, 6.0, sampleText, labelSize, std::string("fill=\"") + kBlue + "\"");
    if (whiteInFrame) {
        const double len = std::hypot(p.x - w.x, p.y - w.y);
        const Px back = len > 0 ? Px{-(p.x - w.x) / len, -(p.y - w.y) / len} : Px{0.0, 1.0};
        label(w, back, 6.0, "white " + conditions.whiteName, labelSize, "");
    } else {
        label.Unplaced("white " + conditions.whiteName + " " + WhiteAt(white) + " outside the frame");
    }
    NameRegions(svg, placer, canvas.Frame(), options.regions, canvas.Size(kTickSize));  // off the construction
    canvas.WavelengthLabels();
    const double next =
        canvas.Legend(SampleLegend(canvas, ok, complementary, whiteInFrame, sampleInFrame, drawn, interval));
    canvas.Caption(options.legend == DrawOptions::Legend::None ? canvas.BelowTop() : next, label.UnplacedList());

    canvas.ClipToFrame();
    const std::string title = "Chromaticity diagram: " + caption;
    const std::string description = std::string(conditions.observer->label) + ", white " + conditions.whiteName +
                                    " at " + WhiteAt(white) + "; sample at (" + SixDigits(s.x) + ", " + SixDigits(s.y) +
                                    "); " + caption + (reason.empty() || !ok ? "" : "; warning: " + reason) + ".";
    return svg.Finish(title, description);
}

void BatchPoints::Add(const SampleResult& sample) {
    ++rows_;
    if (sample.status != 1) ++failed_;
    else if (sample.sign < 0) ++complementary_;
    else ++dominant_;
    if (Unreal(sample)) ++outsideLocus_;
    if (sample.x >= kX0 && sample.x <= kX1 && sample.y >= kY0 && sample.y <= kY1) {
        const int i = std::min(kBinsX - 1, static_cast<int>((sample.x - kX0) / kBin));
        const int j = std::min(kBinsY - 1, static_cast<int>((kY1 - sample.y) / kBin));
        ++bins_[static_cast<size_t>(j) * kBinsX + static_cast<size_t>(i)];
    } else {
        ++outsideFrame_;
    }
    if (std::isfinite(sample.white.x) && std::isfinite(sample.white.y) &&
        std::none_of(whites_.begin(), whites_.end(),
                     [&](const Xy& w) { return w.x == sample.white.x && w.y == sample.white.y; })) {
        if (whites_.size() < kWhiteLimit) whites_.push_back(sample.white);
        else moreWhites_ = true;
    }
    // Reservoir sampling: after n rows each of them is shown with probability limit / n.
    if (shown_.size() < limit_) {
        shown_.push_back(sample);
        return;
    }
    std::uniform_int_distribution<std::uint64_t> pick(0, rows_ - 1);
    const std::uint64_t k = pick(random_);
    if (k < limit_) shown_[static_cast<size_t>(k)] = sample;
}

namespace {

// Every row's bin of the density grid, in log steps of a light-to-dark ramp (one path per step, a run
// of bins of one step one rectangle); returns the fullest bin's count.
std::uint32_t DrawDensity(SvgDocument& svg, const View& view, const BatchPoints& points) {
    std::uint32_t most = 0;
    for (const std::uint32_t c : points.Bins()) most = std::max(most, c);
    // Log density in eight steps of a light-to-dark ramp, one path per step.
    static const char* const kRamp[8] = {"#c6dbef", "#9ecae1", "#6baed6", "#4292c6",
                                         "#2171b5", "#08519c", "#08306b", "#041a3d"};
    std::string steps[8];
    const double top = std::log10(static_cast<double>(std::max<std::uint32_t>(most, 2)));
    // The grid's cells where the frame shows them (for the whole diagram, its own corner and scale).
    const double cell = BatchPoints::kBin * view.scale;
    const Px origin = {kPlot.x0 + (BatchPoints::kX0 - view.xMin) * view.scale,
                       kPlot.y0 + (view.yMax - BatchPoints::kY1) * view.scale};
    auto step = [&](int i, int j) {
        const std::uint32_t c = points.Bins()[static_cast<size_t>(j) * BatchPoints::kBinsX + static_cast<size_t>(i)];
        return c == 0 ? -1 : std::min(7, static_cast<int>(8.0 * std::log10(static_cast<double>(c)) / top));
    };
    for (int j = 0; j < BatchPoints::kBinsY; ++j) {
        for (int i = 0; i < BatchPoints::kBinsX;) {  // a run of bins of one step is one rectangle
            const int k = step(i, j);
            int run = 1;
            while (i + run < BatchPoints::kBinsX && step(i + run, j) == k) ++run;
            if (k >= 0) {
                steps[k] += "M" + Num(origin.x + i * cell, 1) + " " + Num(origin.y + j * cell, 1) + "h" +
                            Num(run * cell, 1) + "v" + Num(cell, 1) + "h-" + Num(run * cell, 1) + "z";
            }
            i += run;
        }
    }
    for (int k = 0; k < 8; ++k) {
        if (!steps[k].empty()) svg.fill += std::string("<path d=\"") + steps[k] + "\" fill=\"" + kRamp[k] + "\"/>\n";
    }
    return most;
}

// One path per kind of result; each dot a zero-length stroke with round caps: a few bytes each.
void DrawDots(SvgDocument& svg, const View& view, const BatchPoints& points, double width) {
    std::string dots[4];
    for (const SampleResult& s : points.Shown()) {
        if (!view.InFrame({s.x, s.y})) continue;
        const Px p = view.ToPx({s.x, s.y});
        const int kind = s.status != 1 ? 2 : Unreal(s) ? 3 : s.sign < 0 ? 1 : 0;
        dots[kind] += "M" + Num(p.x, 1) + " " + Num(p.y, 1) + "h0";
    }
    const char* colours[4] = {kBlue, kRed, "#333", "#e07b00"};
    const char* ids[4] = {"dominant-dots", "complementary-dots", "failed-dots", "outside-locus-dots"};
    for (int k = 0; k < 4; ++k) {
        if (dots[k].empty()) continue;
        svg.fill += "<path id=\"" + svg.Id(ids[k]) + "\" d=\"" + dots[k] + "\" stroke=\"" + colours[k] +
                    "\" stroke-width=\"" + Num(width, 1) +
                    "\" stroke-linecap=\"round\" stroke-opacity=\"0.75\" fill=\"none\"/>\n";
    }
}

// The batch diagram's legend: the locus, the white or whites, the rows by kind (or the density's
// scale), and what was not drawn.
std::vector<std::pair<std::string, std::string>> BatchLegend(Canvas& canvas, const BatchPoints& points, bool oneWhite,
                                                             bool density, std::uint32_t most) {
    const View& view = canvas.Frame();
    const SvgDocument& svg = canvas.Svg();
    const std::uint64_t total = points.Rows();
    auto dot = [](const char* colour) {
        return DotSymbol(std::string("fill=\"") + colour + "\" fill-opacity=\"0.8\"");
    };
    std::vector<std::pair<std::string, std::string>> legend = {
        {LineSymbol("stroke=\"black\" stroke-width=\"1.3\""), "spectral locus (wavelengths in nm)"},
        {LineSymbol(std::string("stroke=\"") + kPurple + "\" stroke-width=\"1.3\""), "purple line"}};
    if (canvas.Fill() == DrawOptions::Fill::Colours) legend.emplace_back(FillSwatch(svg), "approximate sRGB colours");
    legend.emplace_back(oneWhite ? DotSymbol("fill=\"white\" stroke=\"black\" stroke-width=\"1.5\"")
                                 : DotSymbol("fill=\"none\" stroke=\"black\" stroke-width=\"1.2\""),
                        oneWhite ? "white point" : "the rows' white points");
    const std::uint64_t aboveHundred = points.OutsideLocus();
    if (density) {
        legend.emplace_back(
            "<rect x=\"0\" y=\"-6\" width=\"8\" height=\"12\" fill=\"#c6dbef\"/><rect x=\"8\" y=\"-6\" "
            "width=\"8\" height=\"12\" fill=\"#4292c6\"/><rect x=\"16\" y=\"-6\" width=\"8\" "
            "height=\"12\" fill=\"#041a3d\"/>",
            "rows per " + Num(BatchPoints::kBin, 3) + " square, log scale: 1 to " + Count(most));
        legend.emplace_back("", "dominant: " + Count(points.Dominant()) + ", complementary: " +
                                    Count(points.Complementary()) + ", no result: " + Count(points.Failed()));
        if (aboveHundred > 0)
            legend.emplace_back("", "of these, outside the locus (no real colour): " + Count(aboveHundred));
    } else {
        legend.emplace_back(dot(kBlue), "dominant: " + Count(points.Dominant()));
        legend.emplace_back(dot(kRed), "complementary: " + Count(points.Complementary()));
        if (aboveHundred > 0) {
            legend.emplace_back(dot("#e07b00"), "of these, outside the locus (no real colour): " + Count(aboveHundred));
        }
        legend.emplace_back(dot("#333"), "no result: " + Count(points.Failed()));
    }
    if (points.Unreadable() > 0) legend.emplace_back("", "unreadable, not drawn: " + Count(points.Unreadable()));
    // Dots are every row: a zoomed frame counts those it leaves out. A density is of the whole diagram's grid.
    const std::uint64_t outside =
        view.Zoomed() && !density
            ? static_cast<std::uint64_t>(std::count_if(points.Shown().begin(), points.Shown().end(),
                                                       [&](const SampleResult& r) {
                                                           return !view.InFrame({r.x, r.y});
                                                       }))
            : points.OutsideFrame();
    if (outside > 0) legend.emplace_back("", "outside the frame, not drawn: " + Count(outside));
    const std::uint64_t drawn = total - outside;
    legend.emplace_back("", density && view.Zoomed()
                                ? "the density of the rows in the zoomed frame; rows beyond it not drawn"
                            : density    ? "every row counted in the density"
                            : drawn == 1 ? "the row in the frame drawn"
                                         : "all " + Count(drawn) + " rows in the frame drawn");
    return legend;
}

}  // namespace

std::string BatchSvg(const Conditions& conditions, const BatchPoints& points, const DrawOptions& options) {
    const std::uint64_t total = points.Rows();
    const bool density = points.Shown().size() < total;  // more rows than dots can show: their density
    const std::vector<Xy>& whites = points.Whites();
    // One white for every row: the batch's, or the one its rows name (known by its chromaticity alone).
    const bool oneWhite = whites.size() <= 1 && !points.MoreWhites();
    const bool named = whites.empty() || (whites[0].x == conditions.white.x && whites[0].y == conditions.white.y);
    const Xy white = named ? conditions.white : whites[0];
    const std::string whiteName = named ? conditions.whiteName : "of every row";
    const std::string whiteText = oneWhite ? "white " + whiteName + " " + WhiteAt(white)
                                           : "several whites (" + std::string(points.MoreWhites() ? "more than " : "") +
                                                 Count(whites.size()) + ", each drawn as a ring)";
    const std::uint64_t rows = total + points.Unreadable();
    std::vector<std::string> lines = {Count(rows) + (rows == 1 ? " row: " : " rows: ") + Count(points.Dominant()) +
                                          " dominant, " + Count(points.Complementary()) + " complementary, " +
                                          Count(points.Failed()) + " without a result",
                                      std::string(conditions.observer->label) + ", " + whiteText};
    const std::string prefix =
        IdPrefix("batch " + std::to_string(conditions.observer->degrees) + lines[0] + lines[1] +
                 std::to_string(points.Shown().size()) + (points.Shown().empty() ? "" : Num(points.Shown()[0].x, 17)));
    const View view = ViewOf(options);
    Canvas canvas(*conditions.observer, lines, prefix,
                  options.fill == DrawOptions::Fill::Default ? DrawOptions::Fill::Grey : options.fill,
                  options.fontScale, options.legend, view);
    SvgDocument& svg = canvas.Svg();
    svg.ShowAt(options.width, options.height);

    DrawRegions(svg, canvas.Frame(), options.regions);
    NameRegions(svg, canvas.Placer(), canvas.Frame(), options.regions, canvas.Size(kTickSize));
    // Under the locus, the ticks and the labels: the dots, or the density of every row.
    const std::size_t n = points.Shown().size();
    const double width = n <= 100 ? 7.0 : n <= 1000 ? 5.0 : n <= 5000 ? 3.8 : 3.0;  // dot diameter by N
    std::uint32_t most = 0;
    if (density) {
        most = DrawDensity(svg, view, points);
    } else {
        DrawDots(svg, view, points, width);
    }
    auto whiteMark = [&](Xy white, bool main) {
        if (!view.InFrame(white)) return;
        const Px w = view.ToPx(white);
        AppendCircle(svg.marks, w, main ? 5.0 : 4.0,
                     main ? "fill=\"white\" stroke=\"black\" stroke-width=\"1.5\""
                          : "fill=\"none\" stroke=\"black\" stroke-width=\"1.2\"");
        canvas.Placer().Block(Box{w.x - 6, w.y - 6, w.x + 6, w.y + 6});
    };
    if (oneWhite) {
        whiteMark(white, true);
        TextPlace place{};
        const std::string name = named ? "white " + conditions.whiteName : "white";
        if (view.InFrame(white) &&
            canvas.Placer().Place(view.ToPx(white), {0.0, 1.0}, 7.0, name, canvas.Size(kLabelSize), place)) {
            svg.Text(place, name, canvas.Size(kLabelSize));
        }
    } else {
        for (const Xy& w : whites) whiteMark(w, false);
    }
    canvas.WavelengthLabels();
    const std::vector<std::pair<std::string, std::string>> legend =
        BatchLegend(canvas, points, oneWhite, density, most);
    canvas.Legend(legend);
    canvas.ClipToFrame();
    return svg.Finish("Chromaticity diagram of a batch of " + lines[0],
                      lines[0] + "; " + lines[1] + (density ? "; drawn as the density of the rows" : "") + ".");
}

}  // namespace calcframe::diagram
