// HttpsConnect: one protocol message posted to the MSS server and its answer read back, with the
// failure turned into a plug-in result code (131..140) and the operator's text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plugin/transport/TInetSettings.h"

namespace quendel {

class TExchangeSession;
class TOperatorCertificate;

/// Posts `request` to settings.url as text/xml (HTTP/1.0 POST) and fills `response` with the
/// answer body. `command` names the dump files ("PutReq", "GetReq", "CancelReq"). `certificate`
/// is offered when the server asks for a client certificate (may be null). Returns 0, or a code
/// from 131 to 140 with `errorText` set to its message, the code line and, where the failure
/// has one, the last platform error's text, or 102 (no text) when the operator stopped the
/// exchange with AbortExchange. Always logs the URL; a failure is logged as well; with debug
/// logging, one line per message (direction, size, dump file), never its bytes.
///
/// The exchange runs on the plug-in's engine thread (TExchangeEngine) with copies of the
/// arguments, bounded as TTransferWatch describes, while the calling thread waits, runs the host
/// calls handed over to it, and gets the result and the last platform error back. A stop
/// returns at once.
///
/// With a `session` the exchange uses the connection the session kept and leaves it open for the
/// next one; any failure, or a certificate the operator had to accept, makes the session start
/// afresh. The session is used on the engine's thread and may still be in use after a stop, so
/// it must outlive every work that uses it: in the plug-in, the engine's own
/// (TExchangeEngine::RunSession).
int HttpsConnect(const TInetSettings& settings, const char* command,
                 const std::vector<char>& request, std::vector<char>& response,
                 const TOperatorCertificate* certificate, std::string& errorText,
                 TExchangeSession* session = nullptr);

/// With logging and debug logging on and a URL given, writes `bytes` (one-time passwords masked)
/// to log/<name>_<url with ':' and '/' as '_'>_<i as 8 hex digits>.xml under the current
/// directory, i being the first number from 0 whose file does not exist yet (65534 is reused
/// when all exist). The folder log is not created; a file that cannot be written is skipped.
/// Returns the path written, or an empty text when none was.
std::string DumpMessage(const std::string& url, const std::string& name,
                        const std::vector<char>& bytes);

/// A copy of an XML message with the text of every LoginPass element replaced by "********".
std::vector<char> MaskLoginPass(const std::vector<char>& bytes);

} // namespace quendel
