// The diagrams as a renderer sees them: librsvg parses each one and reports where every label landed,
// so overlaps and clipping are measured on the real glyphs, not on the layout's own estimates.
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "diagram/diagram.h"
#include "diagram/svg_document.h"

namespace calcframe::diagram {
namespace {

struct Rect {
    double x0, y0, x1, y1;
};

// The diagram's text as a reader sees it: every text element's content, a blank between them.
std::string TextOf(const std::string& svg) {
    std::string out;
    for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
        const size_t open = svg.find('>', at), close = svg.find("</text>", open);
        if (svg.substr(at, open - at).find("aria-hidden") != std::string::npos) continue;  // a halo
        out += svg.substr(open + 1, close - open - 1) + " ";
    }
    return out;
}

// "cf1234abcd-", the diagram's id prefix with its dash ("" for a hand-written SVG without one).
std::string IdPrefixOf(const std::string& svg) {
    const size_t label = svg.find("-label-1\"");
    if (label == std::string::npos) return "";
    const size_t id = svg.rfind("id=\"", label);
    return svg.substr(id + 4, label + 1 - (id + 4));
}

// Parses `svg`, writes it and its PNG rendering under the build folder for a person to look at, and
// returns the ink box of every label.
std::vector<Rect> LabelBoxes(const std::string& name, const std::string& svg, Rect& view, Rect& ink) {
    GError* error = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    EXPECT_NE(h, nullptr) << name << ": not valid SVG: " << (error != nullptr ? error->message : "");
    if (h == nullptr) return {};
    gdouble w = 0, hh = 0;
    rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hh);
    view = {0, 0, w, hh};
    const RsvgRectangle viewport = {0, 0, w, hh};
    RsvgRectangle inkRect, logical;
    EXPECT_TRUE(rsvg_handle_get_geometry_for_layer(h, nullptr, &viewport, &inkRect, &logical, &error));
    ink = {inkRect.x, inkRect.y, inkRect.x + inkRect.width, inkRect.y + inkRect.height};

    std::vector<Rect> boxes;
    const std::string prefix = IdPrefixOf(svg);
    for (int i = 1;; ++i) {
        const std::string name = prefix + "label-" + std::to_string(i);
        if (svg.find("id=\"" + name + "\"") == std::string::npos) break;
        RsvgRectangle r;
        EXPECT_TRUE(rsvg_handle_get_geometry_for_layer(h, ("#" + name).c_str(), &viewport, &r, &logical, &error))
            << name;
        boxes.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
    }

