// The request-data file of a run: made empty in the temporary directory at the start of an
// activation or reactivation, filled by the form program (or by the plug-in for a reactivation),
// and removed at the end of the run. A run that was killed leaves it behind, with the client's
// data and the revocation password in it; the plug-in's start removes such files.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace quendel {

/// Name prefix of the request-data files: distinct enough that a file of that name in the
/// temporary directory is known to be ours.
constexpr std::string_view REQUEST_DATA_PREFIX = "quendel-ra";

/// Age from which a request-data file counts as left behind by a run that did not end.
constexpr std::chrono::hours STALE_REQUEST_DATA_AGE{24};

/// A new, empty request-data file "<temporary directory>/quendel-raXXXXXX.tmp" (mode 0600); an
/// empty text when it cannot be created.
std::u16string MakeRequestDataFile();

/// True for the names of request-data files and of the hidden temporaries that an interrupted
/// replacement of one leaves (".quendel-raXXXXXX.tmp.YYYYYY").
bool IsRequestDataFileName(std::string_view name);

/// Removes the calling user's request-data files older than STALE_REQUEST_DATA_AGE from the
/// temporary directory; other users' files and other names stay. Returns the number removed.
std::size_t RemoveStaleRequestDataFiles();

} // namespace quendel
