// A stand-in plug-in for the host tests: it offers one generator, "FAKE", sends a status text and
// a log line while it generates, writes a small file, and returns the value that the parameter
// text asks for ("RESULT=<n>"), so that every exit code of rahost can be produced.
#include "quendel/ra_plugin.h"

#include <cstdio>
#include <string>

namespace {

IHostWindow* g_window = nullptr;

int RequestedResult(const CString* parameters)
{
    if (!parameters)
        return 0;
    const std::string& text = parameters->Str();
    const std::size_t at = text.find("RESULT=");
    return at == std::string::npos ? 0 : std::stoi(text.substr(at + 7));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
RAControlDispatch(std::intptr_t op, void* p1, void*, void*, void*, void*, void*)
{
    switch (op) {
    case OP_INIT:
        g_window = static_cast<IHostWindow*>(p1);
        return 0;
    case OP_TERM:
        return 0;
    case OP_GET_INFO:
        *static_cast<CString*>(p1) = "FAKE_SELF";
        return 0;
    case OP_GET_NAME:
        *static_cast<CString*>(p1) = "Fake plug-in";
        return 0;
    default:
        return RA_RESULT_NOT_OFFERED;
    }
}

extern "C" __attribute__((visibility("default"))) int
RAControlDispatchVirtual(void* p0, std::intptr_t op, void* p2, void* p3, void* p4, void*, void*,
                         void* p7)
{
    switch (op) {
    case OP_VIRTUAL_INIT:
        *static_cast<int*>(p4) = 1;
        return 0;
    case OP_VIRTUAL_GET_INFO:
        *static_cast<CString*>(p2) = "FAKE";
        return 0;
    case OP_VIRTUAL_GET_NAME:
        *static_cast<CString*>(p2) = "Fake generator";
        *static_cast<CString*>(p3) = "Tests";
        return 0;
    case OP_VIRTUAL_GENERATE: {
        if (static_cast<const CString*>(p0)->Str() != "FAKE")
            return RA_RESULT_FAILED;
        if (g_window) {
            g_window->SendMessage(WM_HOST_STATUS, HOST_STATUS_SHOW,
                                  reinterpret_cast<std::intptr_t>("Fake status"));
            g_window->SendMessage(WM_HOST_LOG, 0, reinterpret_cast<std::intptr_t>("fake log line"));
        }
        const int result = RequestedResult(static_cast<const CString*>(p7));
        if (result == 0) {
            if (FILE* f = std::fopen(static_cast<const CString*>(p3)->GetString(), "w")) {
                std::fputs("<fake-request/>\n", f);
                std::fclose(f);
            }
        }
        return result;
    }
    default:
        return RA_RESULT_NOT_OFFERED;
    }
}
