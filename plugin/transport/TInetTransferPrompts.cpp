// The operator's part of an HTTPS exchange, asked through the transfer's prompts: the certificate
// warning for a server certificate that failed its checks, and the credentials questions for the
// server (401) and the proxy (407). The libcurl session itself is in TInetTransfer.cpp.
#include "plugin/transport/TInetTransfer.h"

#include "platform/LastError.h"
#include "plugin/common/Log.h"
#include "plugin/common/MessageBoxes.h" // IDOK
#include "plugin/transport/AcceptedCertificates.h"
#include "plugin/transport/CertificateWarning.h"

namespace quendel {

int TInetTransfer::AskCertificate()
{
    const std::string text = CertificateWarningText(m_serverCertificate, m_host);
    if (m_prompts.AskCertificateWarning(text) == IDOK && !m_serverCertificate.sha256.empty()) {
        LogText("TInetTransfer: server certificate %s accepted by the operator",
                m_serverCertificate.sha256.c_str());
        m_acceptedCertificates.insert(m_serverCertificate.sha256);
        RememberAcceptedCertificate(m_serverCertificate.sha256);
        return 0;
    }
    return INET_ERR_CANCELLED;
}

int TInetTransfer::HandleSendError(uint32_t error)
{
    switch (error) {
    case ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED:
        // The certificate is offered in the handshake whenever the server asks; a retry gives a
        // server that refused it another chance, as the platform's client did.
        return m_clientCertificate != nullptr ? 0 : INET_ERR_CLIENT_CERT;
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
        if (strictSecurity == 0) {
            m_relaxed = true;
            curl_easy_setopt(m_curl.get(), CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(m_curl.get(), CURLOPT_SSL_VERIFYHOST, 0L);
            return 0;
        }
        return AskCertificate();
    case ERROR_INTERNET_INCORRECT_PASSWORD:
        if (!AskServerCredentials())
            return INET_ERR_CANCELLED;
        ApplyServerCredentials();
        return 0;
    default:
        return INET_ERR_SEND;
    }
}

bool TInetTransfer::AskServerCredentials()
{
    std::string user = serverUser;
    std::string password;
    if (!m_prompts.AskCredentials(TCredentialKind::Server, m_host + ":" + std::to_string(m_port),
                                  user, password))
        return false;
    serverUser = user;
    serverPassword = password;
    return true;
}

bool TInetTransfer::HandleServerAuth()
{
    if (!m_serverAuthEntered) {
        if (!AskServerCredentials())
            return false;
        if (!serverUser.empty())
            m_serverAuthEntered = true;
    }
    ApplyServerCredentials();
    return true;
}

bool TInetTransfer::HandleProxyAuth()
{
    if (!m_proxyAuthEntered) {
        std::string user = proxyUser;
        std::string password;
        const std::string target = accessType == INET_ACCESS_PROXY ? ProxyForScheme() : "proxy";
        if (!m_prompts.AskCredentials(TCredentialKind::Proxy, target, user, password))
            return false;
        proxyUser = user;
        proxyPassword = password;
        if (!proxyUser.empty())
            m_proxyAuthEntered = true;
    }
    ApplyProxyCredentials();
    return true;
}

} // namespace quendel
