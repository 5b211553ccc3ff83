// The types of the spectral tables (src/generated/spectral_tables.h): colour-matching functions at 1 nm,
// tabulated illuminants and the daylight basis at 5 nm.
#pragma once

#include <cstddef>

namespace calcframe::colour {

inline constexpr int kSpectrumFirstNm = 360;  // every sum runs over 360 to 830 nm in 1-nm steps
inline constexpr int kSpectrumLastNm = 830;
inline constexpr int kSpectrumSamples = kSpectrumLastNm - kSpectrumFirstNm + 1;

struct CmfSample {
    double x, y, z;  // xbar, ybar, zbar (dimensionless, ybar peaks at 1)
};

struct TabulatedIlluminant {
    const char* name;
    int firstNm;  // the first tabulated wavelength, nm; then every 5 nm
    const double* values;  // relative spectral power
    std::size_t count;
};

struct DaylightBasis {
    double s0, s1, s2;  // relative spectral power of the basis functions
};

}  // namespace calcframe::colour