    const std::filesystem::path dir = std::filesystem::path(CALCFRAME_DIAGRAM_OUT);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / (name + ".svg"), std::ios::binary) << svg;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w * 2), static_cast<int>(hh * 2));
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle scaled = {0, 0, w * 2, hh * 2};
    EXPECT_TRUE(rsvg_handle_render_document(h, cr, &scaled, &error)) << name;
    cairo_surface_write_to_png(surface, (dir / (name + ".png")).string().c_str());
    // Every label is dark on light where librsvg drew it (a halo drawn over its text would hide it).
    cairo_surface_flush(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (size_t k = 0; k < boxes.size(); ++k) {
        int darkest = 255;
        for (int y = static_cast<int>(boxes[k].y0 * 2); y < static_cast<int>(boxes[k].y1 * 2); ++y) {
            for (int x = static_cast<int>(boxes[k].x0 * 2); x < static_cast<int>(boxes[k].x1 * 2); ++x) {
                if (x < 0 || y < 0 || x >= static_cast<int>(w * 2) || y >= static_cast<int>(hh * 2)) continue;
                const unsigned char* px = pixels + y * stride + x * 4;  // B, G, R, A
                darkest = std::min(darkest, (px[0] + px[1] * 2 + px[2]) / 4);
            }
        }
        EXPECT_LT(darkest, 150) << name << ": label " << k + 1 << " has no dark pixels: hidden by its halo?";
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(h);
    return boxes;
}

// What keeps a diagram from being readable: labels that overlap (their halos may touch), labels or
// drawing outside the picture.
std::vector<std::string> Problems(const std::string& name, const std::string& svg) {
    Rect view = {}, ink = {};
    const std::vector<Rect> boxes = LabelBoxes(name, svg, view, ink);
    // A zoomed frame's drawing is cut by its clip path, which librsvg's ink box does not apply: the ink is
    // that of the rest, the clip's rectangle being the frame.
    const std::string clipped = "<g clip-path=\"url(#" + IdPrefixOf(svg) + "frame)\">";
    if (const size_t at = svg.find(clipped); at != std::string::npos) {
        const size_t end = svg.find("</g>", at);
        EXPECT_EQ(svg.find("<g", at + 1), svg.find("<g", end)) << name << ": a group inside the clipped one";
        const std::string rest = svg.substr(0, at) + svg.substr(end + 4);
        Rect restView = {};
        LabelBoxes(name + "_unclipped", rest, restView, ink);
    }
    std::vector<std::string> problems;
    constexpr double kTouch = 0.6;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Rect& a = boxes[i];
        if (!(a.x0 >= view.x0 && a.y0 >= view.y0 && a.x1 <= view.x1 && a.y1 <= view.y1)) {
            problems.push_back("label-" + std::to_string(i + 1) + " leaves the picture");
        }
        for (size_t j = 0; j < i; ++j) {
            const Rect& b = boxes[j];
            if (a.x0 + kTouch < b.x1 && b.x0 + kTouch < a.x1 && a.y0 + kTouch < b.y1 && b.y0 + kTouch < a.y1) {
                problems.push_back("label-" + std::to_string(i + 1) + " overlaps label-" + std::to_string(j + 1));
            }
        }
    }
    if (!(ink.x0 >= view.x0 - 0.5 && ink.y0 >= view.y0 - 0.5 && ink.x1 <= view.x1 + 0.5 && ink.y1 <= view.y1 + 0.5)) {
        problems.push_back("something is drawn outside the view box");
    }
    return problems;
}

void ExpectReadable(const std::string& name, const std::string& svg) {
    EXPECT_EQ(Problems(name, svg), std::vector<std::string>{}) << name;
    EXPECT_GT(std::count(svg.begin(), svg.end(), '\n'), 20) << name;
    const std::string prefix = IdPrefixOf(svg);
    EXPECT_EQ(prefix.size(), 11u) << name << ": every id carries the diagram's prefix";
    const bool legend = svg.find(">spectral locus") != std::string::npos;  // unless drawn without one
    for (const std::string& part :
         {std::string("<title>"), std::string("<desc>"), legend ? "id=\"" + prefix + "legend\"" : std::string("<svg"),
          "id=\"" + prefix + "purple-line\"", "id=\"" + prefix + "label-20\""}) {
        EXPECT_NE(svg.find(part), std::string::npos) << name << " lacks " << part;
    }
    if (svg.find("<image") != std::string::npos) {
        EXPECT_NE(svg.find("clip-path=\"url(#" + prefix + "locus-area)\""), std::string::npos) << name;
    }
    EXPECT_EQ(svg.find("paint-order"), std::string::npos) << name << ": CSS that CairoSVG lacks";
    EXPECT_FALSE(std::regex_search(svg, std::regex("[^a-z]nan[^a-z]"))) << name << ": a NaN printed";
}

// The check itself sees an overlap and a label cut off by the edge.
TEST(Diagram, TheReadabilityCheckFindsFaults) {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" viewBox=\"0 0 200 100\">"
        "<text id=\"label-1\" x=\"20\" y=\"50\" font-size=\"12\">overlapping</text>"
        "<text id=\"label-2\" x=\"40\" y=\"52\" font-size=\"12\">labels</text>"
        "<text id=\"label-3\" x=\"180\" y=\"90\" font-size=\"12\">cut off</text></svg>";
    EXPECT_EQ(Problems("faulty", svg),
              (std::vector<std::string>{"label-2 overlaps label-1", "label-3 leaves the picture",
                                        "something is drawn outside the view box"}));
}

