// Owning pointers for the OpenSSL objects that the plug-in and the simulator handle, so that
// nothing is freed by hand after a call that can fail.
#pragma once

#include "platform/CHandle.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

/// Frees a stack of extensions together with the extensions it holds (a macro in OpenSSL).
inline void FreeX509ExtensionStack(STACK_OF(X509_EXTENSION) * extensions)
{
    sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
}

using BioPtr = TCHandle<BIO, BIO_free>;
using X509Ptr = TCHandle<X509, X509_free>;
using X509ReqPtr = TCHandle<X509_REQ, X509_REQ_free>;
using X509ExtPtr = TCHandle<X509_EXTENSION, X509_EXTENSION_free>;
using X509ExtStackPtr = TCHandle<STACK_OF(X509_EXTENSION), FreeX509ExtensionStack>;
using EvpPkeyPtr = TCHandle<EVP_PKEY, EVP_PKEY_free>;
using SslCtxPtr = TCHandle<SSL_CTX, SSL_CTX_free>;
using SslPtr = TCHandle<SSL, SSL_free>;
