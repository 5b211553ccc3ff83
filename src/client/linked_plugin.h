// The exports of a plug-in linked into the program rather than loaded by path: for the Python core,
// the fuzzers, the tests and the benchmarks, which link the plug-in itself. One table for the whole
// program.
#pragma once

#include "calcframe/calcframe.h"
#include "client/plugin_loader.h"

namespace calcframe::client {

inline const PluginExports& LinkedPlugin() {
    static const PluginExports plugin = {&CalcFrame_Absolute, &CalcFrame_Invert,          &CalcFrame_GetCapability,
                                         &CalcFrame_GetItem,  &CalcFrame_GetParameterDef, &CalcFrame_Difference,
                                         &CalcFrame_Equation, &CalcFrame_GetStringResult};
    return plugin;
}

}  // namespace calcframe::client
