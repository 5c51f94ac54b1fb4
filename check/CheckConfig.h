// What the connection check runs on, read from the host's configuration the way the plug-in
// reads it: the host's file, then corvane_base.cfg beside it.
#pragma once

#include <string>

#include "check/TConnectionCheck.h"

namespace quendel::check {

/// Reads the connection settings and the language (DEF_LANGDLL_CODE) from `configPath` and the
/// shared file beside it with the plug-in's own reader, and notes what was found at both paths.
/// Missing files are no error here: the report says so.
TCheckInput ReadCheckInput(const std::string& configPath);

} // namespace quendel::check
