// calcframe._core: the plug-in's forward and inverse calculations over numpy arrays, on worker
// threads with the GIL released, the client library's whites, reasons and warnings, and the shared
// diagrams. Every number comes from the plug-in's own exports, linked in, or, for many samples under
// one white, from the engine's entry beside them, held to the exports bit for bit: the same engine,
// the same build, the same bits; every text is the host's.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "calcframe/calcframe.h"
#include "client/reasons.h"
#include "client/conditions.h"
#include "colour/explain.h"
#include "colour/invert_white.h"
#include "client/linked_plugin.h"
#include "colour/locus_points.h"
#include "colour/observer.h"
#include "colour/bins.h"
#include "colour/cct.h"
#include "colour/regions.h"
#include "colour/ucs.h"
#include "colour/uncertainty.h"
#include "colour/spectral_uncertainty.h"
#include "colour/spectrum_result.h"
#include "colour/white_points.h"
#include "diagram/coverage_interval.h"
#include "diagram/diagram.h"
#include "colour/white_text.h"
#include "colour/linked_explainer.h"

namespace py = pybind11;
namespace client = calcframe::client;
namespace colour = calcframe::colour;
using calcframe::kObservers;
using calcframe::Observer;

namespace {

constexpr std::size_t kSerialBelow = 16384;  // smaller arrays stay on the calling thread

const client::PluginExports& Plugin() { return client::LinkedPlugin(); }
const colour::ResultExplainer& Explainer() { return colour::LinkedExplainer(); }

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The inverse's inputs go to the plug-in in blocks laid out as its records, written a block ahead of the
// calls that read them: an input built on the stack just before each call cost a tenth more (measured).
constexpr std::size_t kBlock = 64;

// Elements [begin, end) through CalcFrame_Absolute itself or, for many, under the white prepared once
// by the engine's entry beside the exports (client::AbsoluteCaller): the same bits, in a third of the time.
void AbsoluteRange(const client::Conditions& conditions, const double* xy, std::size_t begin, std::size_t end,
                   double* wavelength, double* purity, double* sign, std::int8_t* status) {
    client::AbsoluteCaller call(Plugin(), end - begin);  // the whole range is under these conditions
    for (std::size_t i = begin; i < end; ++i) {
        const client::AbsoluteOutcome o = call(conditions, xy[2 * i], xy[2 * i + 1]);
        const bool ok = o.status == kStatusSuccess;
        wavelength[i] = ok ? o.result.wavelength : NAN;
        purity[i] = ok ? o.result.purity : NAN;
        sign[i] = ok ? o.result.sign : NAN;
        status[i] = static_cast<std::int8_t>(o.status);
    }
}

// The conditions of an array's call: the observer, and the white as the plug-in is given it.
client::Conditions ArrayConditions(const Observer& observer, std::int32_t whiteSelect, const XyzTriple& white) {
    client::Conditions c;
    c.observer = &observer;
    c.whiteSelect = whiteSelect;
    c.white = white;
    return c;
}

// Elements [begin, end) through CalcFrame_Invert, in the same blocks.
void InvertRange(std::int32_t observer, const double* wavelength, const double* purity, std::size_t begin,
                 std::size_t end, double* xy, std::int8_t* status) {
    double inputs[kBlock][2];
    for (std::size_t at = begin; at < end; at += kBlock) {
        const std::size_t m = std::min(kBlock, end - at);
        for (std::size_t j = 0; j < m; ++j) {
            inputs[j][0] = wavelength[at + j];
            inputs[j][1] = purity[at + j];
        }
        for (std::size_t j = 0; j < m; ++j) {
            double point[2];
            const std::int32_t code = CalcFrame_Invert(observer, 0, inputs[j], point);
            const bool ok = code == kStatusSuccess;
            xy[2 * (at + j)] = ok ? point[0] : NAN;
            xy[2 * (at + j) + 1] = ok ? point[1] : NAN;
            status[at + j] = static_cast<std::int8_t>(code);
        }
    }
}

// Runs body(begin, end) over [0, n) on `threads` threads, the calling thread among them. Each thread
// starts on its own equal part and, when done, helps with the others' in chunks: on a shared machine
// a thread that lost its core for a while no longer holds everyone up. Elements are computed alone,
// so the split never changes a result.
template <class Body>
void Split(std::size_t n, unsigned threads, const Body& body, std::size_t serialBelow = kSerialBelow,
           std::size_t kChunk = 2048) {
    if (threads <= 1 || n < serialBelow) {
        body(0, n);
        return;
    }
    struct alignas(64) Part {
        std::atomic<std::size_t> next;
        std::size_t end;
    };
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, n / (serialBelow / 4) + 1));
    const std::size_t step = (n + threads - 1) / threads;
    std::vector<Part> parts(threads);
    for (unsigned t = 0; t < threads; ++t) {
        parts[t].next.store(std::min(n, t * step), std::memory_order_relaxed);
        parts[t].end = std::min(n, (t + 1) * step);
    }
    auto work = [&](unsigned own) {
        for (unsigned k = 0; k < threads; ++k) {
            Part& part = parts[(own + k) % threads];
            for (;;) {
                const std::size_t begin = part.next.fetch_add(kChunk, std::memory_order_relaxed);
                if (begin >= part.end) break;
                body(begin, std::min(part.end, begin + kChunk));
            }
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work, t);
        } catch (const std::system_error&) {
            break;  // the threads already running, this one among them, do every part
        }
    }
    work(0);
    for (std::thread& w : workers) w.join();
}

