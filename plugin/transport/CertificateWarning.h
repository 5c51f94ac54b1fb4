// The text of the certificate warning: what failed in the server certificate and what the
// certificate says, so the operator can compare it (the fingerprint above all) before accepting.
#pragma once

#include <string>

#include <openssl/x509.h>

namespace quendel {

struct TServerCertificateInfo;

/// Fills subject, issuer, validity and SHA-256 fingerprint of `info` from `certificate`.
void DescribeCertificate(const X509* certificate, TServerCertificateInfo& info);

/// The warning in the plug-in language: the failed checks for `host`, the certificate's
/// subject, issuer, validity and fingerprint, and the question whether to accept it for this
/// exchange.
std::string CertificateWarningText(const TServerCertificateInfo& info, const std::string& host);

} // namespace quendel
