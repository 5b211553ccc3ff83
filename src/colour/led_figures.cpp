/*
 * Reduces a 1-nm spectrum to peak, centroid and half-height width: one pass over the measured
 * points, then a walk outward from the peak. The results come in stages, with ok covering peak and
 * centroid and hasFwhm the width. Wherever the function stops early, reason says why and the
 * figures already set remain.
 */
#include "colour/led_figures.h"

#include <algorithm>
#include <cmath>

namespace calcframe::colour {

LedFigures LedFiguresOf(const Spectrum1nm& grid, double first, double last) {
    LedFigures f;
    const double lo = std::max(std::ceil(first), static_cast<double>(kSpectrumFirstNm));
    const double hi = std::min(std::floor(last), static_cast<double>(kSpectrumLastNm));
    // Written negated so that NaN bounds end here too. A range of 450.2 to 450.8 gives lo 451 and
    // hi 450, so it holds no grid point.
    if (!(lo <= hi)) {
        f.reason = "no 1-nm point of 360-830 nm lies in the measured range: no LED figures";
        return f;
    }
    const auto begin = static_cast<std::size_t>(lo - kSpectrumFirstNm),
               end = static_cast<std::size_t>(hi - kSpectrumFirstNm);
    std::size_t top = begin;
    double weighted = 0.0, sum = 0.0;
    for (std::size_t i = begin; i <= end; ++i) {
        if (grid[i] > grid[top]) top = i;
        weighted += static_cast<double>(kSpectrumFirstNm + static_cast<int>(i)) * grid[i];  // lambda S
        sum += grid[i];
    }
    if (!(grid[top] > 0.0) || !(sum > 0.0)) {
        f.reason = "the spectrum has no positive power in the measured range: no LED figures";
        return f;
    }
    f.ok = true;
    f.peak = static_cast<double>(kSpectrumFirstNm + static_cast<int>(top));
    f.centroid = weighted / sum;
    const double half = grid[top] / 2.0;
    std::size_t left = top, right = top;
    while (left > begin && grid[left - 1] > half) --left;
    while (right < end && grid[right + 1] > half) ++right;
    if (left == begin || right == end) {
        f.reason = "the main peak does not fall to half its height within the measured range: no FWHM";
        return f;
    }
    // left - 1 and right + 1 are the first points at or below half height on each side.
    const auto nm = [](std::size_t i) { return static_cast<double>(kSpectrumFirstNm + static_cast<int>(i)); };
    // With half 0.5, values 0.4 at 449 nm and 0.6 at 450 nm put the crossing at 449 + 0.1 / 0.2 =
    // 449.5. The divisor is not zero, because grid[left] is above half and grid[left - 1] is not.
    const double l = nm(left - 1) + (half - grid[left - 1]) / (grid[left] - grid[left - 1]);
    const double r = nm(right) + (grid[right] - half) / (grid[right] - grid[right + 1]);
    f.hasFwhm = true;
    f.fwhm = r - l;
    return f;
}

}  // namespace calcframe::colour
