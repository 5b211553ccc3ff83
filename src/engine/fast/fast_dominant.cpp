#include "engine/fast/fast_dominant.h"

#include <algorithm>
#include <cmath>

#include "engine/forward_steps.h"
#include "engine/numeric.h"
#include "engine/fast/search_range.h"

namespace calcframe {
namespace {

// Whether the white is exactly one of the locus points, where the table cannot be built.
bool OnLocusPoint(const SpectralLocus& locus, const YxyTriple& white) {
    bool on = false;
    for (const LocusPoint& p : locus) on = on || (p.x == white.x && p.y == white.y);
    return on;
}

// Entry 550 nm's value, computed only when the result reads it; its comparison with theta needs none.
class LazyAnchor {
public:
    explicit LazyAnchor(HueOrder& order) : order_(order) {}
    double operator()() {
        if (!known_) value_ = order_.Raw(kAnchorIndex), known_ = true;
        return value_;
    }

private:
    HueOrder& order_;
    bool known_ = false;
    double value_ = 0.0;
};

// The table entries lo < hi whose clamped angles alo, ahi bracket theta.
struct Bracket {
    int lo = 0, hi = 0;
    double alo = 0.0, ahi = 0.0;
    bool above = false;  // found above 550 nm
};

// Above 550 nm: the first entry at or below theta; the one before it holds the running minimum.
Bracket BracketAbove(HueOrder& order, const MonotoneRange& range, int last, double theta, const Direction& target,
                     int targetSide, LazyAnchor& anchor) {
    int g = -1;
    int argmin = kAnchorIndex;
    int i = kAnchorIndex + 1;
    const int end = std::min(range.up, last - 1);
    const int guess = range.guide == nullptr
                          ? -1
                          : static_cast<int>(std::partition_point(range.guide + kAnchorIndex + 1, range.guide + end + 1,
                                                                  [&](double a) { return a > theta; }) -
                                             range.guide);
    if (guess > kAnchorIndex && guess <= end && order.AtMost(guess, theta, target, targetSide) &&
        (guess == kAnchorIndex + 1 || !order.AtMost(guess - 1, theta, target, targetSide))) {
        g = guess;  // the guide's guess, checked: the first entry at or below theta
        argmin = g - 1;
    } else if (end > kAnchorIndex) {
        if (order.AtMost(end, theta, target, targetSide)) {
            int a = kAnchorIndex + 1;  // the first true lies in [a, b]
            int b = end;
            while (a < b) {
                const int m = a + (b - a) / 2;
                if (order.AtMost(m, theta, target, targetSide)) b = m;
                else a = m + 1;
            }
            g = a;
            argmin = g - 1;  // the entries fall strictly up to `end`
        } else {
            argmin = end;
            i = end + 1;
        }
    }
    for (; g < 0 && i < last; ++i) {
        if (order.AtMost(i, theta, target, targetSide)) {
            g = i;
        } else if (order.Less(i, argmin)) {
            argmin = i;
        }
    }
    Bracket r;
    r.above = true;
    r.alo = argmin == kAnchorIndex ? anchor() : order.Raw(argmin);
    if (g < 0) {
        g = last;
        const double lastValue = order.Raw(last);
        r.ahi = lastValue > r.alo ? r.alo : lastValue;  // the clamp of the last entry
    } else {
        r.ahi = order.Raw(g);
    }
    r.lo = g - 1;
    r.hi = g;
    return r;
}

// At or below 550 nm, going down: the last entry at or above theta; the one after it holds the running
// maximum (or, right after 550 nm, the clamp of entry 551 nm). False when no entry is.
bool BracketBelow(HueOrder& order, const MonotoneRange& range, double theta, const Direction& target, int targetSide,
                  LazyAnchor& anchor, Bracket& r) {
    int g = -1;
    int argmax = kAnchorIndex;
    int i = kAnchorIndex - 1;
    if (order.AtLeast(kAnchorIndex, theta, target, targetSide)) {
        g = kAnchorIndex;
    } else {
        const int end = std::max(range.down, 0);
        const int guess = range.guide == nullptr
                              ? -2
                              : static_cast<int>(std::partition_point(range.guide + end, range.guide + kAnchorIndex,
                                                                      [&](double a) { return a >= theta; }) -
                                                 range.guide) -
                                    1;
        if (guess >= end && guess < kAnchorIndex && order.AtLeast(guess, theta, target, targetSide) &&
            (guess + 1 == kAnchorIndex || !order.AtLeast(guess + 1, theta, target, targetSide))) {
            g = guess;  // the guide's guess, checked: the last entry at or above theta
            argmax = g + 1;
        } else if (end < kAnchorIndex) {
            if (order.AtLeast(end, theta, target, targetSide)) {
                int a = end;  // the last true lies in [a, b]
                int b = kAnchorIndex - 1;
                while (a < b) {
                    const int m = b - (b - a) / 2;
                    if (order.AtLeast(m, theta, target, targetSide)) a = m;
                    else b = m - 1;
                }
                g = a;
                argmax = g + 1;  // the entries rise strictly down to `end`
            } else {
                argmax = end;
                i = end - 1;
            }
        }
        for (; g < 0 && i >= 0; --i) {
            if (order.AtLeast(i, theta, target, targetSide)) {
                g = i;
            } else if (order.Less(argmax, i)) {
                argmax = i;
            }
        }
    }
    if (g < 0) return false;
    r.lo = g;
    r.hi = g + 1;
    r.alo = g == kAnchorIndex ? anchor() : order.Raw(g);
    if (g == kAnchorIndex) {
        const double next = order.Raw(kAnchorIndex + 1);
        r.ahi = next > anchor() ? anchor() : next;  // the clamp of entry 551 nm
    } else {
        r.ahi = argmax == kAnchorIndex ? anchor() : order.Raw(argmax);
    }
    return true;
}

}  // namespace

int FastFindDominant(const Observer& observer, const YxyTriple& sample, const YxyTriple& white,
                     const MonotoneRange& range, DominantResult& result, double guard) {
    // The domain docs/fast-path.md (section 5) argues for; the reference path answers outside it.
    if (!(std::fabs(white.x) < 1e3 && std::fabs(white.y) < 1e3)) return kFastUndecided;
    const SpectralLocus& locus = observer.locus;
    const int last = observer.lastIndex;
    const double dx = sample.x - white.x;
    const double dy = sample.y - white.y;
    if (dx == 0.0 && dy == 0.0) {
        result = {kInvalid, 0.0, 1.0};
        return 0;
    }
    if (HueOrder::L1({dx, dy}) < 0x1p-400) return kFastUndecided;
    HueOrder order(locus, white, guard);

    double theta = std::atan2(dy, dx) * kDegreesPerRadian;
    if (theta < 0.0) theta += 360.0;
    double sign = 1.0;
    Direction target = {dx, dy};
    int targetSide = order.Side(target);
    if (targetSide < 0) return kFastUndecided;  // the sample's direction is too close to the d0 line

    if (order.AfterFirst({dx, dy}, theta)) {
        theta -= 360.0;
        // Into the purple sector when every entry from 550 nm on lies above theta: the last clamped
        // entry is their minimum.
        bool purple = true;
        const int k = std::min(range.up, last);
        if (k > kAnchorIndex && order.AtMost(k, theta, target, targetSide)) purple = false;
        for (int j = k > kAnchorIndex ? k + 1 : kAnchorIndex; purple && j <= last; ++j) {
            if (order.AtMost(j, theta, target, targetSide)) purple = false;
        }
        if (purple) {
            theta += 180.0;
            sign = -1.0;
            target = {-dx, -dy};
            targetSide = order.Side(target);
            if (targetSide != 0) return kFastUndecided;  // outside what the comparisons cover
        }
    }
    result.sign = sign;

    LazyAnchor anchor(order);
    Bracket bracket;
    if (!order.AtMost(kAnchorIndex, theta, target, targetSide)) {
        bracket = BracketAbove(order, range, last, theta, target, targetSide, anchor);
    } else if (!BracketBelow(order, range, theta, target, targetSide, anchor, bracket)) {
        return FailDominant(result);  // white far outside the locus: no direction brackets the sample
    }
    const double w = bracket.ahi - bracket.alo;
    // A zero-width bracket gives its lower entry above 550 nm and its upper one below, as the table path does.
    const int atZero = bracket.above ? bracket.lo : bracket.hi;
    const double wavelength = w != 0.0 ? ((theta - bracket.alo) / w + 360.0) + bracket.lo : 360.0 + atZero;
    result.wavelength = wavelength;

    return PurityAlong(locus, bracket.lo, bracket.hi, white, dx, dy, result);
}

int FastCheckedFindDominant(const YxyTriple& sample, const YxyTriple& white, DominantResult& result,
                            const Observer& observer) {
    if (!UsableInputs(sample, white)) return FailDominant(result);
    const MonotoneRange range = SearchRange(observer, white);
    if (!range.clear && OnLocusPoint(observer.locus, white)) return FailDominant(result);
    return FastFindDominant(observer, sample, white, range, result);
}

}  // namespace calcframe