const Conditions kE2 = {&kObservers[0], {1.0 / 3.0, 1.0 / 3.0}, "E"};
const Conditions kE10 = {&kObservers[1], {1.0 / 3.0, 1.0 / 3.0}, "E"};
const Conditions kD65 = {&kObservers[0], {0.31272661468101209, 0.32902313032606195}, "D65"};

TEST(Diagram, OneSampleStaysReadable) {
    const struct {
        const char* name;
        Conditions conditions;
        SampleResult sample;
        const char* reason;
        const char* expected;
    } cases[] = {
        {"dominant_2deg_d65",
         kD65,
         {0.45, 0.41, 1, 583.857203035546, 61.060328499347804, 1},
         "",
         "dominant wavelength 583.86 nm"},
        {"complementary_2deg",
         kE2,
         {0.30, 0.20, 1, -563.7167220281572, 46.26869505269429, -1},
         "",
         "563.72 nm (complementary)"},
        {"red_end_10deg", kE10, {0.62, 0.33, 1, 627.3, 92.1, 1}, "", "627.30 nm"},
        {"complementary_10deg", kE10, {0.35, 0.15, 1, -551.2, 70.0, -1}, "", "551.20 nm (complementary)"},
        {"outlier",
         kE2,
         {3.0, 3.0, 1, 578.055123548, 1604.626014236, 1},
         "sample outside the spectral locus (purity above 100 %)",
         "sample (3, 3)"},
        {"failed",
         kE2,
         {1.0 / 3.0, 1.0 / 3.0, 0, 3.4e38, 3.4e38, 3.4e38},
         "sample at the white point",
         "no result: sample at the white point"},
    };
    for (const auto& c : cases) {
        const std::string svg = SampleSvg(c.conditions, c.sample, c.reason);
        EXPECT_NE(TextOf(svg).find(c.expected), std::string::npos) << c.name << " lacks " << c.expected;
        ExpectReadable(c.name, svg);
    }
}

// One row is counted as one row, in the caption and in the legend.
TEST(Diagram, OneRowIsARow) {
    BatchPoints points;
    points.Add({0.45, 0.41, 1, 583.3, 58.1, 1.0});
    const std::string text = TextOf(BatchSvg(kE2, points));
    EXPECT_NE(text.find("1 row: 1 dominant, 0 complementary, 0 without a result"), std::string::npos) << text;
    EXPECT_NE(text.find("the row in the frame drawn"), std::string::npos) << text;
    EXPECT_EQ(text.find("1 rows"), std::string::npos) << text;
}

TEST(Diagram, ABatchIsDotsWithCountsAndStaysSmall) {
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> x(-0.1, 0.8), y(-0.1, 0.9);
    for (const size_t rows : {size_t{10000}, size_t{1000000}}) {
        BatchPoints points;
        for (size_t i = 0; i < rows; ++i) {
            const double sx = x(random), sy = y(random);
            const int kind = static_cast<int>(i % 7);
            points.Add({sx, sy, kind == 6 ? 0 : 1, kind < 4 ? 550.0 : -550.0, 50.0, kind < 4 ? 1.0 : -1.0});
        }
        points.AddUnreadable();
        const std::string svg = BatchSvg(kE2, points);
        const std::string name = "batch_" + std::to_string(rows);
        EXPECT_LT(svg.size(), 400u * 1024) << name;
        std::printf("%s: %zu bytes\n", name.c_str(), svg.size());
        EXPECT_NE(TextOf(svg).find("unreadable, not drawn: 1"), std::string::npos) << name;
        const std::string shown =
            rows <= BatchPoints::kDefaultLimit ? "rows in the frame drawn" : "every row counted in the density";
        const std::string text = TextOf(svg);
        EXPECT_NE(text.find(shown), std::string::npos) << name << ": " << text;
        EXPECT_NE(text.find("not drawn: " + Count(points.OutsideFrame())), std::string::npos) << name << ": " << text;
        if (rows <= BatchPoints::kDefaultLimit) {
            for (const char* id : {"dominant-dots\"", "complementary-dots\"", "failed-dots\""}) {
                EXPECT_NE(svg.find(IdPrefixOf(svg) + id), std::string::npos) << name << " lacks " << id;
            }
        }
        ExpectReadable(name, svg);
    }
}

