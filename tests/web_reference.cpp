// The native side of the web page's tests: each line of standard input a calculation, each line of
// output its results from the native plug-in, every double as its 64-bit pattern in hex, so that the
// browser's results can be held to these bits.
//   A <x> <y> <observer> <white>   ->  status wavelength purity sign colorimetric locus_x locus_y
//                                       purple_x purple_y white_x white_y warnings reason
//   I <wavelength> <purity> <observer> <white>  ->  status x y
// <x>, <y>, <wavelength>, <purity>: 16 hex digits; <white>: as --white takes it, "E" for E.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "client/conditions.h"
#include "colour/observer.h"
#include "colour/explain.h"
#include "colour/invert_white.h"
#include "client/linked_plugin.h"
#include "colour/locus_points.h"
#include "colour/white_text.h"
#include "colour/linked_explainer.h"

namespace {

using namespace calcframe;  // NOLINT(google-build-using-namespace): a small test program

double FromHex(const std::string& text) {
    const std::uint64_t bits = std::stoull(text, nullptr, 16);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void PutHex(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    std::printf(" %016" PRIx64, bits);
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string kind, a, b, white;
        std::string observer;
        in >> kind >> a >> b >> observer >> white;
        client::Conditions c;
        c.observer = colour::FindObserver(observer);
        if (c.observer == nullptr) {
            std::printf("error %s\n", colour::UnknownObserver(observer).c_str());
            continue;
        }
        std::string error;
        if (white != "E" && !colour::ParseWhite(white, c, error)) {
            std::printf("error %s\n", error.c_str());
            continue;
        }
        if (kind == "A") {
            const double x = FromHex(a), y = FromHex(b);
            const client::AbsoluteOutcome o = client::CallAbsolute(client::LinkedPlugin(), c, x, y);
            const colour::Explanation e = colour::LinkedExplainer().Explain(c, x, y, o);
            const Xy w = client::WhiteChromaticity(c);
            const colour::LocusPoints p = colour::LocusPointsOf(*c.observer, w, Xy{x, y}, o.status, o.result);
            const bool ok = o.status == kStatusSuccess;
            std::printf("%d", o.status);
            for (double v : {ok ? o.result.wavelength : NAN, ok ? o.result.purity : NAN, ok ? o.result.sign : NAN,
                             p.colorimetricPurity, p.locus.x, p.locus.y, p.purple.x, p.purple.y, w.x, w.y}) {
                PutHex(v);
            }
            std::printf(" %u %d\n", e.warnings, static_cast<int>(e.reason));
        } else {
            const colour::InverseOutcome o = colour::InvertUnder(client::LinkedPlugin(), c, FromHex(a), FromHex(b));
            std::printf("%d", o.status);
            PutHex(o.status == kStatusSuccess ? o.point.x : NAN);
            PutHex(o.status == kStatusSuccess ? o.point.y : NAN);
            std::printf("\n");
        }
    }
    return 0;
}
