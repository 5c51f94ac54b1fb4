#include "plugin/transport/TInetTransferTls.h"

#include <algorithm>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "platform/OpenSslHandles.h"
#include "plugin/transport/AcceptedCertificates.h"
#include "plugin/transport/CertificateWarning.h"
#include "plugin/transport/ConnectionErrors.h"
#include "plugin/transport/TInetTransfer.h"
#include "plugin/transport/TOperatorCertificate.h"
#include "plugin/transport/TTrustStores.h"

namespace quendel {

namespace {

int SslContextIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

} // namespace

CURLcode TInetTransferTls::OnSslContext(CURL* curl, void* sslContext, void* user)
{
    auto* t = static_cast<TInetTransfer*>(user);
    return t->Guarded(CURLE_SSL_CONNECT_ERROR,
                      [&] { return PrepareContext(*t, curl, static_cast<SSL_CTX*>(sslContext)); });
}

CURLcode TInetTransferTls::PrepareContext(TInetTransfer& transfer, CURL* curl, SSL_CTX* ctx)
{
    TInetTransfer* t = &transfer;
    // The context lives as long as its connection, which a session may keep for later
    // exchanges: the callbacks find the transfer in use through the owner slot.
    SSL_CTX_set_ex_data(ctx, SslContextIndex(), t->m_tlsOwner);
    SSL_CTX_set_client_cert_cb(ctx, OnClientCertificate);
    if (t->observer != nullptr)
        SSL_CTX_set_info_callback(ctx, OnSslInfo);
    if (t->m_relaxed)
        return CURLE_OK;
    // The system's trust store plus the configured CA file: one store per file for the process,
    // in place of the one libcurl made for this connection (its hashed system folder and its
    // verification flags are carried over).
    if (!t->caFile.empty()) {
        char* systemFolder = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CAPATH, &systemFolder);
        std::string error;
        X509StorePtr store = TTrustStores::Process().Get(
            t->caFile, systemFolder != nullptr ? systemFolder : "",
            X509_STORE_get0_param(SSL_CTX_get_cert_store(ctx)), error);
        if (!store) {
            // Connect looked at the file already; what is wrong with it now fails the exchange.
            const std::string detail = "CAFILE '" + t->caFile + "' " + error;
            t->CallbackFailed(ERROR_INVALID_DATA, detail.c_str());
            return CURLE_SSL_CACERT_BADFILE;
        }
        SSL_CTX_set1_cert_store(ctx, store.get());
    }
    // The name is checked by OpenSSL so that a mismatch reaches OnVerify like the other
    // certificate errors (and can be shown and accepted).
    std::string host = t->m_host;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) {
        ERR_clear_error();
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
    }
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, OnVerify);
    return CURLE_OK;
}

TInetTransfer* TInetTransferTls::TransferOf(SSL* ssl)
{
    if (ssl == nullptr)
        return nullptr;
    const auto* owner =
        static_cast<const TTlsOwner*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), SslContextIndex()));
    return owner != nullptr ? owner->transfer : nullptr;
}

int TInetTransferTls::OnVerify(int preverifyOk, X509_STORE_CTX* store)
{
    SSL* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    TInetTransfer* t = TransferOf(ssl);
    if (t == nullptr)
        return preverifyOk;
    return t->Guarded(0, [&] { return Verify(*t, preverifyOk, store); });
}

int TInetTransferTls::Verify(TInetTransfer& transfer, int preverifyOk, X509_STORE_CTX* store)
{
    TInetTransfer* t = &transfer;
    TServerCertificateInfo& info = t->m_serverCertificate;
    const X509* leaf = X509_STORE_CTX_get0_cert(store);
    if (info.sha256.empty())
        DescribeCertificate(leaf, info);
    if (preverifyOk) {
        // The leaf's final call: fail here already when a check was not accepted.
        return X509_STORE_CTX_get_error_depth(store) == 0 && !info.errors.empty() ? 0 : 1;
    }
    const int error = X509_STORE_CTX_get_error(store);
    const bool accepted = IsAcceptableCertificateError(WinInetErrorFromVerify(error)) &&
                          (t->m_acceptedCertificates.count(info.sha256) != 0 ||
                           IsCertificateAcceptedInRun(info.sha256));
    if (accepted) {
        t->m_usedCertificateException = true;
        if (info.errors.empty())
            X509_STORE_CTX_set_error(store, X509_V_OK);
    } else if (std::find(info.errors.begin(), info.errors.end(), error) == info.errors.end()) {
        info.errors.push_back(error);
    }
    // Go on so that all failed checks are known; the error stays set and fails the handshake.
    return 1;
}

void TInetTransferTls::OnSslInfo(const SSL* ssl, int where, int ret)
{
    (void)ret;
    TInetTransfer* t = TransferOf(const_cast<SSL*>(ssl));
    if (t == nullptr || (where & SSL_CB_HANDSHAKE_DONE) == 0)
        return;
    t->m_facts.tlsVersion = SSL_get_version(ssl);
    t->m_facts.tlsCipher = SSL_get_cipher_name(ssl);
    X509Ptr peer(SSL_get1_peer_certificate(ssl));
    DescribeCertificate(peer.get(), t->m_facts.peerCertificate);
}

int TInetTransferTls::OnClientCertificate(SSL* ssl, X509** x509, EVP_PKEY** pkey)
{
    TInetTransfer* t = TransferOf(ssl);
    if (t == nullptr)
        return 0;
    return t->Guarded(0, [&] { return OfferCertificate(*t, x509, pkey); });
}

int TInetTransferTls::OfferCertificate(TInetTransfer& transfer, X509** x509, EVP_PKEY** pkey)
{
    TInetTransfer* t = &transfer;
    t->m_clientCertAsked = true;
    const TOperatorCertificate* operatorCert = t->m_clientCertificate;
    if (operatorCert == nullptr || operatorCert->CertificatePem().empty() ||
        operatorCert->PrivateKeyPem().empty())
        return 0;
    X509Ptr cert = operatorCert->Certificate();
    EvpPkeyPtr key = operatorCert->PrivateKey();
    if (!cert || !key || X509_check_private_key(cert.get(), key.get()) != 1) {
        ERR_clear_error();
        t->m_clientCertUnusable = true; // logged after the send
        return 0;
    }
    t->m_clientCertOffered = true;
    *x509 = cert.release(); // OpenSSL takes both
    *pkey = key.release();
    return 1;
}

} // namespace quendel
