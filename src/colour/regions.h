// Signal-colour regions built from their regulations' lines (docs/conformance.md): each region's
// boundary as a closed polyline in CIE 1931 x, y, its edges named, and the conformance of a sample.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "colour/region_data.h"
#include "colour/ucs.h"
#include "locus/chromaticity.h"

namespace calcframe::colour {

struct RegionEdge {
    std::string name;
    EdgeKind kind;
    double a, b, c;  // a line's a x + b y = c; a Planckian edge's offset c
    bool hasCorner;  // the corner the regulation prints where the edge begins
    Xy corner;
};

struct Region {
    std::string set;  // "ece-r48"
    std::string name;  // "red"
    std::vector<RegionEdge> edges;  // in order around the region
    std::vector<Xy> vertices;  // vertex i: where edge i begins, from the lines (not the printed corners)
    std::vector<Xy> boundary;  // the closed boundary: segment k joins point k and point k + 1 (mod size)
    std::vector<int> segmentEdge;  // the edge each segment lies on
    std::vector<Xy> boundaryUv;  // the boundary's points in u', v'
};

// "SET/REGION".
inline std::string IdOf(const Region& r) { return r.set + "/" + r.name; }

// The built-in sets' names, titles and sources, in the listed order.
std::vector<const RegionSetDef*> RegionSets();

// Every built-in region, set by set in the listed order, each set built once, on first use.
std::vector<const Region*> BuiltInRegions();

// The built-in regions and those of the sets added by AddRegionSet, in that order.
std::vector<const Region*> AllRegions();

// The regions of the set named `set` (any case), built-in or added, in their order; none for no such set.
std::vector<const Region*> RegionsOfSet(std::string_view set);

// A set of the user's own, from the text of a file in the format of data/regions/ (data/regions/README.md):
// its regions join the built-in ones for FindRegion, Classify and RegionSets. False with the reason,
// naming the line, for a file that is not one or a set name already taken. A front end adds its sets
// before it looks any region up (the list is not guarded against threads).
bool AddRegionSet(std::string_view text, std::string& error);

// The region "SET/REGION" (any case), or nullptr.
const Region* FindRegion(std::string_view id);

// The set of that name (any case), or nullptr.
const RegionSetDef* FindRegionSet(std::string_view set);
inline bool KnownRegionSet(std::string_view set) { return FindRegionSet(set) != nullptr; }

// "ece-r48/white, ece-r48/selective-yellow, ...": for messages.
std::string RegionIds();

// A region from edge definitions: throws std::invalid_argument where consecutive edges do not meet.
Region BuildRegion(std::string set, std::string name, const std::vector<RegionEdge>& edges);

struct Conformance {
    bool inside = false;  // within the region or on its boundary (closer than kOnBoundary)
    double marginXy = 0;  // signed distance to the boundary in x, y: positive inside
    double marginUv = 0;  // the same in CIE 1976 u', v', the boundary mapped point by point
    std::string nearestEdge;  // the edge nearest the sample in x, y
};

inline constexpr double kOnBoundary = 1e-12;  // x, y: a sample this close to the boundary is on it

// The sample's conformance (x and y finite).
Conformance ConformanceOf(const Region& region, Xy sample);

// The first region of the set that holds the sample, or nullptr.
const Region* Classify(std::string_view set, Xy sample);

}  // namespace calcframe::colour
