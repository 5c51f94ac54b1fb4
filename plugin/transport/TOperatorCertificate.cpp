#include "plugin/transport/TOperatorCertificate.h"

#include "quendel/ra_plugin.h"

#include <openssl/crypto.h>

namespace quendel {

TOperatorCertificate::TOperatorCertificate(std::string certificatePem, std::string privateKeyPem)
    : m_certificatePem(std::move(certificatePem)), m_privateKeyPem(std::move(privateKeyPem))
{
}

TOperatorCertificate::~TOperatorCertificate()
{
    if (!m_privateKeyPem.empty())
        OPENSSL_cleanse(m_privateKeyPem.data(), m_privateKeyPem.size());
}

std::unique_ptr<TOperatorCertificate>
TOperatorCertificate::Duplicate(const OperatorCertificate* source)
{
    if (!source || !source->certificatePem || !*source->certificatePem)
        return nullptr;
    return std::make_unique<TOperatorCertificate>(
        source->certificatePem, source->privateKeyPem ? source->privateKeyPem : "");
}

} // namespace quendel
