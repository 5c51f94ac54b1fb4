// Process helpers of the plug-in: starting the form program and waiting for it, and finding the
// plug-in's own module file.
#pragma once

#include <cstdint>
#include <string>

namespace quendel {

/// Starts the command line as a new process without a shell and waits without time limit until
/// it ends. The first token is the program; blanks separate arguments and double quotes group
/// them (and are dropped). The process inherits the environment and no descriptors beyond 0-2,
/// and works in workingDirectory (the caller's current directory when empty). Returns 0 when the
/// process cannot be created (the last platform error tells why), else 1, with the exit code in
/// *exitCode when given.
int RunProcessAndWait(const std::u16string& commandLine,
                      const std::u16string& workingDirectory = {}, uint32_t* exitCode = nullptr);

/// Path of the module (the plug-in library or the program) that contains address; by default
/// the module this code is linked into. Empty when it cannot be found.
std::u16string OwnModulePath(const void* address = nullptr);

} // namespace quendel
