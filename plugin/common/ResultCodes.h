// Result codes of the plug-in's generation steps. 0 is success; 102 is a cancellation by the
// operator (no message); every other code from 101 to 199 has its text at 32700 + code.
#pragma once

namespace quendel {

constexpr int RC_OK = 0;
/// A failure whose full text the operator has already seen (in the question that let the
/// operator end the run): the host is told of the failure, no second box repeats it.
constexpr int RC_FAILURE_SHOWN = 100;
constexpr int RC_CANCELLED = 102;         ///< cancelled by the operator, no box
constexpr int RC_REQUEST_FAILED = 109;    ///< a generation step failed
constexpr int RC_NO_GENERATOR = 113;      ///< no generator with that identifier
constexpr int RC_CONFIG = 119;            ///< settings unreadable or a required one empty
constexpr int RC_MSS_COMMUNICATION = 120; ///< first line of the polling question
constexpr int RC_SERVER_REFUSED = 121;    ///< the server answered with status "error"
constexpr int RC_ANSWER_FAILED = 122;     ///< any other failure of the message layer
constexpr int RC_NO_INPUT = 123;          ///< generation asked of the plug-in's own entry
constexpr int RC_CONNECTION_FIRST = 131;  ///< first code of a failed HTTPS exchange
constexpr int RC_CONNECTION_LAST = 140;   ///< last code of a failed HTTPS exchange
constexpr int RC_REQUEST_NOT_FOUND = 141; ///< reactivation request not (yet) on the server

/// True for the result codes of a failed HTTPS exchange, RC_CONNECTION_FIRST to RC_CONNECTION_LAST.
constexpr bool IsConnectionError(int code)
{
    return code >= RC_CONNECTION_FIRST && code <= RC_CONNECTION_LAST;
}

} // namespace quendel
