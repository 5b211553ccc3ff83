// The exports of a plug-in linked into the program rather than loaded by path: for the Python core and
// the fuzzers, which link the plug-in itself.
#pragma once

#include "calcframe/calcframe.h"
#include "client/plugin_loader.h"

namespace calcframe::client {

inline PluginExports LinkedPlugin() {
    return {&CalcFrame_Absolute, &CalcFrame_Invert,     &CalcFrame_GetCapability, &CalcFrame_GetItem,
            &CalcFrame_GetParameterDef, &CalcFrame_Difference, &CalcFrame_Equation, &CalcFrame_GetStringResult};
}

}  // namespace calcframe::client
