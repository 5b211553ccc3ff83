#include "diagram/diagram.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <iterator>

#include "diagram/label_placer.h"
#include "diagram/chromaticity_colour.h"
#include "diagram/svg_document.h"
#include "calcframe/calcframe.h"
#include "client/observer.h"
#include "locus/locus_selection.h"

namespace calcframe::diagram {
namespace {

// The frame: x 0 to 0.8, y 0 to 0.9 at 600 units per chromaticity unit; the legend to its right.
constexpr double kScale = 600.0, kXMax = 0.8, kYMax = 0.9;
constexpr double kLeft = 58.0, kTop = 78.0, kLegendWidth = 250.0, kBottom = 48.0;
constexpr double kPlotWidth = kXMax * kScale, kPlotHeight = kYMax * kScale;
constexpr double kWidth = kLeft + kPlotWidth + 18.0 + kLegendWidth, kHeight = kTop + kPlotHeight + kBottom;
constexpr Box kPlot = {kLeft, kTop, kLeft + kPlotWidth, kTop + kPlotHeight};

constexpr const char* kRed = "#c8102e";
constexpr const char* kBlue = "#1f4e9c";
constexpr const char* kPurple = "#a020a0";

Px ToPx(Xy p) { return {kLeft + p.x * kScale, kTop + (kYMax - p.y) * kScale}; }

bool InFrame(Xy p) { return p.x >= 0.0 && p.x <= kXMax && p.y >= 0.0 && p.y <= kYMax; }

// Six significant digits, as a sample's coordinates are labelled.
std::string SixDigits(double v) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6);
    return {text, result.ptr};
}

std::string ObserverText(int degrees) {
    return degrees == 10 ? "CIE 1964 10\xC2\xB0 observer" : "CIE 1931 2\xC2\xB0 observer";
}

// The observer's locus as the plug-in holds it; the purple line joins its first and last entries.
std::vector<Xy> LocusPoints(int degrees) {
    const SpectralLocus& locus = LocusFor(client::ObserverCode(degrees));
    std::vector<Xy> points(std::size(locus));
    std::transform(std::begin(locus), std::end(locus), points.begin(), [](const LocusPoint& p) { return Xy{p.x, p.y}; });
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
    };

public:
    Canvas(int degrees, const std::vector<std::string>& caption)
        : svg_(kWidth, kHeight), placer_({2.0, 2.0, kPlot.x1 + 16.0, kHeight - 2.0}), locus_(LocusPoints(degrees)) {
        // Labels may sit in the margins, never on the frame, the axis labels or the caption.
        const Px corners[4] = {{kPlot.x0, kPlot.y0}, {kPlot.x1, kPlot.y0}, {kPlot.x1, kPlot.y1}, {kPlot.x0, kPlot.y1}};
        for (int i = 0; i < 4; ++i) placer_.Block(corners[i], corners[(i + 1) % 4]);
        svg_.back += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
        for (size_t i = 0; i < caption.size() && i < 3; ++i) {
            const double y = 22.0 + 17.0 * static_cast<double>(i);
            placer_.Block(svg_.TextFrom(10.0, y, caption[i], i == 0 ? 14.0 : 12.0, i == 0 ? "font-weight=\"bold\"" : ""));
        }
        Grid();
        Locus();
    }

    SvgDocument& Svg() { return svg_; }
    LabelPlacer& Placer() { return placer_; }
    const std::vector<Xy>& LocusPointsXy() const { return locus_; }

    // Wavelength labels along the outward normal, wherever they fit; a label that fits nowhere is left out.
    void WavelengthLabels() {
        for (const Tick& t : ticks_) {
            TextPlace place{};
            // Near its own tick or not at all: a label moved far would name the wrong point. Inside the
            // frame where it fits, so that it is not read as an axis label; in the margin otherwise.
            const Box all = placer_.Area();
            placer_.SetArea({kPlot.x0 + 1, kPlot.y0 + 1, kPlot.x1 - 1, kPlot.y1 - 1});
            std::string label = std::to_string(t.nm);
            bool placed = placer_.Place(t.end, t.normal, 2.0, label, 10.0, place, 0.75);
            placer_.SetArea(all);
            if (!placed) {
                label += " nm";  // beside the axis numbers, it says what it is
                placed = placer_.Place(t.end, t.normal, 2.0, label, 10.0, place, 0.75);
            }
            if (placed) svg_.Text(place, label, 10.0);
        }
    }

    void Legend(const std::vector<std::pair<std::string, std::string>>& entries) {
        const double x = kPlot.x1 + 18.0;
        double y = kTop + 6.0;
        svg_.marks += "<g id=\"legend\">\n";
        for (const auto& [symbol, label] : entries) {
            svg_.marks += "<g transform=\"translate(" + Num(x) + "," + Num(y) + ")\">" + symbol + "</g>\n";
            svg_.TextFrom(x + 30.0, y + 4.0, label, 11.0);
            y += 20.0;
        }
        svg_.marks += "</g>\n";
    }

