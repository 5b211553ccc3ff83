// CalcFrame_Invert on arbitrary observer codes and double bit patterns.
#include "fuzz_input.h"

using namespace calcframe_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Bytes in(data, size);
    const auto observer = in.Take<std::int32_t>();
    const auto reserved = in.Take<std::int32_t>();
    double input[2];
    input[0] = in.Take<double>();
    input[1] = in.Take<double>();
    // Kept from before the call, so that the bitwise comparison below can show a write to the
    // input, even for NaN arguments.
    const double wavelength = input[0], purity = input[1];

    struct Point {
        double x, y;
    };
    // The export gets a pointer to the first of two adjacent doubles. A third value written there
    // would land in the guard zone behind the record.
    Guarded<Point> out;
    const int status = CalcFrame_Invert(observer, reserved, input, &out.record.x);

    Check(out.GuardsIntact(), "wrote outside the output");
    Check(Same(input[0], wavelength) && Same(input[1], purity), "changed the input");
    Check(status == 1 || status == 0 || status == -1, "status other than 1, 0 or -1");
    if (status != 1) {
        Check(Same(out.record.x, kInvalid) && Same(out.record.y, kInvalid), "failure without two invalid markers");
        // The check above lets 0 through as a known status, but on this call, with its built-in
        // white, a failure has to be -1.
        Check(status == -1, "hue-angle table failure for the built-in white");
    } else {
        Check(!Same(out.record.x, Unwritten()) && !Same(out.record.y, Unwritten()), "success leaves a slot unwritten");
        Check(out.record.x == out.record.x && out.record.y == out.record.y, "NaN point for accepted input");
        // Negative wavelengths are accepted input, so the range applies to the magnitude: -560 is
        // tested as 560. A NaN that was accepted would fail both range checks, since its
        // comparisons are false.
        const double magnitude = wavelength < 0 ? -wavelength : wavelength;
        Check(magnitude >= 360.0 && magnitude <= 701.0, "wavelength outside the tables accepted");
        Check(purity >= 0.0 && purity <= 120.0, "purity outside 0..120 accepted");
    }
    return 0;
}
