#include "colour/uncertainty.h"

#include "colour/bins.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <tuple>
#include <vector>

#include "client/numbers.h"
#include "colour/regions.h"
#include "locus/observer.h"

namespace calcframe::colour {
namespace {

constexpr double kDegrees = 57.29577951308232;  // per radian
constexpr double kPi = 3.14159265358979323846;

// The direction of (dx, dy) in degrees, (-180, 180].
double Angle(double dx, double dy) { return std::atan2(dy, dx) * kDegrees; }

// a - b as an angle in (-180, 180].
double Turn(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

// Normal draws from a 64-bit Mersenne Twister by Box and Muller: the same draws for the same seed.
class Normals {
public:
    explicit Normals(std::uint64_t seed) : engine_(seed) {}
    double Next() {
        if (spare_) {
            spare_ = false;
            return second_;
        }
        const double u1 = (static_cast<double>(engine_() >> 11) + 0.5) * 0x1p-53;
        const double u2 = (static_cast<double>(engine_() >> 11) + 0.5) * 0x1p-53;
        const double radius = std::sqrt(-2.0 * std::log(u1));
        second_ = radius * std::sin(2.0 * kPi * u2);
        spare_ = true;
        return radius * std::cos(2.0 * kPi * u2);
    }

private:
    std::mt19937_64 engine_;
    bool spare_ = false;
    double second_ = 0.0;
};

// Draws of (x, y) from the normal distribution of mean `sample` and covariance `cov`: sample + L z, L the
// Cholesky factor [[sx, 0], [l21, l22]] of the covariance, z two standard normal draws.
class XyDraws {
public:
    XyDraws(Xy sample, const XyCovariance& cov, std::uint64_t seed)
        : sample_(sample),
          sx_(std::sqrt(cov.xx)),
          l21_(sx_ > 0 ? cov.xy / sx_ : 0.0),
          l22_(std::sqrt(std::max(0.0, cov.yy - l21_ * l21_))),
          normals_(seed) {}
    Xy Next() {
        const double z1 = normals_.Next(), z2 = normals_.Next();
        return {sample_.x + sx_ * z1, sample_.y + l21_ * z1 + l22_ * z2};
    }

private:
    Xy sample_;
    double sx_, l21_, l22_;
    Normals normals_;
};

struct Moments {
    double uW, uP, r;
};

Moments MomentsOf(const std::vector<double>& w, const std::vector<double>& p) {
    const auto n = static_cast<double>(w.size());
    double mw = 0, mp = 0;
    for (size_t i = 0; i < w.size(); ++i) mw += w[i], mp += p[i];
    mw /= n, mp /= n;
    double sww = 0, spp = 0, swp = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        sww += (w[i] - mw) * (w[i] - mw);
        spp += (p[i] - mp) * (p[i] - mp);
        swp += (w[i] - mw) * (p[i] - mp);
    }
    const double uW = std::sqrt(sww / (n - 1)), uP = std::sqrt(spp / (n - 1));
    return {uW, uP, uW > 0 && uP > 0 ? swp / (n - 1) / (uW * uP) : 0.0};
}

// The probabilistically symmetric coverage interval of the values (sorted in place).
std::pair<double, double> Interval(std::vector<double>& v, double coverage) {
    std::sort(v.begin(), v.end());
    const auto n = static_cast<double>(v.size());
    const auto at = [&](double q) {
        const size_t i = static_cast<size_t>(std::clamp(std::floor(q * n), 0.0, n - 1));
        return v[i];
    };
    return {at((1.0 - coverage) / 2.0), at((1.0 + coverage) / 2.0)};
}

// JCGM 101 7.9: batches of draws until the results' batch-to-batch spread is within the tolerance.
Uncertainty MonteCarlo(const client::PluginExports& plugin, const client::Conditions& c, Xy sample,
                       const XyCovariance& cov, const UncertaintyOptions& o) {
    Uncertainty u;
    u.method = "monte-carlo";
    u.stable = false;  // until the adaptive procedure meets its tolerance
    XyDraws draws(sample, cov, o.seed);
    constexpr size_t kBatch = 10000;
    constexpr int kMostBatches = 100;
    std::vector<double> all, allP;
    std::vector<double> batchUw, batchUp, batchLow, batchHigh;
    long long failed = 0;
    client::AbsoluteCaller call(plugin);  // every draw under the one white: prepared once where it can be
    for (int h = 1; h <= kMostBatches; ++h) {
        std::vector<double> w, p;
        for (size_t i = 0; i < kBatch; ++i) {
            const Xy d = draws.Next();
            const client::AbsoluteOutcome out = call(c, d.x, d.y);
            if (out.status != kStatusSuccess) {
                ++failed;
                continue;
            }
            w.push_back(out.result.wavelength);
            p.push_back(out.result.purity);
        }
        u.draws += static_cast<long long>(kBatch);
        if (w.size() < 2) continue;
        const Moments m = MomentsOf(w, p);
        all.insert(all.end(), w.begin(), w.end());
        allP.insert(allP.end(), p.begin(), p.end());
        std::vector<double> sorted = w;
        const auto [low, high] = Interval(sorted, o.coverage);
        batchUw.push_back(m.uW);
        batchUp.push_back(m.uP);
        batchLow.push_back(low);
        batchHigh.push_back(high);
        if (h < 2) continue;
        const auto spread = [](const std::vector<double>& q) {
            const double mean = std::accumulate(q.begin(), q.end(), 0.0) / static_cast<double>(q.size());
            const double s = std::accumulate(q.begin(), q.end(), 0.0,
                                             [&](double sum, double v) { return sum + (v - mean) * (v - mean); });
            return std::sqrt(s / (static_cast<double>(q.size()) - 1) / static_cast<double>(q.size()));
        };
        const double deltaW = o.relativeTolerance * std::max(m.uW, 1e-12),
                     deltaP = o.relativeTolerance * std::max(m.uP, 1e-12);
        if (2 * spread(batchUw) <= deltaW && 2 * spread(batchUp) <= deltaP && 2 * spread(batchLow) <= deltaW &&
            2 * spread(batchHigh) <= deltaW) {
            u.stable = true;
            break;
        }
    }
    u.failedShare = static_cast<double>(failed) / static_cast<double>(u.draws);
    if (all.size() < 2) {
        u.reason = "the plug-in gave no result for the draws around the sample";
        return u;
    }
    const Moments m = MomentsOf(all, allP);
    u.uWavelength = m.uW;
    u.uPurity = m.uP;
    u.r = m.r;
    u.acrossKinds = std::any_of(all.begin(), all.end(), [](double v) { return v < 0; }) &&
                    std::any_of(all.begin(), all.end(), [](double v) { return v > 0; });
    std::tie(u.low, u.high) = Interval(all, o.coverage);
    u.ok = true;
    return u;
}

}  // namespace

double ProbabilityInBin(const client::PluginExports& plugin, const client::Conditions& conditions,
                        const BinTable& table, const Bin& bin, Xy sample, double Y, const XyCovariance& cov,
                        std::uint64_t seed, long long draws) {
    XyDraws drawn(sample, cov, seed);
    const double none = std::numeric_limits<double>::quiet_NaN();
    long long in = 0;
    client::AbsoluteCaller call(plugin);
    for (long long i = 0; i < draws; ++i) {
        const Xy d = drawn.Next();
        double wavelength = none;
        if (table.kind == BinKind::Wavelength) {
            const client::AbsoluteOutcome o = call(conditions, d.x, d.y);
            if (o.status == kStatusSuccess && o.result.sign > 0) wavelength = o.result.wavelength;
        }
        in += AssignBin(table, d, wavelength, Y, 0.0).bin == &bin ? 1 : 0;
    }
    return static_cast<double>(in) / static_cast<double>(draws);
}

RegionProbability ProbabilityInside(const Region& region, Xy sample, const XyCovariance& cov, std::uint64_t seed,
                                    long long draws) {
    XyDraws drawn(sample, cov, seed);
    long long inside = 0;
    for (long long i = 0; i < draws; ++i) inside += ConformanceOf(region, drawn.Next()).inside ? 1 : 0;
    RegionProbability r;
    r.pInside = static_cast<double>(inside) / static_cast<double>(draws);
    r.decision = r.pInside >= 0.95 ? "conforming" : r.pInside <= 0.05 ? "not conforming" : "undecided";
    return r;
}

XyCovariance CovarianceOfXy(const XyzTriple& t, const XyzCovariance& c) {
    const double s = (t.X + t.Y) + t.Z, s2 = s * s;
    const double jx[3] = {(t.Y + t.Z) / s2, -t.X / s2, -t.X / s2};
    const double jy[3] = {-t.Y / s2, (t.X + t.Z) / s2, -t.Y / s2};
    const double m[3][3] = {{c.XX, c.XY, c.XZ}, {c.XY, c.YY, c.YZ}, {c.XZ, c.YZ, c.ZZ}};
    const auto quad = [&](const double* a, const double* b) {
        double v = 0;
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k) v += a[i] * m[i][k] * b[k];
        }
        return v;
    };
    return {quad(jx, jx), quad(jy, jy), quad(jx, jy)};
}

