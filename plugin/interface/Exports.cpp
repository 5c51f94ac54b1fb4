// The two exported entry points of libquendel.so. They only convert the call and make sure that
// nothing escapes into the host as an exception.
#include "plugin/common/Log.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/interface/TRAPlugin.h"
#include "quendel/ra_plugin.h"

#include <exception>

namespace {

// The last line of defence: logs what escaped and, when it ended a generation, reports it to the
// operator as the run's failure, as every other failed run is reported.
int Unexpected(const char* entry, const char* what, bool generation)
{
    try {
        quendel::LogText("%s: unexpected failure: %s", entry, what);
        if (generation)
            quendel::ErrorBox(quendel::RC_REQUEST_FAILED, false, false);
    } catch (...) {
        // Logging or the box failed as well; the host still gets its result.
    }
    return RA_RESULT_FAILED;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
RAControlDispatch(std::intptr_t op, void* p1, void* p2, void* p3, void* p4, void* p5, void* p6)
{
    const bool generation = op == OP_GENERATE;
    try {
        return quendel::TRAPlugin::Instance().Dispatch(op, p1, p2, p3, p4, p5, p6);
    } catch (const std::exception& e) {
        return Unexpected("RAControlDispatch", e.what(), generation);
    } catch (...) {
        return Unexpected("RAControlDispatch", "unknown exception", generation);
    }
}

extern "C" __attribute__((visibility("default"))) int
RAControlDispatchVirtual(void* p0, std::intptr_t op, void* p2, void* p3, void* p4, void* p5,
                         void* p6, void* p7)
{
    const bool generation = op == OP_VIRTUAL_GENERATE;
    try {
        return quendel::TRAPlugin::Instance().DispatchVirtual(p0, op, p2, p3, p4, p5, p6, p7);
    } catch (const std::exception& e) {
        return Unexpected("RAControlDispatchVirtual", e.what(), generation);
    } catch (...) {
        return Unexpected("RAControlDispatchVirtual", "unknown exception", generation);
    }
}
