// The four result items the plug-in offers the host, and its capability values.
#pragma once

#include "calcframe/calcframe.h"

namespace calcframe {

constexpr int kItemCount = 4;

// Columns: code, second code, fixed host values (2, 3, 10, 0, 0), presets 1-4, difference flag,
// result slot, fixed host value 0; the six tail bytes are never copied.
constexpr ItemRecord kItemCatalogue[kItemCount] = {
    {3051, 3051, 2, 3, 10, 0, 0, {100.0, 0.0, 100.0, 80.0}, 0, 0, 0, {}},  // dominant wavelength
    {3052, 3052, 2, 3, 10, 0, 0, {100.0, 0.0, 100.0, 80.0}, 0, 1, 0, {}},  // excitation purity
    {-3051, 53051, 2, 3, 10, 0, 0, {20.0, -20.0, 1.0, -1.0}, 1, 0, 0, {}},  // difference of the dominant wavelength
    {-3052, 53052, 2, 3, 10, 0, 0, {20.0, -20.0, 1.0, -1.0}, 1, 1, 0, {}},  // difference of the excitation purity
};

// Default calculation parameters: a white point (X, Y, Z), equal energy in chromaticity.
constexpr double kDefaultParameters[3] = {100.0, 100.0, 100.0};

}  // namespace calcframe
