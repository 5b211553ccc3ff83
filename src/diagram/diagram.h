// Chromaticity diagrams as a colour scientist puts them in a report: the spectral locus filled with
// its colours, the purple line, the white, and one sample's construction or a whole batch as dots.
// Shared by calcframe-host and the Python package; it draws results, it never computes them.
#pragma once

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "client/conditions.h"
#include "colour/regions.h"
#include "locus/chromaticity.h"

namespace calcframe::diagram {

// One sample and what the plug-in returned for it.
struct SampleResult {
    double x = 0, y = 0;
    int status = 0;  // 1: a result
    double wavelength = 0;  // nm, negative for a complementary wavelength
    double purity = 0;  // %
    double sign = 0;  // +1 dominant, -1 complementary
    Xy white = {std::numeric_limits<double>::quiet_NaN(),
                std::numeric_limits<double>::quiet_NaN()};  // the row's, when known
    const Observer* observer = &kDefaultObserver;  // the row's: whose locus hull tells a real colour from none
};

struct Conditions {
    const Observer* observer = &kDefaultObserver;
    Xy white = {1.0 / 3.0, 1.0 / 3.0};
    std::string whiteName = "E";
};

// The drawing's conditions for a calculation's: the white's chromaticity as the plug-in computes it.
Conditions DrawingConditions(const client::Conditions& conditions);

// One sample and the plug-in's outcome for it.
SampleResult SampleOf(double x, double y, const client::AbsoluteOutcome& outcome);

// How a diagram is drawn; the defaults suit a report page.
struct DrawOptions {
    double width = 0.0, height = 0.0;  // the picture's size in px (0: natural, 806 wide); the drawing scales
    double fontScale = 1.0;  // every text's size, 0.5 to 2 (the default reads at 8-9 pt at 17 cm)
    enum class Legend { Right, Below, None };
    Legend legend = Legend::Right;  // None: no legend (labels without room are still listed, below)
    enum class Fill { Default, Colours, Grey, None };
    Fill fill = Fill::Default;  // inside the locus: its colours (a sample's default), light grey (a
        // batch's, so that every dot reads), or nothing
    std::vector<const colour::Region*> regions;  // signal-colour regions drawn as outlines with their names
    bool zoomToRegions = false;  // the frame shows the regions (with a tenth of their size around), not the whole
    // The sample's coverage ellipse: u(x)^2, u(y)^2, cov(x, y) and the radius in standard deviations
    // (sqrt(-2 ln(1 - P)) for coverage P); none while the radius is 0.
    double covXX = 0, covYY = 0, covXY = 0, ellipseRadius = 0;
    // The coverage interval of the signed wavelength (SetCoverageInterval), drawn along the locus
    // where both ends are of one kind; NaN: none.
    double intervalLow = std::numeric_limits<double>::quiet_NaN();
    double intervalHigh = std::numeric_limits<double>::quiet_NaN();
    double intervalCoverage = 0;
};

// Why a diagram cannot be drawn with these options, in words with the ranges ("" when it can): width
// and height each 0 (natural) or 100 to 20000 px, the font scale 0.5 to 2. Every front end asks this.
std::string DrawOptionsFault(const DrawOptions& options);

// The most pixels a PNG of a diagram may have: beyond it rendering takes tens of seconds and gigabytes.
constexpr double kPngPixelBudget = 100e6;

// Why a PNG of `width` x `height` px (the diagram's size) at `dpi` would exceed the budget ("" when not).
std::string PngSizeFault(double width, double height, double dpi);

// Where the frame lies in a diagram, in its viewBox units, whatever its size and legend: the point
// (x, y) is drawn at (left + (x - x0) * scale, top + (y1 - y) * scale), and the frame shows x0 to x1,
// y0 to y1. For a page that puts handles on the picture.
struct FrameGeometry {
    double left, top, scale;
    double x0, y1, x1, y0;
};
FrameGeometry Frame();  // the whole diagram's (BatchPoints::kX0 to kX1, kY0 to kY1)
FrameGeometry FrameOf(const DrawOptions& options);  // the frame these options draw: zoomed, or the whole

// The construction for one sample; `reason` is the caption of a failed call, or a warning.
std::string SampleSvg(const Conditions& conditions, const SampleResult& sample, const std::string& reason,
                      const DrawOptions& options = {});

// The samples of a batch: every row up to the limit, then a uniform random sample of that many (the
// same rows for the same input, whatever the thread count); and, for every row, its bin of a density
// grid over the frame, so that a large batch is drawn as its density rather than a sample.
class BatchPoints {
public:
    static constexpr size_t kDefaultLimit = 20000;
    static constexpr double kBin = 0.005;  // chromaticity units a density bin spans
    static constexpr double kX0 = -0.06, kX1 = 0.8, kY0 = -0.05, kY1 = 0.9;  // the frame
    static constexpr int kBinsX = 172, kBinsY = 190;
    static constexpr size_t kWhiteLimit = 12;  // distinct per-row whites drawn

    explicit BatchPoints(size_t limit = kDefaultLimit) : limit_(limit), bins_(static_cast<size_t>(kBinsX) * kBinsY) {}

    void Add(const SampleResult& sample);
    void AddUnreadable() { ++unreadable_; }

    const std::vector<SampleResult>& Shown() const { return shown_; }
    std::uint64_t Rows() const { return rows_; }  // rows with a readable sample
    std::uint64_t Unreadable() const { return unreadable_; }
    std::uint64_t Dominant() const { return dominant_; }
    std::uint64_t Complementary() const { return complementary_; }
    std::uint64_t Failed() const { return failed_; }
    // Results with purity above 100 % outside the hull of the locus points: no real colour. (Between the
    // tabulated polyline and its hull a purity above 100 % is a real mixture, drawn as its kind.)
    std::uint64_t OutsideLocus() const { return outsideLocus_; }
    std::uint64_t OutsideFrame() const { return outsideFrame_; }
    const std::vector<std::uint32_t>& Bins() const { return bins_; }  // row-major from (kX0, kY1), y down
    const std::vector<Xy>& Whites() const { return whites_; }  // distinct per-row whites, up to the limit
    bool MoreWhites() const { return moreWhites_; }

private:
    size_t limit_;
    std::vector<SampleResult> shown_;
    std::vector<std::uint32_t> bins_;
    std::vector<Xy> whites_;
    bool moreWhites_ = false;
    std::uint64_t rows_ = 0, unreadable_ = 0, dominant_ = 0, complementary_ = 0, failed_ = 0, outsideLocus_ = 0,
                  outsideFrame_ = 0;
    std::mt19937_64 random_{20261224};  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same rows for the same input
};

// Every shown sample as a dot coloured by its result (above the limit, the density of all rows), the
// locus and ticks over them, with the counts in the legend.
std::string BatchSvg(const Conditions& conditions, const BatchPoints& points, const DrawOptions& options = {});

}  // namespace calcframe::diagram
