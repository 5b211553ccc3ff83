// The fast forward and inverse paths against the table path, and a prepared white against the
// exports' dispatch, on arbitrary bytes: any differing bit, status or rounding mode's answer is a crash.
#include <cfenv>
#include <cmath>

#include "engine/dispatch.h"
#include "engine/prepared_white.h"
#include "engine/reference/dominant.h"
#include "engine/fast/fast_dominant.h"
#include "engine/fast/fast_inverse.h"
#include "engine/reference/inverse.h"
#include "fuzz_input.h"
#include "locus/observers.h"

using namespace calcframe_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Bytes in(data, size);
    const auto choice = in.Take<std::uint8_t>();
    static const int kModes[4] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    const calcframe::Observer& observer = calcframe::kObservers[((choice >> 2) & 1) % calcframe::kObserverCount];
    YxyTriple white = {0.0, in.Take<double>(), in.Take<double>()};
    if ((choice & 8) != 0) white = calcframe::kEqualEnergyWhite;
    const YxyTriple sample = {0.0, in.Take<double>(), in.Take<double>()};
    const DominantResult record = {in.Take<double>(), in.Take<double>(), (choice & 16) != 0 ? -1.0 : 1.0};
    // A white as the host gives it, for the prepared white: (X, Y) from the white's bytes and one more Z.
    const XyzTriple whiteXyz = {white.x, white.y, in.Take<double>()};
    const std::int32_t whiteSelect = (choice & 32) != 0 ? 1 : 0;
    const ColorData colorData = {kColorDataYxy, &sample};

    std::fesetround(kModes[choice & 3]);
    DominantResult fast = {1, 2, 3}, reference = {1, 2, 3};
    const int a = calcframe::FastCheckedFindDominant(sample, white, fast, observer);
    const int b = calcframe::CheckedFindDominant(sample, white, reference, observer);
    double p[2] = {1, 2}, q[2] = {1, 2};
    const int c = calcframe::FastCheckedPointFromDominant(record, p, observer);
    const int d = calcframe::CheckedPointFromDominant(record, q, observer);
    DominantResult exported = {1, 2, 3}, prepared = {4, 5, 6};
    int e = calcframe::DominantFromColorData(observer, whiteSelect, &colorData, &whiteXyz, exported);
    if (e == 1) exported.wavelength = exported.sign * exported.wavelength;  // as CalcFrame_Absolute
    const int f = calcframe::PreparedWhite(observer, whiteSelect, &whiteXyz).Absolute(sample.x, sample.y, prepared);
    std::fesetround(FE_TONEAREST);

    // Where the fast path cannot vouch for an input, the exports run the table path: nothing to compare.
    if (a != calcframe::kFastUndecided) {
        Check(a == b, "forward: the fast path's status differs");
        Check(Bits(fast.wavelength) == Bits(reference.wavelength) && Bits(fast.purity) == Bits(reference.purity) &&
                  Bits(fast.sign) == Bits(reference.sign),
              "forward: the fast path's bits differ");
    }
    Check(c == d && Bits(p[0]) == Bits(q[0]) && Bits(p[1]) == Bits(q[1]), "inverse: the fast path differs");
    Check(e == f && Bits(exported.wavelength) == Bits(prepared.wavelength) &&
              Bits(exported.purity) == Bits(prepared.purity) && Bits(exported.sign) == Bits(prepared.sign),
          "forward: the prepared white differs from the export");
    return 0;
}
