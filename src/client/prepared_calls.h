// Many samples under one white, for a front end that links the plug-in: the engine's entry beside the
// exports prepares the white once and gives each sample CalcFrame_Absolute's outcome, bit for bit
// (docs/fast-path.md, section 9). A plug-in loaded by path has none: its numbers are its exports' alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "calcframe/calcframe.h"
#include "locus/observer.h"

namespace calcframe::client {

// Below this many samples under one white the white's table costs more than it saves.
constexpr std::size_t kSamplesWorthAWhite = 64;

class PreparedCalls {
public:
    PreparedCalls() = default;
    PreparedCalls(const PreparedCalls&) = delete;
    PreparedCalls& operator=(const PreparedCalls&) = delete;
    PreparedCalls(PreparedCalls&&) = delete;
    PreparedCalls& operator=(PreparedCalls&&) = delete;
    virtual ~PreparedCalls() = default;
    // CalcFrame_Absolute's status and result for a sample of kind 3 at (x, y) under the prepared white.
    virtual int Absolute(double x, double y, DominantResult& result) const = 0;
};

// Prepares the white the export would take from (whiteSelect, white), in the calling thread's rounding
// mode: use the result on that thread.
using PrepareWhiteFn = std::unique_ptr<PreparedCalls> (*)(const Observer& observer, std::int32_t whiteSelect,
                                                          const XyzTriple& white);

}  // namespace calcframe::client
