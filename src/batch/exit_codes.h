// The host's exit statuses, one meaning each, as the README lists them, and the line that says why.
#pragma once

#include <cstdio>
#include <string>

namespace calcframe::batch {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the plug-in gave no result, or a batch row could not be read
constexpr int kExitBadInput = 2;  // bad arguments, an unusable input or plug-in
constexpr int kExitWriteFailed = 3;  // the output could not be written: nothing new is left under its name
// A stop signal ends the program with 128 + its number: 130 SIGINT, 141 SIGPIPE, 143 SIGTERM.
constexpr int kExitPipeClosed = 141;  // the output's reader went away: silent, as pipeline tools are

// One line on standard error, prefixed with the program's name.
inline void Say(const std::string& text) { std::fprintf(stderr, "calcframe-host: %s\n", text.c_str()); }

}  // namespace calcframe::batch
