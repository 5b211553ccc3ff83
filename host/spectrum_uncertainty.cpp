/*
 * Turns the uncertainties of a spectrum's values into a covariance in X, Y, Z and x, y, carries
 * that on to the result, and writes both as CSV fields or a JSON object. TakeUncertaintyColumns
 * works on the whole table first and yields the per-spectrum vectors that UncertaintyOfSpectrum
 * accepts as `measured`. The two stages succeed separately, cov.ok for the covariance and ok for
 * the result, so a spectrum can have the first without the second, and both writers test each flag
 * before using its numbers.
 */
#include "spectrum_uncertainty.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "batch/batch_columns.h"
#include "batch/csv_records.h"
#include "client/numbers.h"

namespace calcframe::host {

SpectrumUncertainty UncertaintyOfSpectrum(const client::PluginExports& plugin, const colour::SpectrumOptions& options,
                                          const colour::SpectrumSetup& setup, const double* wavelengths,
                                          const double* values, const double* measured, std::size_t count,
                                          const colour::SpectrumResult& r, const SpectrumUncertaintyOptions& u,
                                          const colour::Region* region) {
    SpectrumUncertainty s;
    // Without a result there is nothing to propagate: ok stays false and reason empty.
    if (!r.computed) return s;
    std::vector<double> each(count);
    for (std::size_t j = 0; j < count; ++j) {
        // The magnitude is taken because a measured value can be negative: -0.02 with a relative
        // part of 0.05 gives 0.001.
        const double relative = u.relative * std::fabs(values[j]);
        // Independent parts add as squares: 0.003 measured and 0.004 relative give 0.005.
        each[j] = measured == nullptr ? relative : std::sqrt(measured[j] * measured[j] + relative * relative);
    }
    // The correlated part goes in separately from `each`, because an error common to all values
    // does not average out between wavelengths as independent ones do.
    s.cov = colour::PropagateSpectrum(options, setup, wavelengths, each.data(), u.correlated, count, r.XYZ);
    if (!s.cov.ok) {
        s.reason = s.cov.error;
        return s;
    }
    // Only the x, y covariance is needed from here on. If this stage fails, s.cov is kept, so u_x
    // and u_y are still written beside the reason.
    s.u = colour::PropagateXy(plugin, setup.conditions, r.xy, s.cov.xy, u.result);
    s.ok = s.u.ok;
    s.reason = s.u.reason;
    s.note = colour::UncertaintyNote(s.u, u.result);
    // The observer is compared by address, so only kDefaultObserver itself qualifies. This does
    // not depend on s.ok: a probability can be present when the result's own uncertainty is not.
    if (region != nullptr && setup.conditions.observer == &kDefaultObserver) {
        s.hasProbability = true;
        s.p = colour::ProbabilityInside(*region, r.xy, s.cov.xy, u.result.seed);
    }
    return s;
}

constexpr size_t kPairingsSaid = 3;  // by name, the rest counted

// First splits the spectra into kept ones and u(NAME) columns, then pairs them, so a column may
// stand before or after its spectrum. The table is changed only at the end: on failure its spectra
// are as they were, though `measured` and `said` may be partly filled.
bool TakeUncertaintyColumns(SpectrumTable& table, std::vector<std::vector<double>>& measured, std::string& said,
                            std::string& error) {
    const auto nameOf = [](const SpectrumTable::Spectrum& s) { return s.ids.empty() ? std::string() : s.ids[0]; };
    std::vector<SpectrumTable::Spectrum> kept;
    // The pointers lead into table.spectra, which must not change until the pairing is done.
    std::vector<std::pair<std::string, const SpectrumTable::Spectrum*>> columns;
    for (const SpectrumTable::Spectrum& s : table.spectra) {
        const std::string name = nameOf(s);
        // At least one character is needed between the brackets: "u(A)" has four and names "A",
        // while "u()" stays an ordinary spectrum.
        if (name.size() > 3 && name.compare(0, 2, "u(") == 0 && name.back() == ')') {
            columns.emplace_back(name.substr(2, name.size() - 3), &s);
        } else {
            kept.push_back(s);
        }
    }
    measured.assign(kept.size(), {});
    size_t named = 0;  // pairings said by name
    for (const auto& entry : columns) {
        const std::string& of = entry.first;  // named: a lambda may not capture a structured binding in C++17
        const SpectrumTable::Spectrum* column = entry.second;
        // If several kept spectra share the name, the first one gets the column.
        const auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& s) { return nameOf(s) == of; });
        if (it == kept.end()) {
            error = "--u-columns: the column " + client::Excerpt(nameOf(*column), 40) + " names no spectrum " +
                    client::Excerpt(of, 40);
            return false;
        }
        std::vector<double>& u = measured[static_cast<std::size_t>(it - kept.begin())];
        if (!u.empty()) {
            error = "--u-columns: the spectrum " + client::Excerpt(of, 40) + " has two columns of uncertainties";
            return false;
        }
        if (!column->error.empty()) {
            error = "--u-columns: " + client::Excerpt(nameOf(*column), 40) + ": " + column->error;
            return false;
        }
        // Negated rather than written v < 0, so that a NaN is refused too.
        if (std::any_of(column->values.begin(), column->values.end(), [](double v) { return !(v >= 0.0); })) {
            error = "--u-columns: " + client::Excerpt(nameOf(*column), 40) +
                    " holds a value below 0: standard uncertainties are 0 or more";
            return false;
        }
        u = column->values;
        // The first few pairings by name, the rest counted: a file of hundreds would fill a screen.
        if (named < kPairingsSaid) {
            said += (said.empty() ? "" : ", ") + nameOf(*column) + " as the standard uncertainties of " + of;
            ++named;
        }
    }
    // With five columns, three are named and this adds "and 2 more".
    if (columns.size() > kPairingsSaid) {
        said += " and " + std::to_string(columns.size() - kPairingsSaid) +
                " more columns u(NAME) as the standard uncertainties of spectrum NAME";
    }
    // The order of `kept` is preserved, so measured[i] belongs to table.spectra[i].
    table.spectra = std::move(kept);
    return true;
}

