// The file a piece of code was loaded from.
#pragma once

#include <string>

/// Absolute path of the executable or shared library that contains address (resolved through
/// dladdr and realpath). An empty text when the address lies in no loaded module.
std::string ModulePathOf(const void* address);

/// Absolute path of the running program (/proc/self/exe). Empty on failure.
std::string ExecutablePath();