// Every construction label is drawn by its anchor or listed under the legend, never dropped, for the
// cases that once lost theirs and for a grid of samples over the whole plane; none overlaps another.
TEST(Diagram, NoConstructionLabelIsDropped) {
    const Conditions oddWhite = {&kObservers[0], {0.3, 0.1}, "30,10,60"};
    const struct {
        const char* name;
        Conditions conditions;
        SampleResult sample;
    } cases[] = {
        {"violet_corner", kE2, {0.17, 0.01, 1, 430.8934782731043, 99.12741913912451, 1}},
        {"green_top", kE2, {0.07, 0.83, 1, 516.2, 98.0, 1}},
        {"red_end", kE2, {0.7347, 0.2653, 1, -493.89, 99.9, -1}},
        {"odd_white", oddWhite, {0.8, 0.15, 1, 6402.76, 91.67, 1}},
        {"far_corner", kE2, {3.0, 3.0, 1, 578.06, 1604.63, 1}},
        {"left_outside", kE2, {-1.0, 0.5, 1, 491.0, 300.0, 1}},
        {"right_outside", kE2, {1.5, 0.2, 1, -495.0, 250.0, -1}},
    };
    auto check = [](const std::string& name, const Conditions& c, const SampleResult& s) {
        const std::string svg = SampleSvg(c, s, "");
        const std::string nm = Num(std::fabs(s.wavelength), 2) + " nm";
        for (const std::string& text : {std::string("sample ("), nm, std::string("white ") + c.whiteName}) {
            EXPECT_NE(svg.find(">" + text), std::string::npos) << name << " lacks " << text;
        }
        ExpectReadable(name, svg);
    };
    for (const auto& c : cases) check(c.name, c.conditions, c.sample);
    for (double x = -0.15; x < 1.0; x += 0.2) {
        for (double y = -0.15; y < 1.0; y += 0.2) {
            check("grid_" + Num(x, 2) + "_" + Num(y, 2), kE2, {x, y, 1, 550.0, 50.0, 1});
        }
    }
}

// Two diagrams in one page (a notebook's) share no id, so that neither's clip path serves the other.
TEST(Diagram, TwoDiagramsShareNoId) {
    const std::string a = SampleSvg(kE2, {0.45, 0.41, 1, 583.3, 58.1, 1}, "");
    const std::string b = SampleSvg(kE10, {0.45, 0.41, 1, 579.3, 58.0, 1}, "");
    EXPECT_NE(IdPrefixOf(a), IdPrefixOf(b));
    EXPECT_EQ(a, SampleSvg(kE2, {0.45, 0.41, 1, 583.3, 58.1, 1}, "")) << "the same inputs, the same picture";
}

