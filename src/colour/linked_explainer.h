// The explanations of the linked plug-in's results (client/linked_plugin.h): one explainer for the
// whole program, its locus outlines built once, on first use.
#pragma once

#include "client/linked_plugin.h"
#include "colour/explain.h"

namespace calcframe::colour {

inline const ResultExplainer& LinkedExplainer() {
    static const ResultExplainer explainer(client::LinkedPlugin());
    return explainer;
}

}  // namespace calcframe::colour
