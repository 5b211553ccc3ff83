#include "diagram/coverage_interval.h"

namespace calcframe::diagram {

void SetCoverageInterval(DrawOptions& options, const client::PluginExports& plugin,
                         const client::Conditions& conditions, Xy sample, const colour::UncertaintyOptions& how) {
    if (!(options.ellipseRadius > 0)) return;
    const colour::Uncertainty u =
        colour::PropagateXy(plugin, conditions, sample, {options.covXX, options.covYY, options.covXY}, how);
    if (!u.ok) return;
    options.intervalLow = u.low;
    options.intervalHigh = u.high;
    options.intervalCoverage = how.coverage;
}

}  // namespace calcframe::diagram
