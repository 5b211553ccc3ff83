// The exports of a plug-in linked into the program rather than loaded by path: for the Python core,
// the page, the fuzzers, the tests and the benchmarks, which link the plug-in itself (calcframe::linked:
// the plug-in and, for its prepared whites, the engine's entry beside the exports). One table for the
// whole program.
#pragma once

#include <memory>

#include "calcframe/calcframe.h"
#include "client/plugin_loader.h"
#include "engine/prepared_white.h"

namespace calcframe::client {

// The engine's prepared white behind the client's interface.
class LinkedPreparedWhite final : public PreparedCalls {
public:
    LinkedPreparedWhite(const Observer& observer, std::int32_t whiteSelect, const XyzTriple& white)
        : white_(observer, whiteSelect, &white) {}
    int Absolute(double x, double y, DominantResult& result) const override { return white_.Absolute(x, y, result); }

private:
    PreparedWhite white_;
};

inline std::unique_ptr<PreparedCalls> PrepareLinkedWhite(const Observer& observer, std::int32_t whiteSelect,
                                                         const XyzTriple& white) {
    return std::make_unique<LinkedPreparedWhite>(observer, whiteSelect, white);
}

inline const PluginExports& LinkedPlugin() {
    static const PluginExports plugin = {&CalcFrame_Absolute, &CalcFrame_Invert,          &CalcFrame_GetCapability,
                                         &CalcFrame_GetItem,  &CalcFrame_GetParameterDef, &CalcFrame_Difference,
                                         &CalcFrame_Equation, &CalcFrame_GetStringResult, &PrepareLinkedWhite};
    return plugin;
}

}  // namespace calcframe::client
