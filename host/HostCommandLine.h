// rahost's command-line mode: one generator run for scripts and tests.
#pragma once

#include "host/HostOptions.h"

#include <ostream>

/// Runs `options.generateId` into `options.outputPath`. Log lines and status texts go to `err`;
/// `options.requestNumber`, when given, answers the plug-in's question for a request number.
/// Returns the exit code: 0 success, 2 cancelled, 1 failure, 4 operation not offered, 64 for an
/// identifier that is not one of the plug-in's generators (the line names those it offers). The
/// application object must exist (the plug-in's boxes are modal windows).
int RunCommandLine(const HostOptions& options, std::ostream& err);
