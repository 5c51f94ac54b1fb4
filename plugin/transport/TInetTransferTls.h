// The TLS side of TInetTransfer: libcurl's hook into each new TLS context, OpenSSL's checks of
// the server certificate (every failed check collected, those the operator accepted passed), and
// the offer of the operator's certificate when the server asks for one.
#pragma once

#include <curl/curl.h>
#include <openssl/ssl.h>

namespace quendel {

class TInetTransfer;

class TInetTransferTls
{
public:
    /// CURLOPT_SSL_CTX_FUNCTION with the TInetTransfer as `user`: attaches the trust store of the
    /// configured CA file, sets the name to check and installs the callbacks below on the new
    /// context. Like them, it lets no exception through (TInetTransfer::Guarded).
    static CURLcode OnSslContext(CURL* curl, void* sslContext, void* user);

private:
    static CURLcode PrepareContext(TInetTransfer& transfer, CURL* curl, SSL_CTX* ctx);
    static TInetTransfer* TransferOf(SSL* ssl);
    /// Collects every failed check of the server certificate. Checks the operator accepted for
    /// this certificate pass; any other makes the handshake fail.
    static int OnVerify(int preverifyOk, X509_STORE_CTX* store);
    static int Verify(TInetTransfer& transfer, int preverifyOk, X509_STORE_CTX* store);
    /// Notes the protocol, cipher and server certificate of a completed handshake for the
    /// transfer's observer.
    static void OnSslInfo(const SSL* ssl, int where, int ret);
    /// Offers the operator's certificate, and only when the server asks for one.
    static int OnClientCertificate(SSL* ssl, X509** x509, EVP_PKEY** pkey);
    static int OfferCertificate(TInetTransfer& transfer, X509** x509, EVP_PKEY** pkey);
};

} // namespace quendel
