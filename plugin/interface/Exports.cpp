// The two exported entry points of libquendel.so. They only convert the call and make sure that
// nothing escapes into the host as an exception.
#include "plugin/interface/TRAPlugin.h"
#include "plugin/transport/Log.h"
#include "quendel/ra_plugin.h"

namespace {

void LogUnexpected(const char* entry, const char* what)
{
    try {
        quendel::LogText("%s: unexpected failure: %s", entry, what);
    } catch (...) {
        // Logging itself failed; the host still gets its result.
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
RAControlDispatch(std::intptr_t op, void* p1, void* p2, void* p3, void* p4, void* p5, void* p6)
{
    try {
        return quendel::TRAPlugin::Instance().Dispatch(op, p1, p2, p3, p4, p5, p6);
    } catch (const std::exception& e) {
        LogUnexpected("RAControlDispatch", e.what());
    } catch (...) {
        LogUnexpected("RAControlDispatch", "unknown exception");
    }
    return RA_RESULT_FAILED;
}

extern "C" __attribute__((visibility("default"))) int
RAControlDispatchVirtual(void* p0, std::intptr_t op, void* p2, void* p3, void* p4, void* p5,
                         void* p6, void* p7)
{
    try {
        return quendel::TRAPlugin::Instance().DispatchVirtual(p0, op, p2, p3, p4, p5, p6, p7);
    } catch (const std::exception& e) {
        LogUnexpected("RAControlDispatchVirtual", e.what());
    } catch (...) {
        LogUnexpected("RAControlDispatchVirtual", "unknown exception");
    }
    return RA_RESULT_FAILED;
}
