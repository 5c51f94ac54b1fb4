/*
 * Keeps one libcurl share of connections, TLS sessions and DNS results across the exchanges of a
 * run. Attach compares a SHA-256 digest of the settings and the operator certificate with the last
 * one, resets on a difference and creates the share when none exists, routing libcurl's locking to
 * one recursive mutex. Reset drops the share and clears the TLS owner slot.
 */
#include "plugin/transport/TExchangeSession.h"

#include <openssl/evp.h>

#include "plugin/transport/TInetSettings.h"
#include "plugin/transport/TOperatorCertificate.h"

namespace quendel {

namespace {

/// A digest of everything that decides how an exchange connects, so that no secret is kept.
std::array<unsigned char, 32> SettingsHash(const TInetSettings& settings,
                                           const TOperatorCertificate* certificate)
{
    std::array<unsigned char, 32> hash{};
    const TCHandle<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return hash;
    auto add = [&](const std::string& text) {
        // Each field is prefixed by its length, so url "ab" with userAgent "c" and url "a" with
        // userAgent "bc" feed different bytes.
        const uint64_t size = text.size();
        EVP_DigestUpdate(context.get(), &size, sizeof size);
        EVP_DigestUpdate(context.get(), text.data(), text.size());
    };
    add(std::to_string(settings.timeout));
    add(settings.url);
    add(settings.userAgent);
    add(settings.proxy);
    add(settings.proxyUser);
    add(settings.proxyPassword);
    add(settings.serverUser);
    add(settings.serverPassword);
    add(std::to_string(settings.strictSecurity));
    add(std::to_string(settings.accessType));
    add(settings.caFile);
    // Without a certificate two empty fields are still added, keeping the layout the same.
    add(certificate != nullptr ? certificate->CertificatePem() : std::string());
    add(certificate != nullptr ? certificate->PrivateKeyPem() : std::string());
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), hash.data(), &length);
    return hash;
}

} // namespace

TExchangeSession::TExchangeSession() = default;

TExchangeSession::~TExchangeSession()
{
    Reset();
}

void TExchangeSession::Reset()
{
    // Destroying the share closes the kept connections, whose TLS contexts read m_tlsOwner.
    m_share.reset();
    m_hasSettings = false;
    m_tlsOwner.transfer = nullptr;
}

void TExchangeSession::Lock(CURL*, curl_lock_data, curl_lock_access, void* user)
{
    // Every kind of data and access takes the same mutex; being recursive, it lets the same thread
    // lock again without deadlocking.
    static_cast<TExchangeSession*>(user)->m_shareMutex.lock();
}

void TExchangeSession::Unlock(CURL*, curl_lock_data, void* user)
{
    static_cast<TExchangeSession*>(user)->m_shareMutex.unlock();
}

CURLSH* TExchangeSession::Attach(const TInetSettings& settings,
                                 const TOperatorCertificate* certificate)
{
    const std::array<unsigned char, 32> hash = SettingsHash(settings, certificate);
    // The first Attach has no earlier digest and never resets; a later one with a changed password
    // does.
    if (m_hasSettings && hash != m_settingsHash)
        Reset();
    m_settingsHash = hash;
    m_hasSettings = true;
    if (!m_share) {
        TCurlShare share(curl_share_init());
        if (!share)
            return nullptr;
        // One mutex for all kinds of data: the share is used by one exchange at a time, the lock
        // only keeps libcurl's own bookkeeping safe whichever thread the exchange runs on.
        bool ok = curl_share_setopt(share.get(), CURLSHOPT_LOCKFUNC, Lock) == CURLSHE_OK &&
                  curl_share_setopt(share.get(), CURLSHOPT_UNLOCKFUNC, Unlock) == CURLSHE_OK &&
                  curl_share_setopt(share.get(), CURLSHOPT_USERDATA, this) == CURLSHE_OK;
        for (curl_lock_data data :
             {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS}) {
            // Once one option fails, the rest are skipped and the share is not kept.
            ok = ok && curl_share_setopt(share.get(), CURLSHOPT_SHARE, data) == CURLSHE_OK;
        }
        if (!ok)
            return nullptr;
        m_share = std::move(share);
    }
    return m_share.get();
}

} // namespace quendel
