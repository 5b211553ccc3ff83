/*
 * Loads a shared library and turns its exported names into typed function pointers, by
 * LoadLibraryW and GetProcAddress on Windows and dlopen and dlsym elsewhere. Open comes first;
 * Resolve then passes each name through Get, which casts what Symbol finds. They share handle_,
 * null while nothing is loaded, and the pointers handed out are valid only while the library stays
 * loaded.
 */
#include "client/plugin_loader.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "client/system_text.h"
#else
#include <dlfcn.h>
#endif

namespace calcframe::client {

bool PluginLibrary::Open(const std::string& path, std::string& error) {
    // Reopening releases the earlier library first, so function pointers resolved from it must no
    // longer be called.
    Close();
#if defined(_WIN32)
    handle_ = ::LoadLibraryW(Wide(path).c_str());  // a path in any script, not the ANSI code page's
    if (handle_ == nullptr) error = SystemMessage(::GetLastError());
#else
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        // Reading dlerror also clears it, so a second call would return null: hence one call, kept
        // in why.
        const char* why = ::dlerror();
        error = why != nullptr ? why : "cannot load " + path;
    }
#endif
    return handle_ != nullptr;
}

void* PluginLibrary::Symbol(const char* name) const {
    if (handle_ == nullptr) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return ::dlsym(handle_, name);
#endif
}

template <class Fn>
bool PluginLibrary::Get(const char* name, Fn& fn, std::string& missing) const {
    fn = reinterpret_cast<Fn>(Symbol(name));
    if (fn == nullptr) missing = name;
    return fn != nullptr;
}

bool PluginLibrary::Resolve(PluginExports& exports, std::string& missing) const {
    // && stops at the first absent name, so missing keeps that one and the later members of
    // exports stay as they were.
    return Get("CalcFrame_Absolute", exports.absolute, missing) && Get("CalcFrame_Invert", exports.invert, missing) &&
           Get("CalcFrame_GetCapability", exports.getCapability, missing) &&
           Get("CalcFrame_GetItem", exports.getItem, missing) &&
           Get("CalcFrame_GetParameterDef", exports.getParameterDef, missing) &&
           Get("CalcFrame_Difference", exports.difference, missing) &&
           Get("CalcFrame_Equation", exports.equation, missing) &&
           Get("CalcFrame_GetStringResult", exports.getStringResult, missing);
}

void PluginLibrary::Close() {
    if (handle_ == nullptr) return;
#if defined(_WIN32)
    ::FreeLibrary(static_cast<HMODULE>(handle_));
#else
    ::dlclose(handle_);
#endif
    handle_ = nullptr;
}

}  // namespace calcframe::client
