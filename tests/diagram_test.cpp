// The diagrams as a renderer sees them: librsvg parses each one and reports where every label landed,
// so overlaps and clipping are measured on the real glyphs, not on the layout's own estimates.
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "diagram/diagram.h"

namespace calcframe::diagram {
namespace {

struct Rect {
    double x0, y0, x1, y1;
};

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
    for (int i = 1;; ++i) {
        const std::string id = "#label-" + std::to_string(i);
        if (svg.find("id=\"label-" + std::to_string(i) + "\"") == std::string::npos) break;
        RsvgRectangle r;
        EXPECT_TRUE(rsvg_handle_get_geometry_for_layer(h, id.c_str(), &viewport, &r, &logical, &error)) << id;
        boxes.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
    }

    const std::filesystem::path dir = std::filesystem::path(CALCFRAME_DIAGRAM_OUT);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / (name + ".svg"), std::ios::binary) << svg;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w * 2), static_cast<int>(hh * 2));
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle scaled = {0, 0, w * 2, hh * 2};
    EXPECT_TRUE(rsvg_handle_render_document(h, cr, &scaled, &error)) << name;
    cairo_surface_write_to_png(surface, (dir / (name + ".png")).string().c_str());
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
    for (const char* part : {"<title>", "<desc>", "<image", "clip-path=\"url(#locus-area)\"", "id=\"legend\"",
                             "id=\"purple-line\"", "id=\"label-30\""}) {
        EXPECT_NE(svg.find(part), std::string::npos) << name << " lacks " << part;
    }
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

const Conditions kE2 = {2, {1.0 / 3.0, 1.0 / 3.0}, "E"};
const Conditions kE10 = {10, {1.0 / 3.0, 1.0 / 3.0}, "E"};
const Conditions kD65 = {2, {0.31272661468101209, 0.32902313032606195}, "D65"};

TEST(Diagram, OneSampleStaysReadable) {
    const struct {
        const char* name;
        Conditions conditions;
        SampleResult sample;
        const char* reason;
        const char* expected;
    } cases[] = {
        {"dominant_2deg_d65", kD65, {0.45, 0.41, 1, 583.857203035546, 61.060328499347804, 1}, "",
         "dominant wavelength 583.86 nm"},
        {"complementary_2deg", kE2, {0.30, 0.20, 1, -563.7167220281572, 46.26869505269429, -1}, "",
         "563.72 nm (complementary)"},
        {"red_end_10deg", kE10, {0.62, 0.33, 1, 627.3, 92.1, 1}, "", "627.30 nm"},
        {"complementary_10deg", kE10, {0.35, 0.15, 1, -551.2, 70.0, -1}, "", "551.20 nm (complementary)"},
        {"outlier", kE2, {3.0, 3.0, 1, 578.055123548, 1604.626014236, 1},
         "sample outside the spectral locus (purity above 100 %)", "sample (3, 3) outside the frame"},
        {"failed", kE2, {1.0 / 3.0, 1.0 / 3.0, 0, 3.4e38, 3.4e38, 3.4e38}, "sample at the white point",
         "no result: sample at the white point"},
    };
    for (const auto& c : cases) {
        const std::string svg = SampleSvg(c.conditions, c.sample, c.reason);
        EXPECT_NE(svg.find(c.expected), std::string::npos) << c.name << " lacks " << c.expected;
        ExpectReadable(c.name, svg);
    }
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
        EXPECT_NE(svg.find("unreadable, not drawn: 1"), std::string::npos) << name;
        const std::string shown = rows <= BatchPoints::kDefaultLimit
                                      ? "all " + std::to_string(rows) + " rows shown"
                                      : "random sample: 20000 of " + std::to_string(rows);
        EXPECT_NE(svg.find(shown), std::string::npos) << name;
        for (const char* id : {"id=\"dominant-dots\"", "id=\"complementary-dots\"", "id=\"failed-dots\""}) {
            EXPECT_NE(svg.find(id), std::string::npos) << name << " lacks " << id;
        }
        ExpectReadable(name, svg);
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
