// The plug-in library loaded with dlopen; unloaded when the object goes.
#pragma once

#include "quendel/ra_plugin.h"

#include <string>

class TPluginLibrary
{
public:
    TPluginLibrary() = default;
    ~TPluginLibrary();

    TPluginLibrary(const TPluginLibrary&) = delete;
    TPluginLibrary& operator=(const TPluginLibrary&) = delete;

    /// Loads the library and looks up both entry points. Returns false with `error`.
    bool Load(const std::string& path, std::string& error);
    bool IsLoaded() const { return m_handle != nullptr; }
    void Unload();

    int Dispatch(int op, void* p1 = nullptr, void* p2 = nullptr, void* p3 = nullptr,
                 void* p4 = nullptr, void* p5 = nullptr, void* p6 = nullptr) const;
    int DispatchVirtual(void* p0, int op, void* p2 = nullptr, void* p3 = nullptr,
                        void* p4 = nullptr, void* p5 = nullptr, void* p6 = nullptr,
                        void* p7 = nullptr) const;

private:
    void* m_handle = nullptr;
    RAControlDispatchFn m_dispatch = nullptr;
    RAControlDispatchVirtualFn m_dispatchVirtual = nullptr;
};
