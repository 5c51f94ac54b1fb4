// A minimal registration-office host for the quendel plug-in. It loads libquendel.so the way
// every host must (see the opening comment of quendel/ra_plugin.h), lists the request
// generators and, when asked, runs one of them.
//
//   minimal-host CONFIG               list the generators
//   minimal-host CONFIG ID OUTPUT     run generator ID; the certificate request goes to OUTPUT
//
// Built against the installed package (quendel-dev) with CMake (CMakeLists.txt beside this file)
// or with pkg-config, in one command:
//   c++ -std=c++17 minimal-host.cpp -o minimal-host
//       $(pkg-config --cflags --libs quendel Qt6Widgets)
//       -DQUENDEL_PLUGIN="\"$(pkg-config --variable=plugin quendel)\""
//       -DQUENDEL_FORM_PROGRAM_DIR="\"$(pkg-config --variable=formprogramdir quendel)\""
#include <quendel/ra_plugin.h>

#include <QApplication>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>

namespace {

// The host window of this host: log lines and status texts go to standard error.
class ConsoleWindow : public IHostWindow
{
public:
    std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam,
                              std::intptr_t lParam) override
    {
        const char* text = reinterpret_cast<const char*>(lParam);
        if (message == WM_HOST_LOG && text)
            std::fprintf(stderr, "log: %s\n", text);
        else if (message == WM_HOST_STATUS && wParam == HOST_STATUS_SHOW && text)
            std::fprintf(stderr, "status: %s\n", text);
        return 0;
    }
};

void PrintGenerator(const CString& id, std::uint32_t major, std::uint32_t minor,
                    const CString& name)
{
    std::printf("%s\t%u.%u\t%s\n", id.GetString(), major, minor, name.GetString());
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: minimal-host CONFIG [ID OUTPUT]\n");
        return 64;
    }

    // 1. The application object exists before the first call: the plug-in's dialogs use it.
    QApplication app(argc, argv);

    // The library stays mapped until the process ends, whatever happens to the handle.
    void* library = dlopen(QUENDEL_PLUGIN, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        std::fprintf(stderr, "minimal-host: %s\n", dlerror());
        return 1;
    }
    const auto dispatch =
        reinterpret_cast<RAControlDispatchFn>(dlsym(library, RA_CONTROL_DISPATCH_NAME));
    const auto dispatchVirtual = reinterpret_cast<RAControlDispatchVirtualFn>(
        dlsym(library, RA_CONTROL_DISPATCH_VIRTUAL_NAME));
    if (!dispatch || !dispatchVirtual) {
        std::fprintf(stderr, "minimal-host: %s is not the quendel plug-in\n", QUENDEL_PLUGIN);
        return 1;
    }

    // The window and the context outlive every call up to OP_TERM.
    ConsoleWindow window;
    HostContext context;
    context.configPath = argv[1];
    context.formProgramDir = QUENDEL_FORM_PROGRAM_DIR; // the folder, with its closing '/'

    // 2. Options from the configuration file.
    dispatch(OP_INIT, &window, &context, nullptr, nullptr, nullptr, nullptr);

    // 3. The plug-in's own entry (before OP_VIRTUAL_INIT: OP_GET_INFO rebuilds the list).
    CString id, flags, name, group;
    std::uint32_t major = 0, minor = 0;
    int kind = 0, number = 0;
    if (dispatch(OP_GET_INFO, &id, &major, &minor, &kind, &flags, nullptr) == RA_RESULT_OK &&
        dispatch(OP_GET_NAME, &name, &group, &number, nullptr, nullptr, nullptr) == RA_RESULT_OK)
        PrintGenerator(id, major, minor, name);

    // 4. The generators the plug-in offers to run.
    int count = 0;
    dispatchVirtual(nullptr, OP_VIRTUAL_INIT, &window, &context, &count, nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        if (dispatchVirtual(RAIndexArg(static_cast<std::uint32_t>(i)), OP_VIRTUAL_GET_INFO, &id,
                            &major, &minor, &kind, &flags, nullptr) == RA_RESULT_OK &&
            dispatchVirtual(&id, OP_VIRTUAL_GET_NAME, &name, &group, &number, nullptr, nullptr,
                            nullptr) == RA_RESULT_OK)
            PrintGenerator(id, major, minor, name);
    }

    // 5. One generation: 0 written, 2 cancelled by the operator, -1 failed (the plug-in has
    //    shown the operator why).
    int result = RA_RESULT_OK;
    if (argc == 4) {
        CString generator(argv[2]), output(argv[3]), outA, outB;
        int outInt = 0;
        result = dispatchVirtual(&generator, OP_VIRTUAL_GENERATE, nullptr, &output, &outA, &outInt,
                                 &outB, nullptr);
        std::printf("%s returned %d\n", argv[2], result);
    }

    // 6. Before the application object goes.
    dispatch(OP_TERM, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return result == RA_RESULT_OK ? 0 : 1;
}