private:
    void Grid() {
        std::string& g = svg_.back;
        for (int i = 0; i <= 8; ++i) {
            const double x = i * 0.1;
            if (i > 0 && i < 8) AppendLine(g, ToPx({x, 0}), ToPx({x, kYMax}), "stroke=\"#e3e3e3\"");
            const Px p = ToPx({x, 0});
            AxisLabel(LabelPlacer::Centred(p.x, p.y + 14.0, Num(x, 1), 11.0), Num(x, 1));
        }
        for (int i = 0; i <= 9; ++i) {
            const double y = i * 0.1;
            if (i > 0 && i < 9) AppendLine(g, ToPx({0, y}), ToPx({kXMax, y}), "stroke=\"#e3e3e3\"");
            const Px p = ToPx({0, y});
            AxisLabel(LabelPlacer::Centred(p.x - 18.0, p.y, Num(y, 1), 11.0), Num(y, 1));
        }
        g += "<rect x=\"" + Num(kPlot.x0) + "\" y=\"" + Num(kPlot.y0) + "\" width=\"" + Num(kPlotWidth) +
             "\" height=\"" + Num(kPlotHeight) + "\" fill=\"none\" stroke=\"#888\"/>\n";
        AxisLabel(LabelPlacer::Centred(kPlot.x1 - 8.0, kPlot.y1 + 34.0, "x", 13.0), "x", 13.0, "font-style=\"italic\"");
        AxisLabel(LabelPlacer::Centred(kPlot.x0 - 40.0, kPlot.y0 + 8.0, "y", 13.0), "y", 13.0, "font-style=\"italic\"");
    }

    void AxisLabel(const TextPlace& at, const std::string& text, double size = 11.0,
                   const std::string& style = "fill=\"#555\"") {
        svg_.Text(at, text, size, style);
        placer_.Block(at.box);
    }

    void Locus() {
        std::string path;
        for (const Xy& p : locus_) {
            const Px q = ToPx(p);
            path += (path.empty() ? "M" : "L") + Num(q.x, 1) + "," + Num(q.y, 1);
        }
        // The painted plane, seen only inside the locus: a small image the renderer smooths.
        svg_.fill += "<clipPath id=\"locus-area\"><path d=\"" + path + "Z\"/></clipPath>\n";
        svg_.fill += "<image x=\"" + Num(kPlot.x0) + "\" y=\"" + Num(kPlot.y0) + "\" width=\"" + Num(kPlotWidth) +
                     "\" height=\"" + Num(kPlotHeight) + "\" preserveAspectRatio=\"none\" opacity=\"0.85\" " +
                     "clip-path=\"url(#locus-area)\" href=\"" + SpectralFillUri(0.0, kXMax, 0.0, kYMax, 96, 108) +
                     "\"/>\n";
        svg_.lines += "<path id=\"locus\" d=\"" + path + "\" fill=\"none\" stroke=\"black\" stroke-width=\"1.3\"/>\n";
        AppendLine(svg_.lines, ToPx(locus_.front()), ToPx(locus_.back()),
                  std::string("id=\"purple-line\" stroke=\"") + kPurple + "\" stroke-width=\"1.3\"");
        for (size_t i = 1; i < locus_.size(); ++i) placer_.Block(ToPx(locus_[i - 1]), ToPx(locus_[i]));
        placer_.Block(ToPx(locus_.front()), ToPx(locus_.back()));

        for (int nm : {380, 460, 470, 480, 490, 500, 510, 520, 530, 540, 550, 560, 570, 580, 590, 600, 620, 700}) {
            const auto i = static_cast<size_t>(nm - kFirstWavelength);
            // Outward normal in screen units: the locus runs clockwise on screen, so it is the tangent
            // turned a quarter to the left, y down.
            const Px a = ToPx(locus_[i - 1]), b = ToPx(locus_[i + 1]), p = ToPx(locus_[i]);
            const double tx = b.x - a.x, ty = b.y - a.y, len = std::hypot(tx, ty);
            if (len == 0) continue;
            const Px n = {ty / len, -tx / len};
            const Px end = {p.x + 6.0 * n.x, p.y + 6.0 * n.y};
            AppendLine(svg_.lines, p, end, "stroke=\"black\"");
            placer_.Block(p, end);
            ticks_.push_back({nm, end, n});
        }
    }

    SvgDocument svg_;
    LabelPlacer placer_;
    std::vector<Xy> locus_;
    std::vector<Tick> ticks_;
};

