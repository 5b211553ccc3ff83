// The plug-in under test, loaded by path and resolved by name once per test program, as a host does.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/plugin_loader.h"

namespace calcframe_test {

// CALCFRAME_PLUGIN in the environment overrides the path the build baked in.
inline std::string PluginPath() {
    const char* path = std::getenv("CALCFRAME_PLUGIN");
    return path != nullptr && *path != '\0' ? path : CALCFRAME_PLUGIN_PATH;
}

inline const calcframe::client::PluginExports& Plugin() {
    static calcframe::client::PluginLibrary library;
    static calcframe::client::PluginExports exports;
    static const bool loaded = [] {
        std::string error;
        if (!library.Open(PluginPath(), error)) {
            ADD_FAILURE() << error;
            return false;
        }
        if (!library.Resolve(exports, error)) {
            ADD_FAILURE() << PluginPath() << " lacks " << error;
            return false;
        }
        return true;
    }();
    if (!loaded) std::abort();
    return exports;
}

}  // namespace calcframe_test
