/*
 * Copies a computed wavelength interval into the drawing options.
 */
#include "diagram/coverage_interval.h"

namespace calcframe::diagram {

void SetCoverageInterval(DrawOptions& options, const colour::Uncertainty& u, double coverage) {
    // The negated test also turns away a NaN radius.
    if (!(options.ellipseRadius > 0) || !u.ok) return;
    options.intervalLow = u.low;
    options.intervalHigh = u.high;
    options.intervalCoverage = coverage;
}

}  // namespace calcframe::diagram
