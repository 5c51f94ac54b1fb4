/*
 * Wraps dlopen and dlsym for the plug-in. Load keeps the library only when both entry points are
 * found. Dispatch and DispatchVirtual forward their pointer arguments unchanged and return
 * RA_RESULT_FAILED while nothing is loaded. Unload closes the handle and clears both function
 * pointers together.
 */
#include "host/TPluginLibrary.h"

#include <dlfcn.h>

TPluginLibrary::~TPluginLibrary()
{
    Unload();
}

bool TPluginLibrary::Load(const std::string& path, std::string& error)
{
    // Calling Load on a loaded object drops the previous handle first.
    Unload();
    // The plug-in's code stays mapped after dlclose: Qt may still refer to its widgets' meta
    // objects, and a host loads it once per run anyway.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_handle) {
        const char* detail = dlerror();
        error = "cannot load the plug-in " + path + ": " + (detail ? detail : "unknown error");
        return false;
    }
    m_dispatch = reinterpret_cast<RAControlDispatchFn>(dlsym(m_handle, RA_CONTROL_DISPATCH_NAME));
    m_dispatchVirtual = reinterpret_cast<RAControlDispatchVirtualFn>(
        dlsym(m_handle, RA_CONTROL_DISPATCH_VIRTUAL_NAME));
    if (!m_dispatch || !m_dispatchVirtual) {
        error = "the plug-in " + path + " does not export " + RA_CONTROL_DISPATCH_NAME + " and " +
                RA_CONTROL_DISPATCH_VIRTUAL_NAME;
        // With an entry point missing, the handle is closed, so the object is never left
        // half-loaded.
        Unload();
        return false;
    }
    return true;
}

void TPluginLibrary::Unload()
{
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
    m_dispatch = nullptr;
    m_dispatchVirtual = nullptr;
}

int TPluginLibrary::Dispatch(int op, void* p1, void* p2, void* p3, void* p4, void* p5,
                             void* p6) const
{
    // Unloaded, this answers -1 like a failed plug-in call.
    if (!m_dispatch)
        return RA_RESULT_FAILED;
    return m_dispatch(op, p1, p2, p3, p4, p5, p6);
}

int TPluginLibrary::DispatchVirtual(void* p0, int op, void* p2, void* p3, void* p4, void* p5,
                                    void* p6, void* p7) const
{
    if (!m_dispatchVirtual)
        return RA_RESULT_FAILED;
    return m_dispatchVirtual(p0, op, p2, p3, p4, p5, p6, p7);
}