std::string LineSymbol(const std::string& style) {
    return "<line x1=\"0\" y1=\"0\" x2=\"24\" y2=\"0\" " + style + "/>";
}

std::string DotSymbol(const std::string& style) { return "<circle cx=\"12\" cy=\"0\" r=\"4\" " + style + "/>"; }

const char* FillSwatch() {
    return "<rect x=\"0\" y=\"-6\" width=\"24\" height=\"12\" fill=\"url(#swatch)\"/>"
           "<linearGradient id=\"swatch\"><stop offset=\"0\" stop-color=\"#3050ff\"/>"
           "<stop offset=\"0.5\" stop-color=\"#40e070\"/><stop offset=\"1\" stop-color=\"#ff3030\"/>"
           "</linearGradient>";
}

// A point outside the frame: a marker on the frame's edge with an arrow pointing where it lies.
Px EdgeMark(SvgDocument& svg, Px at, Px inside) {
    const Px c = {std::clamp(at.x, kPlot.x0 + 6, kPlot.x1 - 6), std::clamp(at.y, kPlot.y0 + 6, kPlot.y1 - 6)};
    const double dx = at.x - c.x, dy = at.y - c.y, len = std::hypot(dx, dy);
    const Px u = len > 0 ? Px{dx / len, dy / len} : Px{1.0, 0.0};
    const Px tip = {c.x + 4 * u.x, c.y + 4 * u.y}, base = {c.x - 8 * u.x, c.y - 8 * u.y};
    const Px l = {base.x - 5 * u.y, base.y + 5 * u.x}, r = {base.x + 5 * u.y, base.y - 5 * u.x};
    svg.marks += "<path d=\"M" + Num(tip.x) + "," + Num(tip.y) + "L" + Num(l.x) + "," + Num(l.y) + "L" + Num(r.x) +
                 "," + Num(r.y) + "Z\" fill=\"" + kBlue + "\"/>\n";
    (void)inside;
    return c;
}

}  // namespace

Conditions DrawingConditions(const client::Conditions& conditions) {
    return {conditions.observerDegrees, client::WhiteChromaticity(conditions), conditions.whiteName};
}

