/*
 * Holds the operator's certificate and key as PEM text and parses fresh OpenSSL objects from it on
 * each call, wiping the key text on destruction.
 */
#include "plugin/transport/TOperatorCertificate.h"

#include "quendel/ra_plugin.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

namespace quendel {

namespace {

// Returning -1 makes reading an encrypted key fail instead of asking for a passphrase.
int NoPassphrase(char*, int, int, void*)
{
    return -1;
}

} // namespace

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
    // A missing key becomes an empty text, which PrivateKey turns into null.
    return std::make_unique<TOperatorCertificate>(
        source->certificatePem, source->privateKeyPem ? source->privateKeyPem : "");
}

X509Ptr TOperatorCertificate::Certificate() const
{
    BioPtr bio(BIO_new_mem_buf(m_certificatePem.data(), static_cast<int>(m_certificatePem.size())));
    X509Ptr certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // A failed parse leaves entries in this thread's OpenSSL error queue; clearing them keeps them
    // out of later, unrelated OpenSSL calls.
    ERR_clear_error();
    return certificate;
}

EvpPkeyPtr TOperatorCertificate::PrivateKey() const
{
    BioPtr bio(BIO_new_mem_buf(m_privateKeyPem.data(), static_cast<int>(m_privateKeyPem.size())));
    // No passphrase callback: an encrypted key cannot be used and must not prompt on a terminal.
    EvpPkeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr)
                       : nullptr);
    ERR_clear_error();
    return key;
}

} // namespace quendel
