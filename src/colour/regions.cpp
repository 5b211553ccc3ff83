/*
 * Turns region definitions, built in or read from a user's text, into closed chromaticity polygons
 * and judges samples against them. BuildRegion finds the vertices where neighbouring edges meet,
 * then fills the curve edges with polyline points and records which edge each boundary segment
 * came from. Built-in sets are built on first use, while AddRegionSet stores user sets separately,
 * so RegionsOfSet and AllRegions join the two. ConformanceOf measures a sample against one
 * finished polygon, and Classify applies it to a whole set.
 */
#include "colour/regions.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "client/numbers.h"
#include "colour/length.h"
#include "colour/planckian.h"
#include "colour/ucs.h"
#include "generated/regions.h"
#include "locus/observers.h"

namespace calcframe::colour {
namespace {

// A point on a curve edge's polyline and where: segment floor(s), fraction s - floor(s).
struct OnCurve {
    Xy p;
    // 3.25 lies a quarter of the way from point 3 to point 4. Comparing the places of an edge's
    // two ends tells which way it runs along the curve.
    double s;
};

Xy UvOf(Xy xy) { return UvPrimeOf(xy); }

// boundaryUv matches boundary point for point, so this must run after the last point has been
// added.
void WithUv(Region& r) {
    r.boundaryUv.resize(r.boundary.size());
    std::transform(r.boundary.begin(), r.boundary.end(), r.boundaryUv.begin(), UvOf);
}

bool IsCurve(EdgeKind k) { return k == EdgeKind::Locus || k == EdgeKind::Purple || k == EdgeKind::Planckian; }

// The CIE 1931 2 degree locus as the plug-in holds it, 360 nm to the purple line's red end.
std::vector<Xy> LocusPolyline() {
    const SpectralLocus& locus = kDefaultObserver.locus;
    std::vector<Xy> points;
    // The end is inclusive and nothing is skipped, so a place on this polyline is also an index
    // into the locus table; BuildRegion relies on that when it uses kPurpleEnd as a place.
    for (int i = 0; i <= kPurpleEnd; ++i) points.push_back({locus[i].x, locus[i].y});
    return points;
}

// The Planckian locus offset in y, from 1000 K to 100 000 K at every 0.25 mired (docs/conformance.md).
std::vector<Xy> PlanckianPolyline(double offset) {
    const std::vector<Xy>& locus = PlanckianQuarterMireds();
    std::vector<Xy> points;
    // 1000 mired (1000 K) down to 10 (100 000 K): the table's entries in reverse.
    for (auto p = locus.rbegin(); p != locus.rend(); ++p) points.push_back({p->x, p->y + offset});
    return points;
}

std::vector<Xy> PolylineOf(const RegionEdge& e) {
    if (e.kind == EdgeKind::Locus) return LocusPolyline();
    const std::vector<Xy> locus = LocusPolyline();
    // Runs from the 360 nm end to the red end, the same way as the locus, so place 0 is the 360 nm
    // end and place 1 the red end.
    if (e.kind == EdgeKind::Purple) return {locus.front(), locus.back()};
    return PlanckianPolyline(e.c);
}

double Distance(Xy a, Xy b) { return Length(a.x - b.x, a.y - b.y); }

// Where the line a x + b y = c crosses the polyline, in the polyline's order.
std::vector<OnCurve> Crossings(const RegionEdge& line, const std::vector<Xy>& poly) {
    std::vector<OnCurve> found;
    const auto f = [&](Xy p) { return line.a * p.x + line.b * p.y - line.c; };
    for (size_t k = 0; k + 1 < poly.size(); ++k) {
        const double fp = f(poly[k]), fq = f(poly[k + 1]);
        // A zero counts at a segment's far end, and at its near end only for the first segment, so
        // a crossing exactly on a shared point is found once. Values -1, 0, 1 at three points give
        // one crossing, at s = 1.
        const bool crosses = (fp < 0.0 && fq > 0.0) || (fp > 0.0 && fq < 0.0) || fq == 0.0 || (k == 0 && fp == 0.0);
        if (!crosses) continue;
        // Equal values get this far only when both are zero, which means the segment lies along
        // the line; its start is taken and a division by zero avoided. Otherwise values 0.02 and
        // -0.06 give t = 0.02 / 0.08 = 0.25.
        const double t = fp == fq ? 0.0 : fp / (fp - fq);
        const Xy p = {poly[k].x + t * (poly[k + 1].x - poly[k].x), poly[k].y + t * (poly[k + 1].y - poly[k].y)};
        found.push_back({p, static_cast<double>(k) + t});
    }
    return found;
}

bool LineMeetsLine(const RegionEdge& e, const RegionEdge& f, Xy& p) {
    // Cramer's rule. The lines x = 0.3 (1, 0, 0.3) and y = 0.4 (0, 1, 0.4) have det 1 and meet at
    // (0.3, 0.4). A zero det means parallel or identical lines, and p is then left as it was.
    const double det = e.a * f.b - f.a * e.b;
    if (det == 0.0) return false;
    p = {(e.c * f.b - f.c * e.b) / det, (e.a * f.c - f.a * e.c) / det};
    return true;
}

double SegmentDistance(Xy p, Xy a, Xy b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // t is the foot of the perpendicular as a fraction of the way from a to b. A segment of no
    // length uses t = 0, the distance to a.
    double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    // Beyond either end the nearest point is the end itself, not a point on the extended line.
    t = std::clamp(t, 0.0, 1.0);
    return Distance(p, {a.x + t * dx, a.y + t * dy});
}

// Even-odd ray cast towards +x.
bool RayInside(const std::vector<Xy>& poly, Xy p) {
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Xy a = poly[i], b = poly[j];
        // The two strict comparisons put a vertex at exactly p.y on one side only, so the ray does
        // not count it twice. They also rule out horizontal edges before the division by b.y -
        // a.y.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// The nearest boundary segment's distance and index.
std::pair<double, size_t> Nearest(const std::vector<Xy>& poly, Xy p) {
    std::pair<double, size_t> best = {std::numeric_limits<double>::infinity(), 0};
    for (size_t k = 0; k < poly.size(); ++k) {
        // Segment k runs from point k to the next, and the modulo closes the polygon from the last
        // point to the first.
        const double d = SegmentDistance(p, poly[k], poly[(k + 1) % poly.size()]);
        // The strict comparison keeps the lowest index on a tie, so at a shared corner the earlier
        // segment is reported.
        if (d < best.first) best = {d, k};
    }
    return best;
}

bool SameText(std::string_view a, std::string_view b) { return client::SameIgnoringCase(a, b); }

// Corner regions need no solving: the corners serve as both vertices and boundary, and segment i
// belongs to edge i. Each pair of neighbours becomes a Line edge named by its two end points,
// which is the name ConformanceOf reports.
Region CornerRegion(std::string set, std::string name, const std::vector<RegionEdge>& corners) {
    Region r{std::move(set), std::move(name), {}, {}, {}, {}, {}};
    const size_t n = corners.size();
    for (size_t i = 0; i < n; ++i) {
        const Xy a = corners[i].corner, b = corners[(i + 1) % n].corner;
        const auto at = [](Xy p) {
            return "(" + client::FixedDigits(p.x, 3) + ", " + client::FixedDigits(p.y, 3) + ")";
        };
        // The coefficients are those of the line through both corners. From (0.3, 0.3) to (0.5,
        // 0.3) they are a = 0, b = -0.2, c = -0.06, which is y = 0.3.
        r.edges.push_back({at(a) + " to " + at(b), EdgeKind::Line, b.y - a.y, a.x - b.x,
                           (b.y - a.y) * a.x + (a.x - b.x) * a.y, true, a});
        r.vertices.push_back(a);
        r.boundary.push_back(a);
        r.segmentEdge.push_back(static_cast<int>(i));
    }
    WithUv(r);
    return r;
}

}  // namespace

// Vertices are solved in three passes, because the later ones lean on the earlier: two lines fix a
// point outright, a line and a curve may need the line's other end to choose a crossing, and locus
// with purple needs the locus edge's other end. Edges must come in order around the region. A
// boundary that cannot be closed throws std::invalid_argument naming the region and, where a
// vertex is at fault, its two edges.
Region BuildRegion(std::string set, std::string name, const std::vector<RegionEdge>& edges) {
    const size_t n = edges.size();
    const std::string id = set + "/" + name;
    if (n < 3) throw std::invalid_argument(id + ": a region needs three edges or corners");
    const bool corners =
        std::all_of(edges.begin(), edges.end(), [](const RegionEdge& e) { return e.kind == EdgeKind::Corner; });
    if (corners) return CornerRegion(std::move(set), std::move(name), edges);
    if (std::any_of(edges.begin(), edges.end(), [](const RegionEdge& e) { return e.kind == EdgeKind::Corner; })) {
        throw std::invalid_argument(id + ": corners and edges are not mixed in one region");
    }
    std::vector<std::vector<Xy>> polylines(n);
    for (size_t i = 0; i < n; ++i) {
        if (IsCurve(edges[i].kind)) polylines[i] = PolylineOf(edges[i]);
    }
    // Vertex i is where edge i - 1 meets edge i; sOnPrev and sOnThis are its places on curve edges.
    std::vector<Xy> vertex(n);
    std::vector<bool> known(n, false);
    std::vector<double> sOnPrev(n, 0.0), sOnThis(n, 0.0);
    // Adding n first keeps the unsigned index from wrapping below zero: with n = 4, prev(0) is 3 %
    // 4 = 3.
    const auto prev = [n](size_t i) { return (i + n - 1) % n; };
    const auto next = [n](size_t i) { return (i + 1) % n; };
    const auto fail = [&](size_t i, const char* why) {
        return std::invalid_argument(id + ": " + edges[prev(i)].name + " and " + edges[i].name + " " + why);
    };
    for (size_t i = 0; i < n; ++i) {  // first the corners of two lines
        const RegionEdge &e = edges[prev(i)], &f = edges[i];
        if (e.kind != EdgeKind::Line || f.kind != EdgeKind::Line) continue;
        if (!LineMeetsLine(e, f, vertex[i])) throw fail(i, "are parallel");
        known[i] = true;
    }
    for (size_t i = 0; i < n; ++i) {  // then a line and a curve: the crossing nearest the line's other end
        const RegionEdge &e = edges[prev(i)], &f = edges[i];
        const bool lineFirst = e.kind == EdgeKind::Line && IsCurve(f.kind);
        if (!lineFirst && !(IsCurve(e.kind) && f.kind == EdgeKind::Line)) continue;
        const RegionEdge& line = lineFirst ? e : f;
        const std::vector<Xy>& poly = lineFirst ? polylines[i] : polylines[prev(i)];
        // Edge i runs from vertex i to vertex i + 1. A line that comes first is edge i - 1 and
        // starts at vertex i - 1; a line that comes second is edge i and ends at vertex i + 1.
        const size_t other = lineFirst ? prev(i) : next(i);
        const std::vector<OnCurve> found = Crossings(line, poly);
        if (found.empty()) throw fail(i, "do not meet");
        // A line can cross a curve more than once, so the choice is guided by the line's other end
        // if known, else by the corner given for this vertex; with neither, the first crossing
        // along the curve is taken. For a line between two curves, the end reached first in this
        // loop is placed without the other and then guides it.
        const bool guided = known[other] || edges[i].hasCorner;
        const Xy guide = known[other] ? vertex[other] : edges[i].corner;
        const OnCurve best =
            !guided ? found.front()
                    : *std::min_element(found.begin(), found.end(), [&](const OnCurve& a, const OnCurve& b) {
                          return Distance(a.p, guide) < Distance(b.p, guide);
                      });
        vertex[i] = best.p;
        (lineFirst ? sOnThis[i] : sOnPrev[i]) = best.s;
        known[i] = true;
    }
    for (size_t i = 0; i < n; ++i) {  // last the locus's end where the purple line takes over
        const RegionEdge &e = edges[prev(i)], &f = edges[i];
        const bool locusFirst = e.kind == EdgeKind::Locus && f.kind == EdgeKind::Purple;
        if (!locusFirst && !(e.kind == EdgeKind::Purple && f.kind == EdgeKind::Locus)) continue;
        const size_t other = locusFirst ? prev(i) : next(i);  // the locus edge's other end
        if (!known[other]) throw fail(i, "meet where nothing else fixes the locus edge");
        // The place is read from the locus edge itself: its start is held in sOnThis and its end
        // in sOnPrev of the following vertex.
        const double sOther = locusFirst ? sOnThis[other] : sOnPrev[other];
        // The known end decides which end of the locus the edge runs to: beyond the middle of the
        // table it is the red end, otherwise the 360 nm end.
        const bool redEnd = sOther > kPurpleEnd / 2.0;
        const std::vector<Xy>& locus = polylines[locusFirst ? prev(i) : i];
        // Both places are recorded for this vertex, in different scales: kPurpleEnd or 0 on the
        // locus, 1 or 0 on the two-point purple line.
        vertex[i] = redEnd ? locus.back() : locus.front();
        (locusFirst ? sOnPrev[i] : sOnThis[i]) = redEnd ? kPurpleEnd : 0.0;
        (locusFirst ? sOnThis[i] : sOnPrev[i]) = redEnd ? 1.0 : 0.0;
        known[i] = true;
    }
    for (size_t i = 0; i < n; ++i) {
        // None of the passes joins two curves other than locus and purple, so a Planckian edge
        // next to the locus, for example, is refused here.
        if (!known[i]) throw fail(i, "meet in a way the boundary cannot follow");
    }
    Region r{std::move(set), std::move(name), edges, vertex, {}, {}, {}};
    for (size_t i = 0; i < n; ++i) {
        r.boundary.push_back(vertex[i]);
        // segmentEdge grows in step with boundary: entry k names the edge that the segment leaving
        // boundary point k belongs to.
        r.segmentEdge.push_back(static_cast<int>(i));
        if (!IsCurve(edges[i].kind)) continue;
        // Both places are on edge i's own curve: s1 where the edge starts, s2 where it ends at the
        // next vertex.
        const double s1 = sOnThis[i], s2 = sOnPrev[next(i)];
        const std::vector<Xy>& poly = polylines[i];
        // The polyline's own points strictly between the edge's two places on it, in its direction.
        const bool forward = s1 < s2;
        // From 3.25 to 6.0 this adds points 4 and 5, and from 6.0 to 3.25 it adds 5 and 4. The
        // ends are left out because the vertices are pushed separately. Equal places add nothing,
        // nor does a purple edge, whose places stay within 0 to 1.
        const auto first = static_cast<long>(forward ? std::floor(s1) + 1.0 : std::ceil(s1) - 1.0);
        for (long k = first; forward ? static_cast<double>(k) < s2 : static_cast<double>(k) > s2;
             k += forward ? 1 : -1) {
            r.boundary.push_back(poly[static_cast<size_t>(k)]);
            r.segmentEdge.push_back(static_cast<int>(i));
        }
    }
    WithUv(r);
    return r;
}

namespace {

// The regions of a built-in set, in the order their edges first name them.
std::vector<Region> BuildSet(const RegionSetDef& set) {
    std::vector<std::string> order;
    for (size_t k = 0; k < set.count; ++k) {
        // Regions are gathered by name, so rows of different regions may be interleaved; only the
        // order of rows within one region matters, as it is the order around the boundary.
        if (std::find(order.begin(), order.end(), set.edges[k].region) == order.end())
            order.emplace_back(set.edges[k].region);
    }
    std::vector<Region> built;
    for (const std::string& name : order) {
        std::vector<RegionEdge> edges;
        for (size_t k = 0; k < set.count; ++k) {
            const RegionEdgeDef& d = set.edges[k];
            if (name != d.region) continue;
            edges.push_back({d.name, d.kind, d.a, d.b, d.c, d.hasCorner, {d.cornerX, d.cornerY}});
        }
        built.push_back(BuildRegion(set.name, name, edges));
    }
    return built;
}

constexpr size_t kBuiltInSets = std::size(kRegionSets);

// Built-in set `s`, built on first use (a Planckian edge sums Planck's law at 3961 temperatures): a
// command that asks for one set builds that set alone.
const std::vector<Region>& BuiltInSet(size_t s) {
    static std::once_flag once[kBuiltInSets];
    static std::vector<Region> sets[kBuiltInSets];
    // One flag per set lets threads share the first build. If BuildSet throws, the flag stays
    // unset and the next call tries again. After a successful build the vector is not changed, so
    // pointers to its regions stay valid.
    std::call_once(once[s], [s] { sets[s] = BuildSet(kRegionSets[s]); });
    return sets[s];
}

}  // namespace

// Builds every built-in set that has not been asked for yet, so a caller that needs one set is
// better served by RegionsOfSet.
std::vector<const Region*> BuiltInRegions() {
    std::vector<const Region*> all;
    for (size_t s = 0; s < kBuiltInSets; ++s) {
        const std::vector<Region>& set = BuiltInSet(s);
        std::transform(set.begin(), set.end(), std::back_inserter(all), [](const Region& r) { return &r; });
    }
    return all;
}

namespace {

// The user's sets: their texts, the records that point at them, and their regions.
struct UserSet {
    std::string name, title, source;
    // Its text pointers refer to the strings above, so it is filled in only once the set has
    // reached its final place in the deque.
    RegionSetDef def{};
};
// A deque leaves its existing elements where they are when one is added at the end. The def
// pointers given out by RegionSets, and the texts they point to, depend on this; a vector could
// move them.
std::deque<UserSet>& UserSets() {
    static std::deque<UserSet> sets;
    return sets;
}
// A deque for the same reason: callers hold pointers to these regions while further sets may be
// added.
std::deque<Region>& UserRegions() {
    static std::deque<Region> regions;
    return regions;
}

}  // namespace

std::vector<const Region*> AllRegions() {
    std::vector<const Region*> all = BuiltInRegions();
    std::transform(UserRegions().begin(), UserRegions().end(), std::back_inserter(all),
                   [](const Region& r) { return &r; });
    return all;
}

std::vector<const Region*> RegionsOfSet(std::string_view set) {
    std::vector<const Region*> found;
    for (size_t s = 0; s < kBuiltInSets; ++s) {
        // The name is compared before BuiltInSet is called, so sets that do not match are not
        // built.
        if (!SameText(set, kRegionSets[s].name)) continue;
        const std::vector<Region>& regions = BuiltInSet(s);
        std::transform(regions.begin(), regions.end(), std::back_inserter(found), [](const Region& r) { return &r; });
    }
    for (const Region& r : UserRegions()) {
        if (SameText(set, r.set)) found.push_back(&r);
    }
    return found;
}

// Lists descriptions without building a region. A user set's record has null edges and a count of
// 0, so its regions must be fetched through RegionsOfSet rather than read from the record.
std::vector<const RegionSetDef*> RegionSets() {
    std::vector<const RegionSetDef*> sets;
    std::transform(std::begin(kRegionSets), std::end(kRegionSets), std::back_inserter(sets),
                   [](const RegionSetDef& s) { return &s; });
    std::transform(UserSets().begin(), UserSets().end(), std::back_inserter(sets),
                   [](const UserSet& s) { return &s.def; });
    return sets;
}

const Region* FindRegion(std::string_view id) {
    const size_t slash = id.rfind('/');
    if (slash == std::string_view::npos) return nullptr;
    // The part before the last slash picks the set, so at most the matching set is built; the
    // whole id is then compared, ignoring case.
    const std::vector<const Region*> set = RegionsOfSet(id.substr(0, slash));
    const auto found = std::find_if(set.begin(), set.end(), [&](const Region* r) { return SameText(id, IdOf(*r)); });
    return found == set.end() ? nullptr : *found;
}

const RegionSetDef* FindRegionSet(std::string_view set) {
    const std::vector<const RegionSetDef*> sets = RegionSets();
    const auto found =
        std::find_if(sets.begin(), sets.end(), [&](const RegionSetDef* s) { return SameText(set, s->name); });
    return found == sets.end() ? nullptr : *found;
}

std::string RegionIds() {
    std::string ids;
    for (const Region* r : AllRegions()) ids += (ids.empty() ? "" : ", ") + IdOf(*r);
    return ids;
}

// Reads comma-separated rows below a header, with '#' lines carrying the set's name, title and
// source. Rows are parsed and all regions built in local variables before anything is stored, so a
// false return leaves the known sets as they were and puts the reason in error.
bool AddRegionSet(std::string_view text, std::string& error) {
    UserSet set;
    std::vector<std::pair<std::string, RegionEdge>> rows;
    bool header = false;
    long line = 0;
    // A last line without a newline ends at text.size(), which sets start one past it and stops
    // the loop. A text ending in a newline yields one more, empty line, which is skipped as blank.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(start, end - start);
        start = end + 1;
        ++line;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        // A UTF-8 byte order mark would otherwise hide the '#' or become part of the first header
        // name.
        if (line == 1 && l.substr(0, 3) == "\xEF\xBB\xBF") l.remove_prefix(3);
        const std::string where = "line " + std::to_string(line) + ": ";
        if (client::Trimmed(l).empty()) continue;
        // The blank check above guarantees a first character. The '#' must stand in the first
        // column; after leading blanks the line is read as a row.
        if (l.front() == '#') {
            const std::string_view body = client::Trimmed(l.substr(1));
            const size_t colon = body.find(':');
            // Without a colon the key is empty and the line is a plain remark. Unknown keys are
            // ignored too, and a repeated key keeps its last value.
            const std::string key(client::Trimmed(body.substr(0, colon == std::string_view::npos ? 0 : colon)));
            const std::string value(colon == std::string_view::npos ? "" : client::Trimmed(body.substr(colon + 1)));
            if (key == "set") set.name = value;
            if (key == "title") set.title = value;
            if (key == "source") set.source = value;
            continue;
        }
        const std::vector<std::string_view> f = client::CommaFields(l);
        if (!header) {
            const char* names[] = {"region", "edge", "kind", "a", "b", "c", "corner_x", "corner_y"};
            // The size is tested first because std::equal reads as many names as there are fields.
            header = f.size() == 8 && std::equal(f.begin(), f.end(), std::begin(names),
                                                 [](std::string_view a, const char* b) { return SameText(a, b); });
            if (!header) {
                error = where + "the header is region,edge,kind,a,b,c,corner_x,corner_y";
                return false;
            }
            continue;
        }
        if (f.size() != 8) {
            error = where + std::to_string(f.size()) + " fields, the header has 8";
            return false;
        }
        const std::pair<const char*, EdgeKind> kinds[] = {{"line", EdgeKind::Line},
                                                          {"locus", EdgeKind::Locus},
                                                          {"purple", EdgeKind::Purple},
                                                          {"planckian", EdgeKind::Planckian},
                                                          {"corner", EdgeKind::Corner}};
        const auto* kind =
            std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) { return SameText(f[2], k.first); });
        if (kind == std::end(kinds) || f[0].empty()) {
            error = where + (f[0].empty()
                                 ? "the row names no region"
                                 : "kind is line, locus, purple, planckian or corner, not " + client::Excerpt(f[2]));
            return false;
        }
        double v[5] = {};
        for (size_t i = 3; i < 8; ++i) {
            // An empty field keeps the 0 from the initialiser: v[0] to v[2] hold a, b and c, v[3]
            // and v[4] the corner.
            if (!f[i].empty() && !client::ParseNumber(f[i], v[i - 3])) {
                error = where + "cannot read " + client::Excerpt(f[i]) + " as a finite number";
                return false;
            }
        }
        // Both coordinates must be present; with only one, a row that is not a corner row counts
        // as having no corner.
        const bool corner = !f[6].empty() && !f[7].empty();
        if (kind->second == EdgeKind::Corner && !corner) {
            error = where + "a corner needs corner_x and corner_y";
            return false;
        }
        rows.push_back({std::string(f[0]), {std::string(f[1]), kind->second, v[0], v[1], v[2], corner, {v[3], v[4]}}});
    }
    // A slash is refused because FindRegion takes everything before the last slash of an id as the
    // set's name.
    if (set.name.empty() || set.name.find('/') != std::string::npos) {
        error = "the file names no set (a first line '# set: NAME', without '/')";
        return false;
    }
    // Covers built-in and user sets and ignores case, as the lookups do; otherwise one name would
    // select the regions of two sets.
    if (FindRegionSet(set.name) != nullptr) {
        error = "a set named " + client::Excerpt(set.name) + " is already known";
        return false;
    }
    if (rows.empty()) {
        error = "the file has no regions";
        return false;
    }
    std::vector<Region> built;
    std::vector<std::string> order;
    for (const auto& row : rows) {
        if (std::find(order.begin(), order.end(), row.first) == order.end()) order.push_back(row.first);
    }
    // A region that BuildRegion refuses rejects the whole file, and the regions built before it
    // are dropped with the local vector.
    try {
        for (const std::string& name : order) {
            std::vector<RegionEdge> edges;
            for (const auto& row : rows) {
                if (row.first == name) edges.push_back(row.second);
            }
            built.push_back(BuildRegion(set.name, name, edges));
        }
    } catch (const std::invalid_argument& e) {
        error = e.what();
        return false;
    }
    UserSet& kept = UserSets().emplace_back(std::move(set));
    // The pointers are taken from kept, after the move: a short string may store its characters
    // inside itself, so pointers into set's strings would not follow them.
    kept.def = {kept.name.c_str(), kept.title.c_str(), kept.source.c_str(), nullptr, 0};
    for (Region& r : built) UserRegions().push_back(std::move(r));
    return true;
}