// The names must stay in the order in which AppendSpectrumUncertainty writes its fields, and both
// need the same `region`, or the columns shift.
std::string SpectrumUncertaintyHeader(char d, bool region) {
    std::string h;
    for (const char* name : {"u_x", "u_y", "r_xy", "u_Y"}) h += std::string(name) + d;  // the spectrum's own
    for (const char* name : batch::kUncertaintyColumns) h += std::string(name) + d;
    if (region) {
        for (const char* name : batch::kDecisionColumns) h += std::string(name) + d;
    }
    return h;
}

void AppendSpectrumUncertainty(std::string& csv, char d, bool comma, const SpectrumUncertainty& s, bool region) {
    // The delimiter is written even for an absent value, so each row keeps the same number of
    // fields.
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
    // The quotient is worked out before the call even when a deviation is 0, but is then dropped
    // and the field left blank. A covariance of 0.000002 with both deviations 0.002 gives 0.5.
    number(covariance && ux > 0 && uy > 0, s.cov.xy.xy / (ux * uy));
    number(covariance, std::sqrt(s.cov.XYZ.YY));
    for (const double v : {s.u.uWavelength, s.u.uPurity, s.u.r, s.u.low, s.u.high}) number(s.ok, v);
    text(s.ok, s.u.method);
    if (region) {
        // When a region was asked for but no probability was computed, both fields stay blank.
        number(s.hasProbability, s.p.pInside);
        text(s.hasProbability, s.p.decision);
    }
}

// Unlike the CSV row, absent values are left out instead of blank. The "uncertainty" object itself
// is added in every case, with a reason in it when the result has no uncertainty.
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
        if (!s.note.empty()) j.Text("why", s.note);
        if (s.u.method == "monte-carlo") j.Raw("stable", s.u.stable ? "true" : "false");
        j.Raw("across_kinds", s.u.acrossKinds ? "true" : "false");
    } else {
        j.Text("reason", s.reason);
    }
    if (s.hasProbability) j.Number("p_inside", s.p.pInside).Text("decision", s.p.decision);
    o.Object("uncertainty", j);
}

}  // namespace calcframe::host
