/*
 * Bridges the plug-in's UTF-16 strings to the platform's narrow process and module calls,
 * converting with WideToMb on the way in and from UTF-8 on the way out.
 */
#include "plugin/common/ProcessUtils.h"

#include "platform/Encoding.h"
#include "platform/ModulePath.h"
#include "platform/Process.h"

namespace quendel {

int RunProcessAndWait(const std::u16string& commandLine, const std::u16string& workingDirectory,
                      uint32_t* exitCode)
{
    return RunCommandLineAndWait(WideToMb(commandLine), WideToMb(workingDirectory), exitCode) ? 1
                                                                                              : 0;
}

std::u16string OwnModulePath(const void* address)
{
    // Without an address, this function's own address picks the module this code is linked into.
    const void* where =
        address != nullptr ? address : reinterpret_cast<const void*>(&OwnModulePath);
    return MbToWide(ModulePathOf(where), CP_UTF8);
}

} // namespace quendel
