// The coverage interval of the dominant wavelength, for the diagram to draw along the locus: the one
// place every front end hands it over, so that their pictures agree.
#pragma once

#include "colour/uncertainty.h"
#include "diagram/diagram.h"

namespace calcframe::diagram {

// Sets the options' interval from the result's uncertainty `u` (colour::PropagateXy for the options'
// covariance, at `coverage`) where the options draw an ellipse and `u` has a result; else leaves it unset.
void SetCoverageInterval(DrawOptions& options, const colour::Uncertainty& u, double coverage);

}  // namespace calcframe::diagram