// The options change the picture, never its readability: a legend below, none, larger type, no fill.
TEST(Diagram, TheDrawingOptionsStayReadable) {
    using Legend = DrawOptions::Legend;
    BatchPoints batch;
    for (int i = 0; i < 300; ++i)
        batch.Add({0.1 + i * 0.002, 0.2 + (i % 17) * 0.03, 1, 550.0, 50.0, i % 3 == 0 ? -1.0 : 1.0});
    const struct {
        const char* name;
        DrawOptions options;
    } cases[] = {
        {"legend_below", {0, 0, 1.0, Legend::Below, DrawOptions::Fill::Default, {}}},
        {"legend_none", {0, 0, 1.0, Legend::None, DrawOptions::Fill::None, {}}},
        {"large_type", {0, 0, 1.4, Legend::Right, DrawOptions::Fill::Grey, {}}},
        {"small_type_below", {400, 0, 0.7, Legend::Below, DrawOptions::Fill::Colours, {}}},
        {"ece_regions",
         {0,
          0,
          1.0,
          Legend::Right,
          DrawOptions::Fill::Default,
          {colour::FindRegion("ece-r48/white"), colour::FindRegion("ece-r48/selective-yellow"),
           colour::FindRegion("ece-r48/amber"), colour::FindRegion("ece-r48/red")}}},
        {"faa_regions",
         {0,
          0,
          1.0,
          Legend::Right,
          DrawOptions::Fill::Grey,
          {colour::FindRegion("faa-25.1397/white"), colour::FindRegion("faa-25.1397/green"),
           colour::FindRegion("faa-25.1397/red")}}},
    };
    for (const auto& c : cases) {
        ExpectReadable(std::string(c.name) + "_sample",
                       SampleSvg(kD65, {0.45, 0.41, 1, 583.86, 61.06, 1}, "", c.options));
        ExpectReadable(std::string(c.name) + "_complementary",
                       SampleSvg(kE2, {0.30, 0.20, 1, -563.72, 46.27, -1}, "", c.options));
        ExpectReadable(std::string(c.name) + "_batch", BatchSvg(kE2, batch, c.options));
    }
}

// A zoom frames the regions at the largest scale that holds them with a tenth of their size around: their
// outline's box fills the frame across one axis to 1/1.2 and lies inside it; finer grid numbers; what
// the frame leaves out of a batch is counted; readable for each region alone and a set together.
TEST(Diagram, AZoomFramesTheRegions) {
    const Box plot = {56.0, 84.0, 56.0 + 0.86 * 600, 84.0 + 0.95 * 600};
    const std::vector<std::vector<const char*>> sets = {{"ece-r48/red"},
                                                        {"ece-r48/amber"},
                                                        {"colreg-1972/green"},
                                                        {"faa-25.1397/white"},
                                                        {"ece-r48/white", "ece-r48/amber", "ece-r48/red"}};
    for (const auto& ids : sets) {
        DrawOptions options;
        for (const char* id : ids) options.regions.push_back(colour::FindRegion(id));
        options.zoomToRegions = true;
        const colour::Region& first = *options.regions[0];
        const Xy centre = {(first.boundary[0].x + first.boundary[1].x + first.boundary[2].x) / 3,
                           (first.boundary[0].y + first.boundary[1].y + first.boundary[2].y) / 3};
        const std::string name = std::string("zoom_") + (ids.size() > 1 ? "ece" : ids[0] + std::string(""));
        const std::string svg = SampleSvg(kE2, {centre.x, centre.y, 1, 600.0, 50.0, 1}, "", options);
        ExpectReadable(std::regex_replace(name, std::regex("[/.]"), "_"), svg);
        EXPECT_NE(svg.find(IdPrefixOf(svg) + "frame"), std::string::npos) << name << ": cut at the frame";
        // The outlines' points as drawn: their box inside the frame, filling it along one axis.
        Box box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const char* id : ids) {
            const std::string mark = std::string("region-") + std::regex_replace(id, std::regex("/"), "-") + "\" d=\"";
            const size_t at = svg.find(mark);
            ASSERT_NE(at, std::string::npos) << name << " lacks " << id;
            const std::string d = svg.substr(at + mark.size(), svg.find('"', at + mark.size()) - at - mark.size());
            const std::regex pair("([-0-9.]+),([-0-9.]+)");
            for (auto m = std::sregex_iterator(d.begin(), d.end(), pair); m != std::sregex_iterator(); ++m) {
                const double x = std::stod((*m)[1]), y = std::stod((*m)[2]);
                box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
            }
        }
        EXPECT_GE(box.x0, plot.x0) << name;
        EXPECT_GE(box.y0, plot.y0) << name;
        EXPECT_LE(box.x1, plot.x1) << name;
        EXPECT_LE(box.y1, plot.y1) << name;
        const double fill = std::max((box.x1 - box.x0) / (plot.x1 - plot.x0), (box.y1 - box.y0) / (plot.y1 - plot.y0));
        EXPECT_NEAR(fill, 1 / 1.2, 0.01) << name;
    }
    DrawOptions red;
    red.regions = {colour::FindRegion("ece-r48/red")};
    red.zoomToRegions = true;
    EXPECT_NE(TextOf(SampleSvg(kE2, {0.69, 0.305, 1, 621.95, 98.54, 1}, "", red)).find("0.66 "), std::string::npos);
    BatchPoints points;
    points.Add({0.69, 0.305, 1, 621.95, 98.54, 1});
    points.Add({0.30, 0.60, 1, 540.0, 70.0, 1});
    const std::string batch = BatchSvg(kE2, points, red);
    ExpectReadable("zoom_batch", batch);
    EXPECT_NE(TextOf(batch).find("outside the frame, not drawn: 1 "), std::string::npos) << TextOf(batch);
    EXPECT_EQ(DrawOptionsFault({0, 0, 1.0, DrawOptions::Legend::Right, DrawOptions::Fill::Default, {}, true}),
              "a zoom to the regions needs a region to draw (a region or a set)");
}

