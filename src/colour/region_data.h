// The types of the signal-colour regions' definitions (src/generated/regions.h, from data/regions/):
// each region is its edges in order around it (data/regions/README.md).
#pragma once

#include <cstddef>

namespace calcframe::colour {

enum class EdgeKind {
    Line,  // a x + b y = c
    Locus,  // along the CIE 1931 2 degree spectral locus
    Purple,  // along the purple line
    Planckian,  // y = y0(x) + c, y0 the Planckian locus's y at x
    Corner,  // a corner: straight edges join consecutive corners
};

struct RegionEdgeDef {
    const char* region;
    const char* name;  // "" for a corner
    double a, b, c;
    double cornerX, cornerY;  // the corner the regulation prints where this edge begins, where hasCorner
    EdgeKind kind;
    bool hasCorner;
};

struct RegionSetDef {
    const char* name;  // "ece-r48"
    const char* title;  // what it is, in a line
    const char* source;  // where the definitions come from
    const RegionEdgeDef* edges;
    std::size_t count;
};

}  // namespace calcframe::colour
