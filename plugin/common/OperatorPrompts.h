// The questions an HTTPS exchange asks the operator: the login for a server or proxy, and whether
// to accept a server certificate that failed its checks. A plain interface without Qt, so that
// the exchange can be driven by a script in a test and by a window in the plug-in.
#pragma once

#include <string>

namespace quendel {

/// Whose credentials a credentials dialog asks for.
enum class TCredentialKind
{
    Server, ///< HTTP authentication at the MSS server (401)
    Proxy   ///< proxy authentication (407)
};

class IOperatorPrompts
{
public:
    virtual ~IOperatorPrompts() = default;

    /// Asks for a user name and password; `target` names the server or proxy. `user` and
    /// `password` hold the values to pre-fill and receive the answer. Returns false when the
    /// operator cancelled.
    virtual bool AskCredentials(TCredentialKind kind, const std::string& target, std::string& user,
                                std::string& password) = 0;

    /// Warns about a server certificate that failed the checks and asks whether to go on.
    /// Returns IDOK to accept the certificate for this exchange, IDCANCEL to refuse it.
    virtual int AskCertificateWarning(const std::string& text) = 0;
};

} // namespace quendel