SampleResult SampleOf(double x, double y, const client::AbsoluteOutcome& o) {
    return {x, y, o.status, o.result.wavelength, o.result.purity, o.result.sign};
}

std::string SampleSvg(const Conditions& conditions, const SampleResult& s, const std::string& reason) {
    const bool ok = s.status == 1;
    const bool complementary = ok && s.sign < 0;
    const Xy white = conditions.white, sample = {s.x, s.y};
    std::string caption = ok ? std::string(complementary ? "complementary wavelength " : "dominant wavelength ") +
                                   Num(s.wavelength, 2) + " nm, excitation purity " + Num(s.purity, 2) + " %"
                             : "no result: " + reason;
    std::vector<std::string> lines = Wrapped(caption, 80);
    if (ok && !reason.empty()) lines.push_back("warning: " + reason);
    lines.push_back(ObserverText(conditions.observerDegrees) + ", white " + conditions.whiteName + " (" +
                    Num(white.x, 4) + ", " + Num(white.y, 4) + ")");
    Canvas canvas(conditions.observerDegrees, lines);
    SvgDocument& svg = canvas.Svg();
    LabelPlacer& placer = canvas.Placer();

    const Px w = ToPx(white), p = ToPx(sample);
    // Construction lines are cut at the frame, and keep labels off them.
    auto ray = [&](Px a, Px b, const std::string& style) {
        if (!LabelPlacer::Clip(a, b, kPlot)) return;
        AppendLine(svg.lines, a, b, style);
        placer.Block(a, b);
    };
    Px side = {0.0, -1.0};  // labels keep to one side of the ray
    if (ok) {
        // Where the ray from the white through the sample meets the locus or the purple line.
        const double stretch = s.purity != 0.0 ? 100.0 / s.purity : 1.0;
        const Xy end = {white.x + (sample.x - white.x) * stretch, white.y + (sample.y - white.y) * stretch};
        const Px e = ToPx(end);
        ray(w, e, std::string("stroke=\"") + kRed + "\" stroke-width=\"1.6\"");
        if (s.purity > 100.0) ray(e, p, std::string("stroke=\"") + kRed + "\" stroke-dasharray=\"2,3\"");
        const double len = std::hypot(e.x - w.x, e.y - w.y);
        if (len > 0) side = {-(e.y - w.y) / len, (e.x - w.x) / len};
        Px labelAt = e, out = len > 0 ? Px{(e.x - w.x) / len, (e.y - w.y) / len} : Px{1.0, 0.0};
        if (InFrame(end)) AppendCircle(svg.marks, e, 3.0, std::string("fill=\"") + kRed + "\"");
        if (complementary) {
            // The complementary locus point, on the far side of the white.
            const Xy spectral = LocusAt(canvas.LocusPointsXy(), -s.wavelength);
            const Px c = ToPx(spectral);
            ray(w, c, std::string("stroke=\"") + kRed + "\" stroke-dasharray=\"6,4\"");
            AppendCircle(svg.marks, c, 3.5, std::string("fill=\"white\" stroke=\"") + kRed + "\" stroke-width=\"1.5\"");
            const double cl = std::hypot(c.x - w.x, c.y - w.y);
            labelAt = c;
            out = cl > 0 ? Px{(c.x - w.x) / cl, (c.y - w.y) / cl} : out;
        }
        TextPlace place{};
        const std::string nm = Num(std::fabs(s.wavelength), 2) + " nm" + (complementary ? " (complementary)" : "");
        if (placer.Place(labelAt, out, 4.0, nm, 12.0, place)) {
            svg.Text(place, nm, 12.0, std::string("fill=\"") + kRed + "\" font-weight=\"bold\"");
        }
        // The purity beside the middle of the ray from the white to the sample.
        const Px mid = {(w.x + std::clamp(p.x, kPlot.x0, kPlot.x1)) / 2, (w.y + std::clamp(p.y, kPlot.y0, kPlot.y1)) / 2};
        const std::string purity = "purity " + Num(s.purity, 2) + " %";
        if (placer.Place(mid, {-side.x, -side.y}, 4.0, purity, 11.0, place)) {
            svg.Text(place, purity, 11.0, std::string("fill=\"") + kRed + "\"");
        }
    }

    if (InFrame(white)) {
        AppendCircle(svg.marks, w, 4.5, "fill=\"white\" stroke=\"black\" stroke-width=\"1.3\"");
        placer.Block(Box{w.x - 5, w.y - 5, w.x + 5, w.y + 5});
    }
    const bool sampleInFrame = InFrame(sample);
    const Px shown = sampleInFrame ? p : EdgeMark(svg, p, w);
    if (sampleInFrame) AppendCircle(svg.marks, p, 4.0, std::string("fill=\"") + kBlue + "\" stroke=\"white\"");
    placer.Block(Box{shown.x - 5, shown.y - 5, shown.x + 5, shown.y + 5});
    TextPlace place{};
    const std::string sampleText = "sample (" + SixDigits(s.x) + ", " + SixDigits(s.y) + ")" +
                                   (sampleInFrame ? "" : " outside the frame");
    if (placer.Place(shown, side, 6.0, sampleText, 11.0, place)) {
        svg.Text(place, sampleText, 11.0, std::string("fill=\"") + kBlue + "\"");
    }
    if (InFrame(white)) {
        const std::string whiteText = "white " + conditions.whiteName;
        const double len = std::hypot(p.x - w.x, p.y - w.y);
        const Px back = len > 0 ? Px{-(p.x - w.x) / len, -(p.y - w.y) / len} : Px{0.0, 1.0};
        if (placer.Place(w, back, 6.0, whiteText, 11.0, place)) svg.Text(place, whiteText, 11.0);
    }
    canvas.WavelengthLabels();
    canvas.Legend({{LineSymbol("stroke=\"black\" stroke-width=\"1.3\""), "spectral locus"},
                   {LineSymbol(std::string("stroke=\"") + kPurple + "\" stroke-width=\"1.3\""), "purple line"},
                   {FillSwatch(), "approximate sRGB colours"},
                   {DotSymbol("fill=\"white\" stroke=\"black\" stroke-width=\"1.3\""), "white point"},
                   {DotSymbol(std::string("fill=\"") + kBlue + "\""), "sample"},
                   {LineSymbol(std::string("stroke=\"") + kRed + "\" stroke-width=\"1.6\""), "white to locus, via sample"},
                   {LineSymbol(std::string("stroke=\"") + kRed + "\" stroke-dasharray=\"6,4\""),
                    "complementary direction"}});

    const std::string title = "Chromaticity diagram: " + caption;
    const std::string description = ObserverText(conditions.observerDegrees) + ", white " + conditions.whiteName +
                                    " at (" + Num(white.x, 4) + ", " + Num(white.y, 4) + "); sample at (" +
                                    SixDigits(s.x) + ", " + SixDigits(s.y) + "); " + caption +
                                    (reason.empty() || !ok ? "" : "; warning: " + reason) + ".";
    return svg.Finish(title, description);
}

