// Connection errors: libcurl's results as WinINet error numbers, and the transfer codes of
// TInetTransfer as the plug-in's result codes 131 to 140 with their message texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <curl/curl.h>

namespace quendel {

/// What HttpsConnect reports for a transfer code.
struct TTransferCodeMapping
{
    int pluginCode;      ///< 0, 131..140, or 102 for an exchange the operator stopped
    bool takesLastError; ///< the last platform error's text is appended to the message
};

/// The mapping of transfer codes to plug-in codes: 0 -> 0; -1, -4 -> 131; -14 -> 132; -13 and
/// any code not listed -> 133; -5 -> 134; -6, -8, -15 -> 135; -7 -> 136; -9 -> 137; -12 -> 138;
/// -10, -11 -> 139; -3 -> 140; -16 (stopped by the operator) -> 102, the cancel without a message.
/// The last error is taken for -1, -4, -5, -6, -7, -11, -12, -13, -14.
TTransferCodeMapping MapTransferCode(int transferCode);

/// The URL as it may be logged, shown or used in a file name: everything between "://" (or the
/// start, without one) and the LAST '@' is replaced by "****". A password may hold '/', '?', '#',
/// '@' or ':' when it was written into the URL unencoded, so no character is taken to end the
/// user information; masking part of a path by mistake is harmless, showing a secret is not.
/// Then the values of secret query parameters are masked (MaskQuerySecrets).
std::string MaskUrlPassword(std::string_view url);

/// `text` (a URL or its path) with the value of each query parameter whose name says it is a
/// secret (token, key, password, pass, secret, sig; in any letter case, also %-encoded) replaced
/// by "****". The query runs from the first '?' to '#' or the end; parameters are separated by
/// '&' or ';'. Everything else stays as it is.
std::string MaskQuerySecrets(std::string_view text);

/// Where a failed exchange went: the parts of the URL that Connect kept, and the last status.
struct TConnectionTarget
{
    std::string url; ///< the whole URL as configured, with any password masked
    std::string host;
    uint16_t port = 0;
    std::string path;
    unsigned httpStatus = 0;
};

/// The operator's text for plug-in code 131..140 in the plug-in language, filled with the
/// target's values, followed by the code line.
std::string ConnectionErrorText(int pluginCode, const TConnectionTarget& target);

/// The cause of a failed exchange for the transfer codes whose message lists possible causes
/// but not the one that happened (the operator refused the server's certificate), in the
/// plug-in language; empty for the other codes, whose messages say enough or which carry the
/// platform's description of the error.
std::string TransferCauseText(int transferCode);

/// The WinINet number for a failed libcurl exchange. `clientCertificateAsked` tells that the
/// server asked for a client certificate during the handshake; `certificateError` is the
/// WinINet number of a server certificate check that failed (0 for none); `timedOut` that the
/// transfer's own idle time-out ended it.
uint32_t WinInetErrorFromCurl(CURLcode code, bool clientCertificateAsked, uint32_t certificateError,
                              bool timedOut);

/// The WinINet number for an OpenSSL certificate verification error (X509_V_ERR_*):
/// 12045 unknown or untrusted issuer, 12037 outside the validity dates, 12038 name mismatch,
/// 12057 revocation status unavailable, 12170 revoked, 12169 any other defect.
uint32_t WinInetErrorFromVerify(int verifyError);

/// True for the certificate errors an operator may accept in the certificate warning
/// (12045, 12037, 12038, 12057); the others always fail.
bool IsAcceptableCertificateError(uint32_t winInetError);

} // namespace quendel