Conformance ConformanceOf(const Region& region, Xy sample) {
    Conformance c;
    const auto [d, k] = Nearest(region.boundary, sample);
    // A sample within kOnBoundary of the outline counts as inside, whichever side the ray cast
    // would put it on.
    c.inside = d <= kOnBoundary || RayInside(region.boundary, sample);
    // Margins are positive inside and negative outside: a sample 0.002 beyond the outline gets
    // -0.002.
    c.marginXy = c.inside ? d : -d;
    // The distance is searched afresh among the converted points, since the closest segment there
    // need not be the one closest in x, y. The sign still follows the x, y decision, and so does
    // nearestEdge.
    const double du = Nearest(region.boundaryUv, UvOf(sample)).first;
    c.marginUv = c.inside ? du : -du;
    c.nearestEdge = region.edges[static_cast<size_t>(region.segmentEdge[k])].name;
    return c;
}

// Where regions overlap or share a border, the first in the set's order wins. An unknown set and a
// sample outside every region both give nullptr.
const Region* Classify(std::string_view set, Xy sample) {
    const std::vector<const Region*> regions = RegionsOfSet(set);
    const auto in =
        std::find_if(regions.begin(), regions.end(), [&](const Region* r) { return ConformanceOf(*r, sample).inside; });
    return in == regions.end() ? nullptr : *in;
}

}  // namespace calcframe::colour