// The observer of a field size the Python layer has read (its _observer): the one conversion here.
const Observer& ObserverArg(int degrees) {
    const Observer* o = colour::ObserverOfDegrees(degrees);
    if (o == nullptr) throw py::value_error(colour::UnknownObserver(std::to_string(degrees)));
    return *o;
}

// xy: (n, 2) doubles. Returns wavelength, purity, sign (n each) and status (n, int8).
py::tuple DominantWavelength(const Doubles& xy, int observerDegrees, int whiteSelect, double X, double Y, double Z,
                             unsigned threads) {
    const std::size_t n = static_cast<std::size_t>(xy.shape(0));
    py::array_t<double> wavelength(n), purity(n), sign(n);
    py::array_t<std::int8_t> status(n);
    const double* in = xy.data();
    double *w = wavelength.mutable_data(), *p = purity.mutable_data(), *s = sign.mutable_data();
    std::int8_t* st = status.mutable_data();
    const client::Conditions conditions = ArrayConditions(ObserverArg(observerDegrees), whiteSelect, {X, Y, Z});
    {
        py::gil_scoped_release release;
        Split(n, threads, [=, &conditions](std::size_t begin, std::size_t end) {
            AbsoluteRange(conditions, in, begin, end, w, p, s, st);
        });
    }
    return py::make_tuple(wavelength, purity, sign, status);
}

// wavelength, purity: n each. Returns xy (n, 2) and status (n, int8).
py::tuple InvertArrays(const Doubles& wavelength, const Doubles& purity, int observerDegrees, unsigned threads) {
    const std::size_t n = static_cast<std::size_t>(wavelength.size());
    py::array_t<double> xy({n, std::size_t{2}});
    py::array_t<std::int8_t> status(n);
    const double *wl = wavelength.data(), *pu = purity.data();
    double* out = xy.mutable_data();
    std::int8_t* st = status.mutable_data();
    const std::int32_t observer = ObserverArg(observerDegrees).abiCode;
    {
        py::gil_scoped_release release;
        Split(n, threads,
              [=](std::size_t begin, std::size_t end) { InvertRange(observer, wl, pu, begin, end, out, st); });
    }
    return py::make_tuple(xy, status);
}

// The table of named whites: [(name, observer, (X, Y, Z)), ...].
py::list WhitePoints() {
    py::list rows;
    for (const auto* w = colour::WhitePointsBegin(); w != colour::WhitePointsEnd(); ++w) {
        rows.append(
            py::make_tuple(w->name, kObservers[w->observer].degrees, py::make_tuple(w->xyz.X, w->xyz.Y, w->xyz.Z)));
    }
    return rows;
}

// The illuminant `name` (case-insensitive) as (name, (X, Y, Z)), or None: the host's lookup.
py::object FindWhite(const std::string& name, int observerDegrees) {
    const colour::WhitePoint* w = colour::FindWhitePoint(name, ObserverArg(observerDegrees));
    if (w == nullptr) return py::none();
    return py::make_tuple(w->name, py::make_tuple(w->xyz.X, w->xyz.Y, w->xyz.Z));
}

// A white as the host's --white and white column read it: (white_select, (X, Y, Z), name), or ValueError
// with the host's message.
py::tuple ParseWhite(const std::string& text, int observerDegrees) {
    client::Conditions c;
    c.observer = &ObserverArg(observerDegrees);
    std::string error;
    if (!colour::ParseWhite(text, c, error)) throw py::value_error(error);
    return py::make_tuple(c.whiteSelect, py::make_tuple(c.white.X, c.white.Y, c.white.Z), c.whiteName);
}

client::Conditions ConditionsOf(int observerDegrees, int whiteSelect, double X, double Y, double Z,
                                const std::string& name) {
    client::Conditions c;
    c.observer = &ObserverArg(observerDegrees);
    c.whiteSelect = whiteSelect;
    c.white = {X, Y, Z};
    c.whiteName = name;
    return c;
}

