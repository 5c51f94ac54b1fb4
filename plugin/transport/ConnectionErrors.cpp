/*
 * Translates failures into what the plug-in reports, and masks URL user information.
 * MapTransferCode turns a transfer code into a plug-in code and says whether the platform's last
 * error goes with it. ConnectionErrorText then fills that code's message with the target's values,
 * and TransferCauseText supplies the detail for codes that take no last error.
 * WinInetErrorFromVerify turns an OpenSSL verification error into a WinINet number that
 * WinInetErrorFromCurl can report and IsAcceptableCertificateError can judge.
 */
#include "plugin/transport/ConnectionErrors.h"

#include <openssl/x509_vfy.h>

#include "platform/LastError.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/Log.h"
#include "plugin/common/ResultCodes.h"

namespace quendel {

std::string MaskUrlPassword(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t at = url.rfind('@');
    // Without an '@' after the scheme, or with one at the very start, the URL comes back
    // unchanged. "user@host" without a scheme still becomes "****@host".
    if (at == std::string_view::npos || at <= start)
        return std::string(url);
    std::string masked(url.substr(0, start));
    masked += "****";
    masked += url.substr(at);
    return masked;
}

TTransferCodeMapping MapTransferCode(int transferCode)
{
    // Several transfer codes share a plug-in code. -8 and -15 both give 135 without the last
    // error, and for -15 TransferCauseText supplies the detail instead.
    switch (transferCode) {
    case 0:
        return {0, false};
    case -1:
    case -4:
        return {131, true};
    case -14:
        return {132, true};
    case -13:
        return {133, true};
    case -5:
        return {134, true};
    case -6:
        return {135, true};
    case -8:
    case -15:
        return {135, false};
    case -7:
        return {136, true};
    case -9:
        return {137, false};
    case -12:
        return {138, true};
    case -11:
        return {139, true};
    case -10:
        return {139, false};
    case -3:
        return {140, false};
    case -16:
        return {RC_CANCELLED, false};
    // The default yields 133, the same code as -13, but without the platform error text.
    default: // -2 and anything unknown
        return {133, false};
    }
}

std::string ConnectionErrorText(int pluginCode, const TConnectionTarget& target)
{
    const int port = target.port;
    // Each case passes the fill-in values that its message text expects, in that order. For
    // example, 133 takes the host and the port, and 134 takes the path before the host.
    switch (pluginCode) {
    case 133:
        return ErrorMessageText(pluginCode, true, target.host, port);
    case 134:
        return ErrorMessageText(pluginCode, true, target.path, target.host);
    case 135:
    case 136:
        return ErrorMessageText(pluginCode, true, target.host);
    case 139:
        return ErrorMessageText(pluginCode, true, target.url);
    case 140:
        // The HTTP status is cast to int so that it fits the message's integer argument alongside
        // the port.
        return ErrorMessageText(pluginCode, true, target.host, port,
                                static_cast<int>(target.httpStatus));
    default:
        return ErrorMessageText(pluginCode, true);
    }
}

std::string TransferCauseText(int transferCode)
{
    // -15: the operator refused the server certificate in the certificate warning.
    if (transferCode == -15)
        return LoadPluginString(IDS_CAUSE_CERTIFICATE_REFUSED);
    // An empty text tells the caller there is nothing to append after the message.
    return std::string();
}

uint32_t WinInetErrorFromVerify(int verifyError)
{
    switch (verifyError) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_CHAIN_TOO_LONG:
        return ERROR_INTERNET_INVALID_CA;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    case X509_V_ERR_UNABLE_TO_GET_CRL:
    case X509_V_ERR_CRL_NOT_YET_VALID:
    case X509_V_ERR_CRL_HAS_EXPIRED:
    case X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER:
        return ERROR_INTERNET_SEC_CERT_REV_FAILED;
    case X509_V_ERR_CERT_REVOKED:
        return ERROR_INTERNET_SEC_CERT_REVOKED;
    default:
        return ERROR_INTERNET_SEC_INVALID_CERT;
    }
}

// Revoked certificates (12170) and any other defect (12169) are left out, so the operator can
// never accept them.
bool IsAcceptableCertificateError(uint32_t winInetError)
{
    return winInetError == ERROR_INTERNET_INVALID_CA ||
           winInetError == ERROR_INTERNET_SEC_CERT_DATE_INVALID ||
           winInetError == ERROR_INTERNET_SEC_CERT_CN_INVALID ||
           winInetError == ERROR_INTERNET_SEC_CERT_REV_FAILED;
}

uint32_t WinInetErrorFromCurl(CURLcode code, bool clientCertificateAsked, uint32_t certificateError,
                              bool timedOut)
{
    if (code == CURLE_OK)
        return ERROR_SUCCESS;
    // The idle time-out is checked before the libcurl code, so it wins over whatever code the
    // transfer ended with.
    if (timedOut)
        return ERROR_INTERNET_TIMEOUT;
    // A failed server certificate check outranks the client certificate case. For example,
    // CURLE_SSL_CONNECT_ERROR with certificateError 12045 returns 12045 even when the server asked
    // for a client certificate.
    if (certificateError != 0 &&
        (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CONNECT_ERROR))
        return certificateError;
    // A server that asked for a certificate and then broke off the handshake (TLS 1.3 tells the
    // client only on its first read) wants one the client did not give or it did not like.
    if (clientCertificateAsked && (code == CURLE_SSL_CONNECT_ERROR || code == CURLE_RECV_ERROR ||
                                   code == CURLE_SEND_ERROR || code == CURLE_GOT_NOTHING))
        return ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED;
    // This point is reached only for codes the checks above did not claim.
    // CURLE_SSL_CONNECT_ERROR, with no certificate error and no client certificate asked, lands
    // here as a security channel error.
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_PARTIAL_FILE:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_OUT_OF_MEMORY:
        return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_PEER_FAILED_VERIFICATION:
        return ERROR_INTERNET_SEC_INVALID_CERT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_ABORTED_BY_CALLBACK:
        return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_TOO_MANY_REDIRECTS:
        return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_BAD_CONTENT_ENCODING:
        return ERROR_INTERNET_DECODING_FAILED;
    case CURLE_WRITE_ERROR:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

} // namespace quendel
