// Constants shared by the calculations. All arithmetic is IEEE-754 double.
#pragma once

#include <limits>

#include "calcframe/calcframe.h"

namespace calcframe {

static_assert(std::numeric_limits<double>::is_iec559, "the calculations need IEEE-754 doubles");

using ::kInvalid;

constexpr double kDegreesPerRadian = 57.29577951308232;  // 180 / pi, as the angles are converted
constexpr double kPi = 3.141592653589793;
constexpr double kEpsilon = 2.220446049250313e-16;  // DBL_EPSILON
static_assert(kEpsilon == std::numeric_limits<double>::epsilon());

// The built-in white point: equal energy, x = y = the double nearest 1/3.
constexpr YxyTriple kEqualEnergyWhite = {100.0, 1.0 / 3.0, 1.0 / 3.0};

}  // namespace calcframe
