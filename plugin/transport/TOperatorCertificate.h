// The plug-in's own copy of the operator's certificate and private key.
#pragma once

#include <memory>
#include <string>

#include "platform/OpenSslHandles.h"

struct OperatorCertificate;

namespace quendel {

/// PEM texts copied from the host's OperatorCertificate record; the key text is wiped from
/// memory when the copy is destroyed.
class TOperatorCertificate
{
public:
    TOperatorCertificate(std::string certificatePem, std::string privateKeyPem);
    ~TOperatorCertificate();

    TOperatorCertificate(const TOperatorCertificate&) = delete;
    TOperatorCertificate& operator=(const TOperatorCertificate&) = delete;

    /// A copy of the host's record; null when `source` is null or holds no certificate.
    static std::unique_ptr<TOperatorCertificate> Duplicate(const OperatorCertificate* source);

    const std::string& CertificatePem() const { return m_certificatePem; }
    /// Empty when the host gave no key.
    const std::string& PrivateKeyPem() const { return m_privateKeyPem; }

    /// The certificate and the key read from their PEM texts; null when a text is empty or holds
    /// no PEM certificate or key (an encrypted key included).
    X509Ptr Certificate() const;
    EvpPkeyPtr PrivateKey() const;

private:
    std::string m_certificatePem;
    std::string m_privateKeyPem;
};

} // namespace quendel