// Each sample's reason or warnings, in the host's words, for xy (n, 2) under the conditions: the
// plug-in's outcome is computed again (the same bits), failures' triples included.
py::list Explain(const Doubles& xy, int observerDegrees, int whiteSelect, double X, double Y, double Z,
                 const std::string& name, const py::object& noChromaticity) {
    const client::PluginExports& plugin = Plugin();
    const colour::ResultExplainer& explainer = Explainer();
    const client::Conditions c = ConditionsOf(observerDegrees, whiteSelect, X, Y, Z, name);
    const colour::Placement white = explainer.WhitePlacement(c);
    py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast> none;  // a tristimulus sample's fault
    if (!noChromaticity.is_none()) {
        none = noChromaticity.cast<py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>>();
    }
    py::list texts;
    for (py::ssize_t i = 0; i < xy.size() / 2; ++i) {
        if (none.size() > i && none.data()[i] != 0) {
            texts.append(client::ReasonText(static_cast<client::Reason>(none.data()[i])));
            continue;
        }
        const double x = xy.data()[2 * i], y = xy.data()[2 * i + 1];
        const client::AbsoluteOutcome o = client::CallAbsolute(plugin, c, x, y);
        texts.append(colour::TextOf(explainer.Explain(c, white, x, y, o), ObserverArg(observerDegrees)));
    }
    return texts;
}

// The texts of InvertUnder's reason codes, in the host's words ("" for a point).
py::list InverseReasons(const py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>& reasons,
                        int observerDegrees) {
    py::list texts;
    for (py::ssize_t i = 0; i < reasons.size(); ++i) {
        texts.append(client::ReasonText(static_cast<client::Reason>(reasons.data()[i]), ObserverArg(observerDegrees)));
    }
    return texts;
}

// The drawing options from Python's keywords: (width, height, font scale, legend, fill, region ("" for
// none), u(x)^2, u(y)^2, cov(x, y), the coverage ellipse's radius (0 for none), zoom to the region, the
// coverage probability).
calcframe::diagram::DrawOptions DrawOptionsOf(const py::tuple& o) {
    calcframe::diagram::DrawOptions d;
    d.width = o[0].cast<double>();
    d.height = o[1].cast<double>();
    d.fontScale = o[2].cast<double>();
    const std::string legend = o[3].cast<std::string>();
    using Legend = calcframe::diagram::DrawOptions::Legend;
    d.legend = legend == "below" ? Legend::Below : legend == "none" ? Legend::None : Legend::Right;
    const std::string fill = o[4].cast<std::string>();
    using Fill = calcframe::diagram::DrawOptions::Fill;
    d.fill = fill == "colours" ? Fill::Colours
             : fill == "grey"  ? Fill::Grey
             : fill == "none"  ? Fill::None
                               : Fill::Default;
    const std::string region = o[5].cast<std::string>();
    if (!region.empty()) {
        const colour::Region* r = colour::FindRegion(region);
        if (r == nullptr)
            throw py::value_error("unknown region \"" + region + "\" (one of " + colour::RegionIds() + ")");
        d.regions.push_back(r);
    }
    d.covXX = o[6].cast<double>();
    d.covYY = o[7].cast<double>();
    d.covXY = o[8].cast<double>();
    d.ellipseRadius = o[9].cast<double>();
    d.zoomToRegions = o[10].cast<bool>();
    const std::string fault = calcframe::diagram::DrawOptionsFault(d);
    if (!fault.empty()) throw py::value_error(fault);
    return d;
}

std::string SampleSvg(int observerDegrees, int whiteSelect, double X, double Y, double Z, const std::string& name,
                      double x, double y, int status, double wavelength, double purity, double sign,
                      const std::string& reason, const py::tuple& options) {
    const client::Conditions c = ConditionsOf(observerDegrees, whiteSelect, X, Y, Z, name);
    calcframe::diagram::DrawOptions draw = DrawOptionsOf(options);
    colour::UncertaintyOptions how;
    how.coverage = options[11].cast<double>();
    if (draw.ellipseRadius > 0) {
        const colour::XyCovariance cov{draw.covXX, draw.covYY, draw.covXY};
        calcframe::diagram::SetCoverageInterval(draw, colour::PropagateXy(Plugin(), c, {x, y}, cov, how), how.coverage);
    }
    return calcframe::diagram::SampleSvg(calcframe::diagram::DrawingConditions(c),
                                         {x, y, status, wavelength, purity, sign}, reason, draw);
}

// xy (n, 2), status, wavelength, purity, sign: n each.
std::string BatchSvg(int observerDegrees, int whiteSelect, double X, double Y, double Z, const std::string& name,
                     const Doubles& xy,
                     const py::array_t<std::int8_t, py::array::c_style | py::array::forcecast>& status,
                     const Doubles& wavelength, const Doubles& purity, const Doubles& sign, const py::tuple& options) {
    calcframe::diagram::BatchPoints points;
    const std::size_t n = static_cast<std::size_t>(status.size());
    for (std::size_t i = 0; i < n; ++i) {
        points.Add({xy.data()[2 * i],
                    xy.data()[2 * i + 1],
                    status.data()[i],
                    wavelength.data()[i],
                    purity.data()[i],
                    sign.data()[i],
                    {NAN, NAN},
                    &ObserverArg(observerDegrees)});
    }
    const client::Conditions c = ConditionsOf(observerDegrees, whiteSelect, X, Y, Z, name);
    return calcframe::diagram::BatchSvg(calcframe::diagram::DrawingConditions(c), points, DrawOptionsOf(options));
}

using Statuses = py::array_t<std::int8_t, py::array::c_style | py::array::forcecast>;

