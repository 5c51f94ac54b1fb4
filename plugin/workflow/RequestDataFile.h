// The request-data file of a run: made empty in the temporary directory at the start of an
// activation or reactivation, filled by the form program (or by the plug-in for a reactivation),
// and removed at the end of the run. The run holds it through a TLockedTempFile, whose lock
// tells a live run's file from one that a killed run left behind, with the client's data and the
// revocation password in it; the plug-in's start removes the latter.
#pragma once

#include "platform/Files.h"
#include "platform/TLockedTempFile.h"

#include <cstddef>
#include <string_view>

namespace quendel {

/// Name prefix of the request-data files: distinct enough that a file of that name in the
/// temporary directory is known to be ours.
constexpr std::string_view REQUEST_DATA_PREFIX = "quendel-ra";
/// Name ending of the request-data files.
constexpr std::string_view REQUEST_DATA_SUFFIX = TempFileSuffix;

/// True for the names of request-data files, their lock files and the hidden temporaries that an
/// interrupted replacement of one leaves (".quendel-raXXXXXX.tmp.YYYYYY").
bool IsRequestDataFileName(std::string_view name);

/// Removes the calling user's request-data files that no live run holds, whatever their age, from
/// the temporary directory; other users' files and other names stay. Returns the number removed.
std::size_t RemoveStaleRequestDataFiles();

} // namespace quendel
