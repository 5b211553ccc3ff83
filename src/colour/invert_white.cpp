#include "colour/invert_white.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "colour/observer.h"

namespace calcframe::colour {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The stretch of the bracketing chord's line searched, as chord fractions: a little beyond both ends, so
// that the wavelength asked for is bracketed even where the white sees the chord's ends in other places.
constexpr double kFrom = -1.0, kTo = 2.0;
constexpr int kMostSteps = 200;
constexpr double kCloseEnough = 1e-12;  // nm: a search this close stops; the check allows kInverseTolerance
constexpr double kUnresolved = 1e-6;  // nm: a search that came this close found the wavelength, not a point

struct Want {
    double nm;  // the wavelength's magnitude
    double purity;  // %
    bool complementary;
};

// One place on the chord's line: the point at the wanted purity along the ray it gives, and the
// plug-in's forward result there.
struct Probe {
    bool valid = false;  // a point exists and the plug-in gives it a wavelength of the wanted kind
    double key = 0.0;  // the wavelength's magnitude when valid, else -inf or +inf by the side of the chord
    Xy point{};
    double purity = 0.0;
};

class ChordSearch {
public:
    ChordSearch(client::AbsoluteCaller& call, const client::Conditions& c, const Want& want)
        : call_(call), c_(c), want_(want), w_(client::WhiteChromaticity(c)) {
        const SpectralLocus& locus = c.observer->locus;
        const int last = c.observer->lastIndex;
        const int k = std::min(static_cast<int>(want.nm) - kFirstWavelength, last - 1);
        a_ = locus[k];
        b_ = locus[k + 1];
        purpleA_ = locus[0];
        purpleB_ = locus[kPurpleEnd];
    }

    // The best point found: false when none passes the forward check.
    bool Find(Xy& point) {
        Probe lo = At(kFrom), hi = At(kTo);
        // A place without a wavelength of the wanted kind lies beyond the end of the chord's line that has
        // none (a locus end, the purple band's end); with both ends alike, beyond the nearer one.
        if (lo.valid != hi.valid) invalidSide_ = lo.valid ? 1 : -1;
        if (!lo.valid) lo.key = -kInfinity;
        if (!hi.valid) hi.key = kInfinity;
        double tl = kFrom, tr = kTo;
        Probe best;
        double bestError = kInfinity;
        const auto consider = [&](const Probe& p) {
            if (!p.valid) return;
            const double e = std::fabs(p.key - want_.nm);
            closest_ = std::min(closest_, e);
            if (e <= kInverseTolerance && std::fabs(p.purity - want_.purity) <= kInverseTolerance && e < bestError) {
                best = p;
                bestError = e;
            }
        };
        consider(lo);
        consider(hi);
        // Regula falsi with the Illinois step where both ends have a wavelength, bisection where one has none.
        double fl = lo.key - want_.nm, fr = hi.key - want_.nm;
        int side = 0;
        for (int step = 0; step < kMostSteps && fl < 0.0 && fr >= 0.0; ++step) {
            if (-fl <= kCloseEnough || fr <= kCloseEnough) break;
            double t = tl + (tr - tl) / 2.0;
            if (std::isfinite(fl) && std::isfinite(fr)) {
                const double secant = tl - fl * ((tr - tl) / (fr - fl));
                if (secant > tl && secant < tr) t = secant;
            }
            if (!(t > tl && t < tr)) break;  // as close as the doubles go
            const Probe m = At(t);
            consider(m);
            const double fm = m.key - want_.nm;
            if (fm >= 0.0) {
                tr = t, fr = fm, hi = m;
                if (side == 1) fl /= 2.0;
                side = 1;
            } else {
                tl = t, fl = fm, lo = m;
                if (side == -1) fr /= 2.0;
                side = -1;
            }
        }
        if (!std::isfinite(bestError)) return false;
        point = best.point;
        return true;
    }