// XYZ: (n, 3) doubles. Each sample's chromaticity as the host's batch computes it from X, Y, Z columns
// (x = X / S, y = Y / S with S = (X + Y) + Z), then as DominantWavelength; a sample whose S is not
// positive has no chromaticity: NaN, status 0, and true in the last array.
py::tuple DominantWavelengthXyz(const Doubles& XYZ, int observerDegrees, int whiteSelect, double X, double Y, double Z,
                                unsigned threads) {
    const std::size_t n = static_cast<std::size_t>(XYZ.shape(0));
    py::array_t<double> xy({n, std::size_t{2}}), wavelength(n), purity(n), sign(n);
    py::array_t<std::int8_t> status(n);
    py::array_t<std::uint8_t> none(n);
    const double* in = XYZ.data();
    double *c = xy.mutable_data(), *w = wavelength.mutable_data(), *p = purity.mutable_data(), *s = sign.mutable_data();
    std::int8_t* st = status.mutable_data();
    std::uint8_t* no = none.mutable_data();
    const client::Conditions conditions = ArrayConditions(ObserverArg(observerDegrees), whiteSelect, {X, Y, Z});
    {
        py::gil_scoped_release release;
        Split(n, threads, [=, &conditions](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                calcframe::Xy v{};
                const client::Reason fault = colour::TristimulusFault({in[3 * i], in[3 * i + 1], in[3 * i + 2]}, v);
                no[i] = static_cast<std::uint8_t>(fault);
                c[2 * i] = no[i] != 0 ? NAN : v.x;
                c[2 * i + 1] = no[i] != 0 ? NAN : v.y;
            }
            AbsoluteRange(conditions, c, begin, end, w, p, s, st);
            for (std::size_t i = begin; i < end; ++i) {
                if (no[i] != 0) st[i] = 0;
            }
        });
    }
    return py::make_tuple(xy, wavelength, purity, sign, status, none);
}

// What a colour scientist reads besides the result, for the results of DominantWavelength: the
// warning bits, the locus point (n, 2), the purple-line point (n, 2) and colorimetric purity.
py::tuple Extras(const Doubles& xy, int observerDegrees, int whiteSelect, double X, double Y, double Z,
                 const Doubles& wavelength, const Doubles& purity, const Doubles& sign, const Statuses& status,
                 unsigned threads) {
    const std::size_t n = static_cast<std::size_t>(status.size());
    py::array_t<std::uint8_t> warning(n);
    py::array_t<double> locus({n, std::size_t{2}}), purple({n, std::size_t{2}}), colorimetric(n);
    const double *in = xy.data(), *wl = wavelength.data(), *pu = purity.data(), *sg = sign.data();
    const std::int8_t* st = status.data();
    std::uint8_t* wa = warning.mutable_data();
    double *lo = locus.mutable_data(), *pp = purple.mutable_data(), *cp = colorimetric.mutable_data();
    client::Conditions c;
    c.observer = &ObserverArg(observerDegrees);
    c.whiteSelect = whiteSelect;
    c.white = {X, Y, Z};
    const colour::ResultExplainer& explainer = Explainer();
    const colour::Placement place = explainer.WhitePlacement(c);
    const calcframe::Xy white = client::WhiteChromaticity(c);
    {
        py::gil_scoped_release release;
        Split(n, threads, [&, in, wl, pu, sg, st, wa, lo, pp, cp](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const client::AbsoluteOutcome o = {st[i], {wl[i], pu[i], sg[i]}};
                const calcframe::Xy sample = {in[2 * i], in[2 * i + 1]};
                wa[i] = o.status == kStatusSuccess
                            ? static_cast<std::uint8_t>(explainer.Explain(c, place, sample.x, sample.y, o).warnings)
                            : 0;
                const colour::LocusPoints p =
                    colour::LocusPointsOf(ObserverArg(observerDegrees), white, sample, o.status, o.result);
                lo[2 * i] = p.locus.x, lo[2 * i + 1] = p.locus.y;
                pp[2 * i] = p.purple.x, pp[2 * i + 1] = p.purple.y;
                cp[i] = p.colorimetricPurity;
            }
        });
    }
    return py::make_tuple(warning, locus, purple, colorimetric);
}

