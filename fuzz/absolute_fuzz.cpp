// CalcFrame_Absolute on arbitrary observer codes, flags, kinds and double bit patterns.
#include <cmath>

#include "fuzz_input.h"

using namespace calcframe_fuzz;

// The arguments are taken one statement at a time, which fixes their order in the input;
// reordering them would give saved inputs another meaning. A short input reads as zeros, so an
// empty one has kind 0 and has to fail.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Bytes in(data, size);
    const auto observer = in.Take<std::int32_t>();
    const auto whiteSelect = in.Take<std::int32_t>();
    const auto kind = in.Take<std::uint16_t>();
    YxyTriple sample;
    sample.Y = in.Take<double>();
    sample.x = in.Take<double>();
    sample.y = in.Take<double>();
    XyzTriple white;
    white.X = in.Take<double>();
    white.Y = in.Take<double>();
    white.Z = in.Take<double>();
    const ColorData colorData = {kind, &sample};
    // Compared by memcmp later, not by ==, so a NaN argument counts as unchanged while a flip from
    // 0.0 to -0.0 is caught.
    const YxyTriple sampleBefore = sample;
    const XyzTriple whiteBefore = white;

    Guarded<DominantResult> out;
    const int status = CalcFrame_Absolute(observer, whiteSelect, &colorData, nullptr, &white, &out.record);
    const DominantResult& r = out.record;

    Check(out.GuardsIntact(), "wrote outside the result record");
    Check(std::memcmp(&sample, &sampleBefore, sizeof sample) == 0, "changed the sample");
    Check(std::memcmp(&white, &whiteBefore, sizeof white) == 0, "changed the white");
    Check(status == 0 || status == 1, "status other than 0 or 1");
    if (status == 0) {
        // A failure has two permitted forms: three invalid markers, or for a sample at the white
        // an invalid wavelength with purity 0 and sign +1. Same compares bits, so a purity of -0.0
        // does not pass.
        const bool allInvalid = Same(r.wavelength, kInvalid) && Same(r.purity, kInvalid) && Same(r.sign, kInvalid);
        const bool atWhite = Same(r.wavelength, kInvalid) && Same(r.purity, 0.0) && Same(r.sign, 1.0);
        Check(allInvalid || atWhite, "failure without the failure values");
        if (atWhite)
            Check(kind == 3 && !std::isnan(sample.x) && !std::isnan(sample.y), "at-white failure for no sample");
    } else {
        Check(kind == 3, "success for a kind other than 3");
        Check(!Same(r.wavelength, Unwritten()) && !Same(r.purity, Unwritten()) && !Same(r.sign, Unwritten()),
              "success leaves a slot unwritten");
        Check(Same(r.sign, 1.0) || Same(r.sign, -1.0), "sign other than +1 or -1");
        // Only a NaN differs from itself, so this refuses NaN without a library call.
        Check(r.wavelength == r.wavelength && r.purity == r.purity, "NaN result");
        Check((r.wavelength < 0) == (r.sign < 0), "wavelength without its sign");
    }
    return 0;
}