    // How near the nearest wavelength of the wanted kind came, nm.
    [[nodiscard]] double Closest() const { return closest_; }

private:
    [[nodiscard]] Probe At(double t) const {
        Probe p;
        const int side = invalidSide_ != 0 ? invalidSide_ : t < (kFrom + kTo) / 2.0 ? -1 : 1;
        p.key = side < 0 ? -kInfinity : kInfinity;
        const Xy s = t == 1.0 ? Xy{b_.x, b_.y} : Xy{a_.x + t * (b_.x - a_.x), a_.y + t * (b_.y - a_.y)};
        Xy target = s;
        if (want_.complementary && !PurpleCrossing(s, target)) return p;
        const double f = want_.purity / 100.0;
        p.point = {w_.x + f * (target.x - w_.x), w_.y + f * (target.y - w_.y)};
        const client::AbsoluteOutcome o = call_(c_, p.point.x, p.point.y);
        if (o.status != kStatusSuccess || (o.result.sign < 0) != want_.complementary) return p;
        p.valid = true;
        p.key = std::fabs(o.result.wavelength);
        p.purity = o.result.purity;
        return p;
    }

    // Where the ray from the white away from `s` crosses the purple line; false when it never does.
    bool PurpleCrossing(const Xy& s, Xy& crossing) const {
        const double ex = purpleA_.x - purpleB_.x, ey = purpleA_.y - purpleB_.y;
        const double dx = w_.x - s.x, dy = w_.y - s.y;
        const double across = dx * ey - dy * ex;
        if (across == 0.0) return false;
        const double u = ((purpleB_.x - w_.x) * ey - (purpleB_.y - w_.y) * ex) / across;
        if (!(u > 0.0) || !std::isfinite(u)) return false;
        crossing = {w_.x + u * dx, w_.y + u * dy};
        return true;
    }

    client::AbsoluteCaller& call_;
    const client::Conditions& c_;
    Want want_;
    Xy w_;
    double closest_ = kInfinity;
    int invalidSide_ = 0;  // -1 or 1: which way a place without a wavelength is counted; 0: by its side
    LocusPoint a_{}, b_{}, purpleA_{}, purpleB_{};
};

// Whether the plug-in takes `point` back to the wavelength and purity asked for.
bool RoundTrips(client::AbsoluteCaller& call, const client::Conditions& c, const Want& want, const Xy& point) {
    const client::AbsoluteOutcome o = call(c, point.x, point.y);
    return o.status == kStatusSuccess && (o.result.sign < 0) == want.complementary &&
           std::fabs(std::fabs(o.result.wavelength) - want.nm) <= kInverseTolerance &&
           std::fabs(o.result.purity - want.purity) <= kInverseTolerance;
}

}  // namespace

InverseOutcome InvertUnder(const client::PluginExports& plugin, const client::Conditions& c, double wavelength,
                           double purity) {
    client::AbsoluteCaller call(plugin);
    return InvertUnder(call, c, wavelength, purity);
}

InverseOutcome InvertUnder(client::AbsoluteCaller& call, const client::Conditions& c, double wavelength,
                           double purity) {
    const client::PluginExports& plugin = call.Plugin();
    const auto refused = [](int status, client::Reason reason) {
        return InverseOutcome{status, {kInvalid, kInvalid}, reason};
    };
    // CalcFrame_Invert's ranges: a wavelength below 0 is complementary; -0.0 is not, and fails.
    const Want want = {wavelength < 0 ? -wavelength : wavelength, purity, wavelength < 0};
    if (!(want.nm >= kFirstWavelength && want.nm <= c.observer->lastNm)) {
        return refused(-1, client::Reason::InverseWavelength);
    }
    if (!(purity >= 0.0 && purity <= 120.0)) return refused(-1, client::Reason::InversePurity);
    if (c.whiteSelect == 0) {
        const double input[2] = {wavelength, purity};
        double output[2] = {kInvalid, kInvalid};
        const int status = plugin.invert(c.observer->abiCode, 0, input, output);
        if (status == 0) return refused(0, client::Reason::InverseNoTable);
        const Xy point = {output[0], output[1]};
        // Purity 0 is the white itself, which has no wavelength to check.
        if (status == kStatusSuccess && (purity == 0.0 || RoundTrips(call, c, want, point))) {
            return {kStatusSuccess, point, client::Reason::None};
        }
    } else if (purity == 0.0) {
        return {kStatusSuccess, client::WhiteChromaticity(c), client::Reason::None};
    }
    Xy point{};
    ChordSearch search(call, c, want);
    if (!search.Find(point)) {
        return refused(-1, search.Closest() <= kUnresolved ? client::Reason::InverseNotResolved
                           : want.complementary            ? client::Reason::InverseNotPurple
                                                           : client::Reason::InverseNoPoint);
    }
    return {kStatusSuccess, point, client::Reason::None};
}

}  // namespace calcframe::colour