// The inverse under any white, E included (colour::InvertUnder): xy (n, 2), status (n, int8) and the
// reason codes (n, uint8).
py::tuple InvertUnderArrays(const Doubles& wavelength, const Doubles& purity, int observerDegrees, int whiteSelect,
                            double X, double Y, double Z, unsigned threads) {
    const std::size_t n = static_cast<std::size_t>(wavelength.size());
    py::array_t<double> xy({n, std::size_t{2}});
    py::array_t<std::int8_t> status(n);
    py::array_t<std::uint8_t> reasons(n);
    const double *wl = wavelength.data(), *pu = purity.data();
    double* out = xy.mutable_data();
    std::int8_t* st = status.mutable_data();
    std::uint8_t* why = reasons.mutable_data();
    client::Conditions c;
    c.observer = &ObserverArg(observerDegrees);
    c.whiteSelect = whiteSelect;
    c.white = {X, Y, Z};
    const client::PluginExports& plugin = Plugin();
    {
        py::gil_scoped_release release;
        Split(n, threads, [&, wl, pu, out, st, why](std::size_t begin, std::size_t end) {
            client::AbsoluteCaller call(plugin);  // the range's forward checks under one prepared white
            for (std::size_t i = begin; i < end; ++i) {
                const colour::InverseOutcome o = colour::InvertUnder(call, c, wl[i], pu[i]);
                const bool ok = o.status == kStatusSuccess;
                out[2 * i] = ok ? o.point.x : NAN;
                out[2 * i + 1] = ok ? o.point.y : NAN;
                st[i] = static_cast<std::int8_t>(o.status);
                why[i] = static_cast<std::uint8_t>(o.reason);
            }
        });
    }
    return py::make_tuple(xy, status, reasons);
}

// A white from numbers: two a chromaticity (x, y), three (X, Y, Z), as the host reads them; ValueError
// with the host's message otherwise.
py::tuple WhiteNumbers(const std::vector<double>& values, const std::string& name, int observerDegrees) {
    client::Conditions c;
    c.observer = &ObserverArg(observerDegrees);
    std::string error;
    if (!colour::WhiteFromNumbers(values.data(), values.size(), name, c, error)) throw py::value_error(error);
    return py::make_tuple(c.whiteSelect, py::make_tuple(c.white.X, c.white.Y, c.white.Z), c.whiteName);
}

// The observer's field size as the host reads the text ("2", "10", an id or colour-science's name);
// None for anything else.
py::object ParseObserverText(const std::string& text) {
    const Observer* o = colour::FindObserver(text);
    if (o == nullptr) return py::none();
    return py::int_(o->degrees);
}

// The field size of the observer whose field size equals the number; None for any other number.
py::object ObserverDegrees(double degrees) {
    const Observer* o = colour::ObserverOfDegrees(degrees);
    if (o == nullptr) return py::none();
    return py::int_(o->degrees);
}

// xy (n, 2) against the region "SET/REGION": inside (n, bool), margin_xy, margin_uv (n each) and the
// nearest edges; a point with a non-finite x or y has inside False, NaN margins and no edge.
py::tuple Conformance(const Doubles& xy, const std::string& id) {
    const colour::Region* region = colour::FindRegion(id);
    if (region == nullptr) throw py::value_error("unknown region \"" + id + "\" (one of " + colour::RegionIds() + ")");
    const std::size_t n = static_cast<std::size_t>(xy.shape(0));
    py::array_t<bool> inside(n);
    py::array_t<double> marginXy(n), marginUv(n);
    py::list edges;
    const double* p = xy.data();
    for (std::size_t i = 0; i < n; ++i) {
        const calcframe::Xy s = {p[2 * i], p[2 * i + 1]};
        if (!std::isfinite(s.x) || !std::isfinite(s.y)) {
            inside.mutable_data()[i] = false;
            marginXy.mutable_data()[i] = marginUv.mutable_data()[i] = NAN;
            edges.append("");
            continue;
        }
        const colour::Conformance c = colour::ConformanceOf(*region, s);
        inside.mutable_data()[i] = c.inside;
        marginXy.mutable_data()[i] = c.marginXy;
        marginUv.mutable_data()[i] = c.marginUv;
        edges.append(c.nearestEdge);
    }
    return py::make_tuple(inside, marginXy, marginUv, edges, colour::IdOf(*region));
}

// xy (n, 2): the name of the set's region that holds each point ("" for none or a non-finite point).
py::list Classify(const Doubles& xy, const std::string& set) {
    const colour::RegionSetDef* known = colour::FindRegionSet(set);
    if (known == nullptr)
        throw py::value_error("unknown set of regions \"" + set + "\" (ece-r48, colreg-1972 or faa-25.1397)");
    py::list names;
    const double* p = xy.data();
    for (py::ssize_t i = 0; i < xy.shape(0); ++i) {
        const calcframe::Xy s = {p[2 * i], p[2 * i + 1]};
        const colour::Region* r = std::isfinite(s.x) && std::isfinite(s.y) ? colour::Classify(known->name, s) : nullptr;
        names.append(r == nullptr ? std::string() : r->name);
    }
    return names;
}

// xy (n, 2): CCT (K) and Duv (n each, NaN where none) and each point's reason ("" for a CCT).
py::tuple CctArrays(const Doubles& xy) {
    const std::size_t n = static_cast<std::size_t>(xy.shape(0));
    py::array_t<double> kelvin(n), duv(n);
    py::list reasons;
    const double* p = xy.data();
    for (std::size_t i = 0; i < n; ++i) {
        const colour::Cct c = colour::CctOf({p[2 * i], p[2 * i + 1]});
        kelvin.mutable_data()[i] = c.kelvin;
        duv.mutable_data()[i] = c.duv;
        reasons.append(c.reason);
    }
    return py::make_tuple(kelvin, duv, reasons);
}