void BatchPoints::Add(const SampleResult& sample) {
    ++rows_;
    if (sample.status != 1) ++failed_;
    else if (sample.sign < 0) ++complementary_;
    else ++dominant_;
    // Reservoir sampling: after n rows each of them is shown with probability limit / n.
    if (shown_.size() < limit_) {
        shown_.push_back(sample);
        return;
    }
    std::uniform_int_distribution<std::uint64_t> pick(0, rows_ - 1);
    const std::uint64_t k = pick(random_);
    if (k < limit_) shown_[static_cast<size_t>(k)] = sample;
}

std::string BatchSvg(const Conditions& conditions, const BatchPoints& points) {
    const std::uint64_t total = points.Rows();
    const bool sampled = points.Shown().size() < total;
    std::vector<std::string> lines = {
        "batch of " + std::to_string(total + points.Unreadable()) + " rows: " + std::to_string(points.Dominant()) +
            " dominant, " + std::to_string(points.Complementary()) + " complementary, " +
            std::to_string(points.Failed()) + " without a result",
        ObserverText(conditions.observerDegrees) + ", white " + conditions.whiteName + " (" +
            Num(conditions.white.x, 4) + ", " + Num(conditions.white.y, 4) + ")"};
    Canvas canvas(conditions.observerDegrees, lines);
    SvgDocument& svg = canvas.Svg();

    // One path per kind of result; each dot is a zero-length stroke with round caps: a few bytes each.
    std::string dots[3];
    std::uint64_t outside = 0;
    for (const SampleResult& s : points.Shown()) {
        if (!InFrame({s.x, s.y})) {
            ++outside;
            continue;
        }
        const Px p = ToPx({s.x, s.y});
        const int kind = s.status != 1 ? 2 : s.sign < 0 ? 1 : 0;
        dots[kind] += "M" + Num(p.x, 1) + " " + Num(p.y, 1) + "h0";
    }
    const char* colours[3] = {kBlue, kRed, "#777"};
    const char* ids[3] = {"dominant", "complementary", "failed"};
    for (int k = 0; k < 3; ++k) {
        if (dots[k].empty()) continue;
        svg.marks += std::string("<path id=\"") + ids[k] + "-dots\" d=\"" + dots[k] + "\" stroke=\"" + colours[k] +
                     "\" stroke-width=\"3.2\" stroke-linecap=\"round\" stroke-opacity=\"0.7\" fill=\"none\"/>\n";
    }
    const Px w = ToPx(conditions.white);
    if (InFrame(conditions.white)) {
        AppendCircle(svg.marks, w, 5.0, "fill=\"white\" stroke=\"black\" stroke-width=\"1.5\"");
        canvas.Placer().Block(Box{w.x - 6, w.y - 6, w.x + 6, w.y + 6});
        TextPlace place{};
        const std::string whiteText = "white " + conditions.whiteName;
        if (canvas.Placer().Place(w, {0.0, 1.0}, 7.0, whiteText, 11.0, place)) svg.Text(place, whiteText, 11.0);
    }
    canvas.WavelengthLabels();
    auto dot = [](const char* colour) { return DotSymbol(std::string("fill=\"") + colour + "\" fill-opacity=\"0.8\""); };
    std::vector<std::pair<std::string, std::string>> legend = {
        {LineSymbol("stroke=\"black\" stroke-width=\"1.3\""), "spectral locus"},
        {LineSymbol(std::string("stroke=\"") + kPurple + "\" stroke-width=\"1.3\""), "purple line"},
        {FillSwatch(), "approximate sRGB colours"},
        {DotSymbol("fill=\"white\" stroke=\"black\" stroke-width=\"1.5\""), "white point"},
        {dot(kBlue), "dominant: " + std::to_string(points.Dominant())},
        {dot(kRed), "complementary: " + std::to_string(points.Complementary())},
        {dot("#777"), "no result: " + std::to_string(points.Failed())}};
    if (points.Unreadable() > 0) legend.emplace_back("", "unreadable, not drawn: " + std::to_string(points.Unreadable()));
    legend.emplace_back("", sampled ? "random sample: " + std::to_string(points.Shown().size()) + " of " +
                                          std::to_string(total)
                                    : "all " + std::to_string(total) + " rows shown");
    if (outside > 0) legend.emplace_back("", "outside the frame: " + std::to_string(outside));
    canvas.Legend(legend);
    return svg.Finish("Chromaticity diagram of a batch: " + lines[0],
                      lines[0] + "; " + lines[1] + (sampled ? "; a uniform random sample of the rows is drawn" : "") +
                          ".");
}

}  // namespace calcframe::diagram
