/*
 * Keeps the one text buffer the exports share and turns the page's raw arguments into conditions
 * and drawing options. When ConditionsOf refuses an argument, its reason stays in that buffer for
 * Held until Give replaces it.
 */
#include "exports_support.h"

#include "colour/observer.h"
#include "client/numbers.h"
#include "colour/white_text.h"

namespace calcframe::web {
namespace {

std::string held;

}  // namespace

const char* Give(std::string text) {
    held = std::move(text);
    return held.c_str();
}

const char* Held() { return held.c_str(); }

bool ConditionsOf(const char* observer, const char* white, client::Conditions& c) {
    // Resetting first means a blank white keeps the default, and nothing from an earlier use of c
    // survives.
    c = client::Conditions{};
    const std::string_view name = observer == nullptr ? "" : observer;
    c.observer = colour::FindObserver(name);
    if (c.observer == nullptr) {
        Give(colour::UnknownObserver(name));
        return false;
    }
    std::string error;
    const std::string_view text = client::Trimmed(white == nullptr ? "" : white);
    if (!text.empty() && !colour::ParseWhite(text, c, error)) {
        Give(error);
        return false;
    }
    return true;
}

// Reads o[0] to o[9], so the array needs at least ten doubles. An unlisted legend or fill number,
// such as 7, falls back to Right or Default.
diagram::DrawOptions DrawOptionsOf(const double* o) {
    diagram::DrawOptions d;
    d.width = o[0];
    d.height = o[1];
    d.fontScale = o[2];
    using Legend = diagram::DrawOptions::Legend;
    d.legend = o[3] == 1 ? Legend::Below : o[3] == 2 ? Legend::None : Legend::Right;
    using Fill = diagram::DrawOptions::Fill;
    d.fill = o[4] == 1 ? Fill::Colours : o[4] == 2 ? Fill::Grey : o[4] == 3 ? Fill::None : Fill::Default;
    d.covXX = o[5];  // the sample's coverage ellipse: u(x)^2, u(y)^2, cov(x, y), radius (0: none)
    d.covYY = o[6];
    d.covXY = o[7];
    d.ellipseRadius = o[8];
    d.zoomToRegions = o[9] != 0;  // the frame on the region drawn (--zoom region)
    return d;
}

}  // namespace calcframe::web