// uv (n, 2) of CIE 1976 u', v' to x, y (n, 2): x = 9u' / ((6u' - 16v') + 12), y = 4v' / (...); NaN
// where u', v' comes from no x, y (colour::UvPrimeFault).
py::array_t<double> XyOfUv(const Doubles& uv) {
    const std::size_t n = static_cast<std::size_t>(uv.shape(0));
    py::array_t<double> xy({n, std::size_t{2}});
    const double* p = uv.data();
    double* out = xy.mutable_data();
    for (std::size_t i = 0; i < n; ++i) {
        calcframe::Xy v{};
        if (colour::UvPrimeFault({p[2 * i], p[2 * i + 1]}, v) != calcframe::client::Reason::None) {
            v = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
        }
        out[2 * i] = v.x;
        out[2 * i + 1] = v.y;
    }
    return xy;
}

// The bins of a bin table's CSV text for xy (n, 2), dominant wavelengths (n; NaN for none) and Y (n; NaN
// for unknown): names ("" for none), margins (NaN for none) and whether each is within `guard` of an edge.
py::tuple AssignBins(const Doubles& xy, const Doubles& wavelength, const Doubles& Y, const std::string& text,
                     double guard) {
    colour::BinTable table;
    std::string error;
    if (!colour::ParseBinTable(text, table, error)) throw py::value_error("bins: " + error);
    const std::size_t n = static_cast<std::size_t>(xy.shape(0));
    py::list names;
    py::array_t<double> margin(n);
    py::array_t<bool> edge(n);
    const double *p = xy.data(), *w = wavelength.data(), *y = Y.data();
    for (std::size_t i = 0; i < n; ++i) {
        const colour::BinOutcome b = colour::AssignBin(table, {p[2 * i], p[2 * i + 1]}, w[i], y[i], guard);
        names.append(b.bin == nullptr ? std::string() : b.bin->name);
        margin.mutable_data()[i] = b.bin == nullptr ? NAN : b.margin;
        edge.mutable_data()[i] = b.nearEdge;
    }
    return py::make_tuple(names, margin, edge, table.kind == colour::BinKind::Wavelength);
}

// xy (n, 2) with covariances cov (n, 3: u(x)^2, u(y)^2, cov(x, y)) under the conditions: u_wavelength,
// u_purity, r, low, high (n each, NaN where none), the methods and the reasons (n each).
py::tuple PropagateArrays(const Doubles& xy, const Doubles& cov, int observerDegrees, int whiteSelect, double X,
                          double Y, double Z, const std::string& name, double coverage, bool monteCarlo,
                          std::uint64_t seed) {
    const client::Conditions c = ConditionsOf(observerDegrees, whiteSelect, X, Y, Z, name);
    const std::size_t n = static_cast<std::size_t>(xy.shape(0));
    py::array_t<double> uw(n), up(n), r(n), low(n), high(n);
    py::list methods, notes;
    const double *p = xy.data(), *v = cov.data();
    colour::UncertaintyOptions o;
    o.coverage = coverage;
    o.monteCarlo = monteCarlo;
    o.seed = seed;
    for (std::size_t i = 0; i < n; ++i) {
        const colour::Uncertainty u =
            colour::PropagateXy(Plugin(), c, {p[2 * i], p[2 * i + 1]}, {v[3 * i], v[3 * i + 1], v[3 * i + 2]}, o);
        uw.mutable_data()[i] = u.ok ? u.uWavelength : NAN;
        up.mutable_data()[i] = u.ok ? u.uPurity : NAN;
        r.mutable_data()[i] = u.ok ? u.r : NAN;
        low.mutable_data()[i] = u.ok ? u.low : NAN;
        high.mutable_data()[i] = u.ok ? u.high : NAN;
        methods.append(u.method);
        notes.append(u.ok ? colour::UncertaintyNote(u, o) : u.reason);
    }
    return py::make_tuple(uw, up, r, low, high, methods, notes);
}

// The regions: [(set, name, title, source, [edge names]), ...].
py::list Regions() {
    py::list rows;
    for (const colour::Region* regionPointer : colour::AllRegions()) {
        const colour::Region& r = *regionPointer;
        const colour::RegionSetDef* set = colour::FindRegionSet(r.set);
        py::list edges;
        for (const colour::RegionEdge& e : r.edges) edges.append(e.name);
        rows.append(py::make_tuple(r.set, r.name, set->title, set->source, edges));
    }
    return rows;
}

// The observer table: [(degrees, id, label, colour-science's name, ABI code, last wavelength), ...].
py::list Observers() {
    py::list rows;
    for (const Observer& o : kObservers) {
        rows.append(py::make_tuple(o.degrees, o.id, o.label, o.colourScienceName, o.abiCode, o.lastNm));
    }
    return rows;
}

// The warnings' table: [(bit, name, text), ...].
py::list Warnings() {
    py::list rows;
    for (const client::WarningEntry& w : client::kWarnings) rows.append(py::make_tuple(w.bit, w.name, w.text));
    return rows;
}

