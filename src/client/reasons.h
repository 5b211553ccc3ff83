// Why a calculation gave no result, or why a result the plug-in returns as a success belongs to no
// real colour: one list of codes, one text each, for every front end.
#pragma once

#include <cstdint>
#include <string>
#include "locus/observers.h"

namespace calcframe::client {

enum class Reason : std::uint8_t {
    None,  // a result
    SampleAtWhite,  // CalcFrame_Absolute, status 0
    SampleOutOfRange,
    WhiteUnusable,
    WhiteOnLocus,
    WhiteOutside,
    WhiteOnBracketLine,
    InverseNoTable,  // CalcFrame_Invert, status 0
    InverseWavelength,  // status -1
    InversePurity,
    InverseNotPurple,
    SampleNoChromaticity,  // a tristimulus sample: X + Y + Z not positive
    InverseNoPoint,  // the inverse: no point has the wavelength and purity
    InverseNotResolved,  // the inverse: the nearest points' wavelengths differ by more than the tolerance
    SampleXNotFinite,  // CalcFrame_Absolute, status 0, for a NaN or infinite x
    SampleYNotFinite,
    SampleSumNotFinite,  // a tristimulus sample: X, Y or Z not finite, or X + Y + Z overflows
    SampleUvNoChromaticity,  // a u', v' sample: not finite, or (6u' - 16v') + 12 not positive
};

// Warnings on a result, as bits: several may hold at once.
enum Warning : unsigned {
    kWarningWhiteOutside = 1U << 0,
    kWarningWavelengthOutside = 1U << 1,
    kWarningPurityAbove100 = 1U << 2,
    kWarningSampleOutside = 1U << 3,  // outside the outline, the purity not above 100 %
    kWarningKindsDiffer = 1U << 4,  // a difference of a dominant and a complementary result
};

// Notes on a result that is sound but would surprise: no warning code, words only.
enum Note : unsigned {
    kNoteBeyondTabulatedLocus = 1U << 0,  // purity above 100 % inside the hull of the locus points
};

struct ReasonEntry {
    Reason code;
    const char* name;  // a stable identifier
    const char* text;  // for a person; InverseWavelength's is completed by ReasonText
};

struct WarningEntry {
    unsigned bit;
    const char* name;
    const char* text;
};

extern const ReasonEntry kReasons[18];
extern const WarningEntry kWarnings[5];
extern const WarningEntry kNotes[1];

// The reason's text; the wavelength range is the observer's.
std::string ReasonText(Reason reason, const Observer& observer = kDefaultObserver);

// What a status alone says, where the inputs that would name the cause are not at hand: "" for 1.
const char* StatusText(int status);

// The texts of the warnings set in `warnings`, then of the notes in `notes`, in the tables' order,
// joined by "; "; "" for none.
std::string WarningText(unsigned warnings, unsigned notes = 0);

}  // namespace calcframe::client
