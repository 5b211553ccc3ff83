/*
 * Turns reason codes, plug-in statuses and warning or note bits into words for a person. The texts
 * sit in constant tables that are read in two ways: ReasonText uses the code as an index, while
 * WarningText tests each row's bit against a mask. StatusText stands apart, with fixed texts for a
 * bare status number.
 */
#include "client/reasons.h"

#include "client/numbers.h"
#include "locus/observer.h"

namespace calcframe::client {

// Rows must follow the order of the Reason enum, since ReasonText indexes by the code's value:
// InverseWavelength is 8, so its row must be kReasons[8]. A row moved or inserted without the same
// change in the enum would pair codes with the wrong text.
const ReasonEntry kReasons[18] = {
    {Reason::None, "", ""},
    {Reason::SampleAtWhite, "sample_at_white", "sample at the white point"},
    {Reason::SampleOutOfRange, "sample_out_of_range", "sample outside the accepted range -5 to 5"},
    {Reason::WhiteUnusable, "white_unusable", "white point not usable (X + Y + Z not positive, or not finite)"},
    {Reason::WhiteOnLocus, "white_on_locus", "white point on the spectral locus"},
    {Reason::WhiteOutside, "white_outside",
     "white point outside the spectral locus: no locus direction brackets the sample"},
    {Reason::WhiteOnBracketLine, "white_on_bracket_line",
     "white point on the line through the locus points that bracket the sample"},
    {Reason::InverseNoTable, "inverse_no_table", "hue-angle table could not be built"},
    {Reason::InverseWavelength, "inverse_wavelength", "wavelength outside 360 to "},
    {Reason::InversePurity, "inverse_purity", "purity outside 0 to 120 %"},
    {Reason::InverseNotPurple, "inverse_not_purple",
     "complementary wavelength whose point is not on the purple side of the white"},
    {Reason::SampleNoChromaticity, "sample_no_chromaticity",
     "sample without a chromaticity: X + Y + Z is not positive"},
    {Reason::InverseNoPoint, "inverse_no_point",
     "no point has this dominant wavelength and purity as seen from this white point (none that the forward "
     "calculation takes back to them within 1e-9)"},
    {Reason::InverseNotResolved, "inverse_not_resolved",
     "no point in double precision gives this wavelength back within 1e-9 nm: this near the white, neighbouring "
     "points' wavelengths differ by more (a higher purity resolves it)"},
    {Reason::SampleXNotFinite, "sample_x_not_finite", "x is not a finite number"},
    {Reason::SampleYNotFinite, "sample_y_not_finite", "y is not a finite number"},
    {Reason::SampleSumNotFinite, "sample_sum_not_finite",
     "sample without a chromaticity: X, Y or Z is not a finite number, or X + Y + Z overflows"},
    {Reason::SampleUvNoChromaticity, "sample_uv_no_chromaticity",
     "sample without a chromaticity: u' or v' is not a finite number, or 6u' - 16v' + 12 is not positive"},
};

// Rows are matched by bit, not by position, so their order decides only the order of the words in
// WarningText. The name white_outside also occurs in kReasons, so a name alone does not tell which
// table it came from.
const WarningEntry kWarnings[5] = {
    {kWarningWhiteOutside, "white_outside", "white point outside the spectral locus"},
    {kWarningWavelengthOutside, "wavelength_outside", "wavelength outside the locus's 360 to 701 nm"},
    {kWarningPurityAbove100, "purity_above_100", "sample outside the spectral locus (purity above 100 %)"},
    {kWarningSampleOutside, "sample_outside", "sample outside the spectral locus"},
    {kWarningKindsDiffer, "kinds_differ",
     "one result is a dominant and the other a complementary wavelength: their difference compares two "
     "different kinds of result"},
};

// Note bits are numbered separately from warning bits: this one has the value 1, as
// kWarningWhiteOutside has, so the two masks must not be merged.
const WarningEntry kNotes[1] = {
    {kNoteBeyondTabulatedLocus, "beyond_tabulated_locus",
     "purity above 100 %: beyond the tabulated locus (where it is not convex); a real colour"},
};

std::string ReasonText(Reason reason, const Observer& observer) {
    std::string text = kReasons[static_cast<int>(reason)].text;
    // The table's text stops after "360 to " because the upper end depends on the observer; a
    // lastNm of 701 completes it to "360 to 701 nm".
    if (reason == Reason::InverseWavelength) text += Shortest(observer.lastNm) + " nm";
    return text;
}

// One status stands for several reasons, so the texts for 0 and -1 list the possible causes;
// ReasonText gives the single cause where it is known.
const char* StatusText(int status) {
    switch (status) {
        case 1:
            return "";
        case 0:
            return "no result: the sample is at the white point or outside -5 to 5, or the white point is not "
                   "usable or lies where no locus direction brackets the sample";
        case -1:
            return "out of range: wavelength outside the locus, purity outside 0 to 120 %, or a complementary "
                   "wavelength whose point is not on the purple side of the white";
        default:
            return "not a status of the plug-in";
    }
}

// Bits that no row carries add nothing. With warnings = 5 (bits 1 and 4) the text is the
// white_outside row's, then "; ", then the purity_above_100 row's.
std::string WarningText(unsigned warnings, unsigned notes) {
    std::string text;
    const auto add = [&text](const WarningEntry& w) {
        if (!text.empty()) text += "; ";
        text += w.text;
    };
    for (const WarningEntry& w : kWarnings) {
        if ((warnings & w.bit) != 0) add(w);
    }
    for (const WarningEntry& n : kNotes) {
        if ((notes & n.bit) != 0) add(n);
    }
    return text;
}

}  // namespace calcframe::client
