#include "spectrum_uncertainty.h"

#include <cmath>
#include <vector>

#include "batch/csv_records.h"
#include "client/numbers.h"

namespace calcframe::host {

SpectrumUncertainty UncertaintyOfSpectrum(const client::PluginExports& plugin, const colour::SpectrumOptions& options,
                                          const colour::SpectrumSetup& setup, const double* wavelengths,
                                          const double* values, std::size_t count, const colour::SpectrumResult& r,
                                          const SpectrumUncertaintyOptions& u, const colour::Region* region) {
    SpectrumUncertainty s;
    if (!r.computed) return s;
    std::vector<double> each(count);
    for (std::size_t j = 0; j < count; ++j) each[j] = u.relative * std::fabs(values[j]);
    s.cov = colour::PropagateSpectrum(options, setup, wavelengths, each.data(), u.correlated, count, r.XYZ);
    if (!s.cov.ok) {
        s.reason = s.cov.error;
        return s;
    }
    s.u = colour::PropagateXy(plugin, setup.conditions, r.xy, s.cov.xy, u.result);
    s.ok = s.u.ok;
    s.reason = s.u.reason;
    if (region != nullptr && setup.conditions.observer == &kDefaultObserver) {
        s.hasProbability = true;
        s.p = colour::ProbabilityInside(*region, r.xy, s.cov.xy, u.result.seed);
    }
    return s;
}

std::string SpectrumUncertaintyHeader(char d, bool region) {
    std::string h;
    for (const char* name : {"u_x", "u_y", "r_xy", "u_Y", "u_wavelength", "u_purity", "r_wavelength_purity",
                             "wavelength_low", "wavelength_high", "u_method"}) {
        h += std::string(name) + d;
    }
    if (region) h += std::string("p_inside") + d + "decision" + d;
    return h;
}

void AppendSpectrumUncertainty(std::string& csv, char d, bool comma, const SpectrumUncertainty& s, bool region) {
    const auto number = [&](bool present, double v) {
        csv += d;
        if (present) batch::AppendField(csv, client::Shortest(v, comma), d);
    };
    const auto text = [&](bool present, const std::string& v) {
        csv += d;
        if (present) batch::AppendField(csv, v, d);
    };
    const bool covariance = s.cov.ok;
    const double ux = std::sqrt(s.cov.xy.xx), uy = std::sqrt(s.cov.xy.yy);
    number(covariance, ux);
    number(covariance, uy);
    number(covariance && ux > 0 && uy > 0, s.cov.xy.xy / (ux * uy));
    number(covariance, std::sqrt(s.cov.XYZ.YY));
    for (const double v : {s.u.uWavelength, s.u.uPurity, s.u.r, s.u.low, s.u.high}) number(s.ok, v);
    text(s.ok, s.u.method);
    if (region) {
        number(s.hasProbability, s.p.pInside);
        text(s.hasProbability, s.p.decision);
    }
}

void AddSpectrumUncertainty(JsonObject& o, const SpectrumUncertainty& s, double coverage) {
    JsonObject j;
    if (s.cov.ok) {
        const double ux = std::sqrt(s.cov.xy.xx), uy = std::sqrt(s.cov.xy.yy);
        j.Number("u_x", ux).Number("u_y", uy);
        if (ux > 0 && uy > 0) j.Number("r_xy", s.cov.xy.xy / (ux * uy));
        j.Number("u_X", std::sqrt(s.cov.XYZ.XX)).Number("u_Y", std::sqrt(s.cov.XYZ.YY));
        j.Number("u_Z", std::sqrt(s.cov.XYZ.ZZ));
    }
    if (s.ok) {
        j.Number("u_wavelength", s.u.uWavelength).Number("u_purity", s.u.uPurity).Number("r_wavelength_purity", s.u.r);
        j.Number("wavelength_low", s.u.low).Number("wavelength_high", s.u.high).Number("coverage", coverage);
        j.Text("u_method", s.u.method);
        if (!s.u.why.empty()) j.Text("why", s.u.why);
        j.Raw("across_kinds", s.u.acrossKinds ? "true" : "false");
    } else {
        j.Text("reason", s.reason);
    }
    if (s.hasProbability) j.Number("p_inside", s.p.pInside).Text("decision", s.p.decision);
    o.Object("uncertainty", j);
}

}  // namespace calcframe::host