// Spectra (m, n) on shared wavelengths (n) to their colours and results, by the client library's one
// implementation (the host's spectrum command calls the same): a dict of arrays, plus reasons.
py::dict Spectra(const Doubles& wavelengths, const Doubles& values, const std::string& kind,
                 const std::string& illuminant, int observerDegrees, bool percent, const py::object& white,
                 unsigned threads, const py::object& ownIlluminant, const py::object& uValues, double uCorrelated) {
    colour::SpectrumOptions o;
    if (!colour::ParseSpectrumKind(kind, o.kind)) {
        throw py::value_error("kind must be \"emission\", \"reflectance\" or \"transmittance\", not \"" + kind + "\"");
    }
    o.illuminant = illuminant;
    o.observer = &ObserverArg(observerDegrees);
    o.percent = percent;
    client::Conditions given;
    if (!white.is_none()) {
        const py::tuple w = white.cast<py::tuple>();
        const py::tuple xyz = w[1].cast<py::tuple>();
        given = ConditionsOf(observerDegrees, w[0].cast<int>(), xyz[0].cast<double>(), xyz[1].cast<double>(),
                             xyz[2].cast<double>(), w[2].cast<std::string>());
    }
    colour::SpectrumSetup setup;
    std::string error;
    bool prepared = false;
    if (ownIlluminant.is_none()) {
        prepared = colour::PrepareSpectra(o, white.is_none() ? nullptr : &given, setup, error);
    } else {  // (wavelengths, powers): the user's own illuminant
        const py::tuple own = ownIlluminant.cast<py::tuple>();
        const Doubles nm = own[0].cast<Doubles>(), powers = own[1].cast<Doubles>();
        if (nm.size() != powers.size()) throw py::value_error("the illuminant needs one power per wavelength");
        prepared =
            colour::PrepareSpectraWithIlluminant(o, nm.data(), powers.data(), static_cast<std::size_t>(nm.size()),
                                                 illuminant, white.is_none() ? nullptr : &given, setup, error);
    }
    if (!prepared) throw py::value_error(error);
    const py::ssize_t n = wavelengths.size(), m = n == 0 ? 0 : values.size() / n;
    if (n == 0 || values.size() != m * n) {
        throw py::value_error("values must have one value per wavelength on their last axis");
    }
    // With uncertainties (uValues (m, n) absolute, or none; uCorrelated relative, below 0 for none): the
    // covariance of each spectrum's X, Y, Z and x, y, NaN where it has no colour.
    const bool propagate = !uValues.is_none() || uCorrelated >= 0.0;
    Doubles u;
    if (!uValues.is_none()) {
        u = uValues.cast<Doubles>();
        if (u.size() != values.size()) throw py::value_error("u_values must have the shape of the values");
    }
    py::array_t<double> covXYZ({propagate ? m : 0, py::ssize_t{6}}), covXy({propagate ? m : 0, py::ssize_t{3}});
    double *outCovXYZ = covXYZ.mutable_data(), *outCovXy = covXy.mutable_data();
    const double* uData = uValues.is_none() ? nullptr : u.data();
    py::array_t<double> XYZ({m, py::ssize_t{3}}), xy({m, py::ssize_t{2}}), wl(m), purity(m), sign(m);
    py::array_t<std::int8_t> status(m);
    std::vector<std::string> texts(static_cast<std::size_t>(m));
    const client::PluginExports& plugin = Plugin();
    const colour::ResultExplainer& explainer = Explainer();
    const double* nm = wavelengths.data();
    const double* v = values.data();
    double *outXYZ = XYZ.mutable_data(), *outXy = xy.mutable_data(), *outWl = wl.mutable_data();
    double *outPurity = purity.mutable_data(), *outSign = sign.mutable_data();
    std::int8_t* outStatus = status.mutable_data();
    {
        py::gil_scoped_release unlocked;  // each spectrum alone: any split gives the same results
        Split(
            static_cast<std::size_t>(m), threads,
            [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    const colour::SpectrumResult r =
                        colour::ComputeSpectrum(plugin, o, setup, nm, v + i * n, static_cast<std::size_t>(n));
                    const bool ok = r.computed && r.outcome.status == kStatusSuccess;
                    const double nan = std::nan("");
                    outXYZ[3 * i] = r.computed ? r.XYZ.X : nan;
                    outXYZ[3 * i + 1] = r.computed ? r.XYZ.Y : nan;
                    outXYZ[3 * i + 2] = r.computed ? r.XYZ.Z : nan;
                    outXy[2 * i] = r.computed ? r.xy.x : nan;
                    outXy[2 * i + 1] = r.computed ? r.xy.y : nan;
                    outWl[i] = ok ? r.outcome.result.wavelength : nan;
                    outPurity[i] = ok ? r.outcome.result.purity : nan;
                    outSign[i] = ok ? r.outcome.result.sign : nan;
                    outStatus[i] = static_cast<std::int8_t>(r.computed ? r.outcome.status : 0);
                    std::string& reason = texts[i];
                    reason = r.computed ? explainer.Text(setup.conditions, r.xy.x, r.xy.y, r.outcome) : r.error;
                    if (!r.warning.empty()) reason += (reason.empty() ? "" : "; ") + r.warning;
                    if (!propagate) continue;
                    const colour::SpectralCovariance c =
                        r.computed
                            ? colour::PropagateSpectrum(o, setup, nm, uData == nullptr ? nullptr : uData + i * n,
                                                        std::max(uCorrelated, 0.0), static_cast<std::size_t>(n), r.XYZ)
                            : colour::SpectralCovariance{};
                    const double cXYZ[6] = {c.XYZ.XX, c.XYZ.YY, c.XYZ.ZZ, c.XYZ.XY, c.XYZ.XZ, c.XYZ.YZ};
                    const double cXy[3] = {c.xy.xx, c.xy.yy, c.xy.xy};
                    for (int k = 0; k < 6; ++k) outCovXYZ[6 * i + k] = c.ok ? cXYZ[k] : nan;
                    for (int k = 0; k < 3; ++k) outCovXy[3 * i + k] = c.ok ? cXy[k] : nan;
                }
            },
            256, 32);
    }
    py::list reasons;
    for (const std::string& t : texts) reasons.append(t);
    py::dict d;
    d["XYZ"] = XYZ, d["xy"] = xy, d["wavelength"] = wl, d["purity"] = purity, d["sign"] = sign, d["status"] = status;
    d["reasons"] = reasons;
    if (propagate) d["cov_XYZ"] = covXYZ, d["cov_xy"] = covXy;
    d["white"] =
        py::make_tuple(setup.conditions.whiteSelect,
                       py::make_tuple(setup.conditions.white.X, setup.conditions.white.Y, setup.conditions.white.Z),
                       setup.conditions.whiteName);
    return d;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The compiled core of calcframe: use the functions of the calcframe package.";
    m.def("dominant_wavelength", &DominantWavelength, py::arg("xy"), py::arg("observer"), py::arg("white_select"),
          py::arg("X"), py::arg("Y"), py::arg("Z"), py::arg("threads"));
    m.def("invert", &InvertArrays, py::arg("wavelength"), py::arg("purity"), py::arg("observer"), py::arg("threads"));
    m.def("white_points", &WhitePoints);
    m.def("find_white", &FindWhite);
    m.def("parse_white", &ParseWhite);
    m.def("explain", &Explain, py::arg("xy"), py::arg("observer"), py::arg("white_select"), py::arg("X"), py::arg("Y"),
          py::arg("Z"), py::arg("name"), py::arg("no_chromaticity") = py::none());
    m.def("dominant_wavelength_xyz", &DominantWavelengthXyz, py::arg("XYZ"), py::arg("observer"),
          py::arg("white_select"), py::arg("X"), py::arg("Y"), py::arg("Z"), py::arg("threads"));
    m.def("extras", &Extras, py::arg("xy"), py::arg("observer"), py::arg("white_select"), py::arg("X"), py::arg("Y"),
          py::arg("Z"), py::arg("wavelength"), py::arg("purity"), py::arg("sign"), py::arg("status"),
          py::arg("threads"));
    m.def("invert_under", &InvertUnderArrays, py::arg("wavelength"), py::arg("purity"), py::arg("observer"),
          py::arg("white_select"), py::arg("X"), py::arg("Y"), py::arg("Z"), py::arg("threads"));
    m.def("white_numbers", &WhiteNumbers, py::arg("values"), py::arg("name"), py::arg("observer"));
    m.def("parse_observer", &ParseObserverText);
    m.def("observer_degrees", &ObserverDegrees);
    m.def("observers", &Observers);
    m.def("conformance", &Conformance, py::arg("xy"), py::arg("region"));
    m.def("classify", &Classify, py::arg("xy"), py::arg("set"));
    m.def("regions", &Regions);
    m.def("cct", &CctArrays, py::arg("xy"));
    m.def("propagate_xy", &PropagateArrays, py::arg("xy"), py::arg("cov"), py::arg("observer"), py::arg("white_select"),
          py::arg("X"), py::arg("Y"), py::arg("Z"), py::arg("name"), py::arg("coverage"), py::arg("monte_carlo"),
          py::arg("seed"));
    m.def("assign_bins", &AssignBins, py::arg("xy"), py::arg("wavelength"), py::arg("Y"), py::arg("text"),
          py::arg("guard"));
    m.def("xy_of_uv", &XyOfUv, py::arg("uv"));
    m.def("spectra", &Spectra, py::arg("wavelengths"), py::arg("values"), py::arg("kind"), py::arg("illuminant"),
          py::arg("observer"), py::arg("percent"), py::arg("white"), py::arg("threads"),
          py::arg("own_illuminant") = py::none(), py::arg("u_values") = py::none(), py::arg("u_correlated") = -1.0);
    m.def("warnings", &Warnings);
    m.def("inverse_reasons", &InverseReasons);
    m.def("status_text", [](int status) { return std::string(client::StatusText(status)); });
    m.def("sample_svg", &SampleSvg);
    m.def("batch_svg", &BatchSvg);
    m.attr("invalid") = kInvalid;
}
