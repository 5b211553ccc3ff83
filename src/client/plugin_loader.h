// Loads the plug-in by path and resolves its eight exports by name, as a host does.
#pragma once

#include <string>
#include <utility>

#include "calcframe/calcframe.h"
#include "client/prepared_calls.h"

namespace calcframe::client {

// The eight entries of a loaded plug-in, and for a linked one its prepared whites.
struct PluginExports {
    CalcFrame_AbsoluteFn absolute = nullptr;
    CalcFrame_InvertFn invert = nullptr;
    CalcFrame_GetCapabilityFn getCapability = nullptr;
    CalcFrame_GetItemFn getItem = nullptr;
    CalcFrame_GetParameterDefFn getParameterDef = nullptr;
    CalcFrame_DifferenceFn difference = nullptr;
    CalcFrame_UnsupportedFn equation = nullptr;
    CalcFrame_UnsupportedFn getStringResult = nullptr;
    // Not an export: set only for a plug-in linked into the program (client/linked_plugin.h).
    PrepareWhiteFn prepareWhite = nullptr;
};

class PluginLibrary {
public:
    PluginLibrary() = default;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    PluginLibrary(PluginLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    PluginLibrary& operator=(PluginLibrary&&) = delete;
    ~PluginLibrary() { Close(); }

    // Opens the library at `path`; on failure returns false and says why in `error`.
    bool Open(const std::string& path, std::string& error);

    // The address of an exported name, or nullptr.
    [[nodiscard]] void* Symbol(const char* name) const;

    // Resolves every export; on failure returns false and names the first missing one in `missing`.
    bool Resolve(PluginExports& exports, std::string& missing) const;

private:
    template <class Fn>
    bool Get(const char* name, Fn& fn, std::string& missing) const;
    void Close();

    void* handle_ = nullptr;
};

}  // namespace calcframe::client
