// The request-data document that the form program writes and the plug-in reads.
#pragma once

#include "xml/TXml.h"

#include <QString>

namespace ostrel {

class TDataRequest;

/// Builds the request-data document for `data` (root Ostrel with Kavisto/Body and
/// AdditionalData), UTF-8. Returns 0 when the document cannot be made.
int BuildOutputXml(const TDataRequest& data, TXmlW& xml);

/// Writes the request-data document for `data` to `path`: into a temporary file beside it,
/// readable and writable by the owner only, then renamed over the target, so that the target
/// is either left as it was or holds the whole document. Returns 1 when saved, 0 otherwise.
int WriteOutputXml(const TDataRequest& data, const QString& path);

/// Writes `bytes` to `path` that way (temporary file beside it, mode 0600, renamed over it).
/// The temporary file is removed on every failure. Returns true when the target was replaced.
bool ReplaceFileAtomically(const QString& path, const TXmlBytes& bytes);

} // namespace ostrel