// The wavelength's coverage interval is drawn along the locus where its ends are of one kind.
TEST(Diagram, TheWavelengthsIntervalLiesAlongTheLocus) {
    DrawOptions interval;
    interval.intervalLow = 591.66, interval.intervalHigh = 592.53, interval.intervalCoverage = 0.95;
    const std::string along = SampleSvg(kE2, {0.58, 0.41, 1, 592.1, 97.2, 1}, "", interval);
    ExpectReadable("interval", along);
    EXPECT_NE(along.find("coverage-interval"), std::string::npos);
    EXPECT_NE(TextOf(along).find("95.0 % interval of the wavelength: 591.66 to 592.53 nm"), std::string::npos)
        << TextOf(along);
    interval.intervalLow = -495.0;  // across the dominant and complementary kinds: no arc to draw
    EXPECT_EQ(SampleSvg(kE2, {0.58, 0.41, 1, 592.1, 97.2, 1}, "", interval).find("coverage-interval"),
              std::string::npos);
}

// The subtitle names the whites the rows were computed under: the batch's, the one every row names, or several.
TEST(Diagram, ABatchNamesItsRowsWhites) {
    const Xy c = {0.3101, 0.3162}, a = {0.4476, 0.4074};
    const struct {
        std::vector<Xy> whites;
        const char* subtitle;
    } cases[] = {{{kE2.white}, "white E (0.3333, 0.3333)"},
                 {{c, c}, "white of every row (0.3101, 0.3162)"},
                 {{c, a, kE2.white}, "several whites (3, each drawn as a ring)"}};
    for (const auto& t : cases) {
        BatchPoints points;
        for (size_t i = 0; i < 30; ++i) points.Add({0.3, 0.5, 1, 520.0, 40.0, 1.0, t.whites[i % t.whites.size()]});
        const std::string svg = BatchSvg(kE2, points);
        EXPECT_NE(TextOf(svg).find(t.subtitle), std::string::npos) << t.subtitle << ": " << TextOf(svg).substr(0, 200);
    }
}

// The rows a large batch shows depend on its rows alone.
TEST(Diagram, TheSampleOfABatchIsRepeatable) {
    BatchPoints a(100), b(100);
    for (int i = 0; i < 5000; ++i) {
        const SampleResult s = {i * 1e-4, 0.3, 1, 550.0, 10.0, 1.0};
        a.Add(s);
        b.Add(s);
    }
    ASSERT_EQ(a.Shown().size(), 100u);
    for (size_t i = 0; i < 100; ++i) EXPECT_EQ(a.Shown()[i].x, b.Shown()[i].x);
    EXPECT_EQ(a.Rows(), 5000u);
}

}  // namespace
}  // namespace calcframe::diagram
