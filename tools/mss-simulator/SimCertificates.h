// Certificates and keys of the MSS simulator: its own CA, the server certificate, client
// certificates for tests, and the PKCS#10 requests that stand in for the mobile device's.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/OpenSslHandles.h"
#include "tools/mss-simulator/SimProtocol.h"

namespace msssim {

using ::EvpPkeyPtr;
using ::X509Ptr;

/// A certificate with its private key.
struct KeyedCertificate
{
    X509Ptr certificate;
    EvpPkeyPtr key;
};

/// Names and validity of a certificate to issue.
struct CertificateSpec
{
    std::string commonName;
    std::vector<std::string> dnsNames;
    std::vector<std::string> ipAddresses;
    bool isCa = false;
    bool serverAuth = false;
    bool clientAuth = false;
    /// Validity relative to now; a negative end makes an expired certificate.
    std::chrono::seconds notBefore{-3600};
    std::chrono::seconds notAfter{24 * 3600};
    /// An RSA key of this many bits instead of the EC P-256 key (for the cipher suites that
    /// authenticate with RSA); 0 for EC.
    int rsaBits = 0;
};

/// A fresh EC P-256 key; null on failure.
EvpPkeyPtr MakeKey();

/// Issues a certificate for `spec` with a fresh key, signed by `issuer` (self-signed when null).
/// Returns an empty certificate and fills `error` on failure.
KeyedCertificate IssueCertificate(const CertificateSpec& spec, const KeyedCertificate* issuer,
                                  std::string& error);

/// PEM text of a certificate / a private key (PKCS#8, unencrypted); empty on failure.
std::string CertificatePem(const X509* cert);
std::string PrivateKeyPem(EVP_PKEY* key);

/// Writes text to a file readable by its owner only; false on failure.
bool WritePrivateFile(const std::string& path, const std::string& text);

/// Loads a PEM certificate and key from files; fills `error` on failure.
KeyedCertificate LoadKeyedCertificate(const std::string& certFile, const std::string& keyFile,
                                      std::string& error);

/// One attribute of a request subject: a short OpenSSL name ("CN", "C", "GN", ...) and its text.
using SubjectEntry = std::pair<std::string, std::string>;

/// A PKCS#10 request signed with a fresh key whose subject holds `subject` in order, and, when
/// `email` is not empty, a subject alternative name with that address. Attributes whose value
/// does not fit (a country that is not two letters) are left out. Returns the PEM text
/// (or bare base64 without the armour lines when `pem` is false); empty and `error` on failure.
/// With a `flaw` the request is made wrong on purpose, in the way its value names.
std::string MakePkcs10(const std::vector<SubjectEntry>& subject, const std::string& email, bool pem,
                       std::string& error, Pkcs10Flaw flaw = Pkcs10Flaw::None);

/// Text of an X509 name in the one-line RFC 2253 form.
std::string NameText(const X509_NAME* name);

} // namespace msssim