double NormalQuantile(double p) {
    // P. J. Acklam's coefficients (2003), then one Halley step on erfc.
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                               1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01, -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    double x = 0;
    if (p < 0.02425) {
        const double q = std::sqrt(-2 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else if (p <= 1 - 0.02425) {
        const double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    } else {
        const double q = std::sqrt(-2 * std::log(1 - p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    const double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
    const double u = e * std::sqrt(2 * kPi) * std::exp(x * x / 2);
    return x - u / (1 + x * u / 2);
}

std::string UncertaintyNote(const Uncertainty& u, const UncertaintyOptions& options) {
    if (u.stable) return u.why;
    return u.why + (u.why.empty() ? "" : "; ") + "not stable to " + client::Shortest(100 * options.relativeTolerance) +
           " % of u within a million draws: rare draws far off dominate it, so u and the interval are rough";
}

namespace {
// The standard deviation of the distribution along the unit direction (ux, uy): sqrt(u' cov u).
double SpreadAlong(const XyCovariance& cov, double ux, double uy) {
    return std::sqrt(ux * ux * cov.xx + 2 * ux * uy * cov.xy + uy * uy * cov.yy);
}

// Across the ray from the white through either end of the locus the signed wavelength jumps between
// dominant and complementary, so the share q of the distribution beyond it (the half-plane's normal
// probability) sits a jump J away, which the first order leaves out: it adds about q J^2 to u^2. Where
// that changes u by more than the tolerance (q J^2 > 2 tol u^2), why the first order is not used; else "".
// J is the plug-in's own: the wavelength at the sample mirrored across the ray's line.
std::string AcrossAnEnd(const client::PluginExports& plugin, const client::Conditions& c, Xy sample,
                        const XyCovariance& cov, double signedL, double uFirst, double tolerance) {
    const Xy w = client::WhiteChromaticity(c);
    const Observer& observer = *c.observer;
    const double dx = sample.x - w.x, dy = sample.y - w.y;
    for (const int end : {0, observer.lastIndex}) {
        const double ex = observer.locus[end].x - w.x, ey = observer.locus[end].y - w.y;
        if (ex * dx + ey * dy <= 0) continue;  // behind the white: the line's other half is no edge
        const double length = std::sqrt(ex * ex + ey * ey), nx = -ey / length, ny = ex / length;
        const double d = nx * dx + ny * dy;
        const double across = SpreadAlong(cov, nx, ny);
        if (!(across > 0)) continue;
        const double q = 0.5 * std::erfc(std::fabs(d) / (across * std::sqrt(2.0)));
        const client::AbsoluteOutcome mirror =
            client::CallAbsolute(plugin, c, sample.x - 2 * d * nx, sample.y - 2 * d * ny);
        const double jump = mirror.status == kStatusSuccess ? std::fabs(mirror.result.wavelength - signedL)
                                                            : std::numeric_limits<double>::infinity();
        if (q * jump * jump > 2 * tolerance * uFirst * uFirst) {
            char share[32];
            const auto shareSize = static_cast<size_t>(
                client::PrecisionChars(share, sizeof share, q, std::chars_format::general, 2) - share);
            return "a share of " + std::string(share, shareSize) +
                   " of the distribution lies across the direction of the locus's end, where the wavelength jumps " +
                   (mirror.status == kStatusSuccess ? "by " + client::FixedDigits(jump, 1) + " nm " : "") +
                   "between dominant and complementary (enough to change u by more than " +
                   client::Shortest(100 * tolerance) + " %)";
        }
    }
    return "";
}
}  // namespace

Uncertainty PropagateXy(const client::PluginExports& plugin, const client::Conditions& c, Xy sample,
                        const XyCovariance& cov, const UncertaintyOptions& o) {
    Uncertainty u;
    if (!(cov.xx >= 0 && cov.yy >= 0 && std::isfinite(cov.xx) && std::isfinite(cov.yy) && std::isfinite(cov.xy) &&
          cov.xy * cov.xy <= cov.xx * cov.yy * (1 + 1e-12)) ||
        !(o.coverage > 0 && o.coverage < 1)) {
        u.reason = "the covariance is not one (variances not negative, |r| at most 1) or the coverage not in (0, 1)";
        return u;
    }
    const client::AbsoluteOutcome at = client::CallAbsolute(plugin, c, sample.x, sample.y);
    if (at.status != kStatusSuccess) {
        u.reason = "no result at the sample";
        return u;
    }
    const Xy w = client::WhiteChromaticity(c);
    const double dx = sample.x - w.x, dy = sample.y - w.y, r2 = dx * dx + dy * dy;
    const Observer& observer = *c.observer;
    const SpectralLocus& locus = observer.locus;
    const auto angleOf = [&](int i) { return Angle(locus[i].x - w.x, locus[i].y - w.y); };
    const double signedL = at.result.wavelength, sign = signedL < 0 ? -1.0 : 1.0, L = std::fabs(signedL);
    const int last = observer.lastIndex;
    const int k = std::clamp(static_cast<int>(std::floor(L)) - kFirstWavelength, 0, last - 1);
    // The ray's direction as the table sees it: the sample's, or its opposite for a complementary wavelength.
    const double theta = Angle(sign * dx, sign * dy);
    const double width = Turn(angleOf(k + 1), angleOf(k));  // degrees per nm over the bracket
    // Half the angle the ellipse of the coverage subtends at the white, across the ray.
    const double k2 = std::sqrt(-2.0 * std::log(1.0 - o.coverage));
    const double nx = -dy / std::sqrt(r2), ny = dx / std::sqrt(r2);
    const double across = SpreadAlong(cov, nx, ny);
    const double det = cov.xx * cov.yy - cov.xy * cov.xy;
    const double mahalanobis2 = det > 0 ? (cov.yy * dx * dx - 2 * cov.xy * dx * dy + cov.xx * dy * dy) / det : INFINITY;
    const double half = std::asin(std::min(1.0, k2 * across / std::sqrt(r2))) * kDegrees;
    // A bracket whose ends turn a and b from a direction lies ahead of the white along it: across the
    // opposite direction the turns jump from +180 to -180, so brackets there say nothing about the ray.
    const auto ahead = [](double a, double b) { return std::fabs(a) < 90 && std::fabs(b) < 90; };
    // The derivative of the wavelength at the span's two edges, from the 1-nm bracket each lies in.
    const auto widthAt = [&](double direction) {
        for (int i = 0; i < last; ++i) {
            const double a = Turn(direction, angleOf(i)), b = Turn(direction, angleOf(i + 1));
            if (((a >= 0 && b <= 0) || (a <= 0 && b >= 0)) && ahead(a, b)) {
                return Turn(angleOf(i + 1), angleOf(i));
            }
        }
        return 0.0;
    };
    // A 1-nm step whose hue angle rises (the locus doubles back, seen from the white) within the span: a ray
    // there meets the locus more than once, and the plug-in's clamped table picks one of the crossings.
    const auto turnsBack = [&] {
        for (int i = 0; i < last; ++i) {
            const double a = Turn(angleOf(i), theta), b = Turn(angleOf(i + 1), theta);
            if (b > a && ahead(a, b) && b >= -half && a <= half) return true;
        }
        return false;
    };
    std::string why;
    if (mahalanobis2 <= k2 * k2) {
        why = "the uncertainty ellipse reaches the white (the wavelength is ill-conditioned there)";
    } else if (!(Turn(theta, angleOf(k)) * Turn(theta, angleOf(k + 1)) <= 0) || turnsBack()) {
        why = "the locus doubles back where the ray meets it (its hue angles are clamped)";
    } else {
        for (const int end : {0, last}) {
            for (const double flip : {0.0, 180.0}) {
                if (std::fabs(Turn(Angle(dx, dy), angleOf(end) + flip)) <= half) {
                    why =
                        "the uncertainty ellipse reaches the end of the locus or the purple line's direction "
                        "(the dominant wavelength turns complementary there)";
                }
            }
        }
        const double w1 = widthAt(theta - half), w2 = widthAt(theta + half);
        if (why.empty() && (w1 == 0 || w2 == 0 || std::max(w1 / w2, w2 / w1) > 1.25)) {
            why = "the locus bends within the uncertainty ellipse (the wavelength's rate changes by more than 25 %)";
        }
        // The hue angle's rate across the ray goes as 1 / r: over the ellipse's extent along the ray,
        // r +- k2 s_a, it changes by (r + k2 s_a) / (r - k2 s_a), held to the same 25 %.
        const double ax = dx / std::sqrt(r2), ay = dy / std::sqrt(r2);
        const double along = k2 * SpreadAlong(cov, ax, ay);
        if (why.empty() && !(std::sqrt(r2) + along <= 1.25 * (std::sqrt(r2) - along))) {
            why =
                "the sample is near the white for its uncertainty (the hue angle's rate, 1 / distance, changes by "
                "more than 25 % within the ellipse)";
        }
    }
    // GUM first order: L = 360 + k + (theta - a_k) / width; theta = atan2(dy, dx) in degrees.
    const auto firstOrder = [&] {
        const double gx = sign * (-dy / r2 * kDegrees) / width, gy = sign * (dx / r2 * kDegrees) / width;
        const int lo = sign < 0 ? 0 : k, hi = sign < 0 ? kPurpleEnd : k + 1;
        const double ex = locus[lo].x - locus[hi].x, ey = locus[lo].y - locus[hi].y;
        const double d1 = (locus[hi].x - w.x) * ey - (locus[hi].y - w.y) * ex;
        const double px = 100.0 * ey / d1, py = -100.0 * ex / d1;  // purity = 100 (dx ey - dy ex) / d1
        const double vw = gx * gx * cov.xx + 2 * gx * gy * cov.xy + gy * gy * cov.yy;
        const double vp = px * px * cov.xx + 2 * px * py * cov.xy + py * py * cov.yy;
        const double cwp = gx * px * cov.xx + (gx * py + gy * px) * cov.xy + gy * py * cov.yy;
        Uncertainty g;
        g.ok = true;
        g.method = "gum";
        g.uWavelength = std::sqrt(vw);
        g.uPurity = std::sqrt(vp);
        g.r = vw > 0 && vp > 0 ? cwp / std::sqrt(vw * vp) : 0.0;
        const double kNormal = NormalQuantile((1.0 + o.coverage) / 2.0);
        g.low = signedL - kNormal * g.uWavelength;
        g.high = signedL + kNormal * g.uWavelength;
        return g;
    };
    if (why.empty()) {
        u = firstOrder();
        why = AcrossAnEnd(plugin, c, sample, cov, signedL, u.uWavelength, o.relativeTolerance);
    }
    if (!why.empty() || o.monteCarlo) {
        Uncertainty mc = MonteCarlo(plugin, c, sample, cov, o);
        mc.why = o.monteCarlo && why.empty() ? "asked for" : why;
        return mc;
    }
    return u;
}

}  // namespace calcframe::colour
