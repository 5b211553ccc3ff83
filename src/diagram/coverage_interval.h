// The coverage interval of the dominant wavelength, for the diagram to draw along the locus: the one
// place every front end asks for it, so that their pictures agree.
#pragma once

#include "client/conditions.h"
#include "colour/uncertainty.h"
#include "diagram/diagram.h"

namespace calcframe::diagram {

// Sets the options' interval from the result's uncertainty at `sample` (colour::PropagateXy with `how`:
// the coverage, Monte Carlo or not, the seed, as the front end printed it) for the options' covariance;
// leaves it unset (NaN) where there is none.
void SetCoverageInterval(DrawOptions& options, const client::PluginExports& plugin,
                         const client::Conditions& conditions, Xy sample, const colour::UncertaintyOptions& how);

}  // namespace calcframe::diagram
