/*
 * Makes the simulator's keys and X.509 material with OpenSSL: P-256 or RSA keys, self-signed or
 * issuer-signed certificates with CA or leaf extensions, PKCS#10 requests with optional deliberate
 * flaws, and the PEM text and private files for them. IssueCertificate signs with the issuer's key
 * when given a KeyedCertificate, and with the new key when the issuer is null. CertificatePem and
 * PrivateKeyPem turn the results into text, and WritePrivateFile stores that text with owner-only
 * permissions. Failures return an empty result and set an error string built from OpenSSL's error
 * queue, which is cleared each time.
 */
#include "tools/mss-simulator/SimCertificates.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace msssim {

namespace {


// Reports only the oldest queued OpenSSL error and then clears the queue, so a later message
// cannot pick up a stale cause.
std::string OpenSslError(const char* what)
{
    std::string text = what;
    unsigned long code = ERR_get_error();
    if (code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    ERR_clear_error();
    return text;
}

// Copies the whole content of a memory BIO; an empty BIO gives "".
std::string BioText(BIO* bio)
{
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

// Putting both issuer and subject in the context lets values such as "hash" and "keyid:always"
// find the keys they are derived from.
bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

bool SetRandomSerial(X509* cert)
{
    // Sixteen random bytes give a 128-bit serial. With the top bit cleared, its DER encoding needs
    // no leading zero byte.
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return false;
    bytes[0] &= 0x7f; // positive
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    if (bn == nullptr)
        return false;
    bool ok = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
    BN_free(bn);
    return ok;
}

} // namespace

// Every key here that is not RSA is an EC key on the P-256 curve.
EvpPkeyPtr MakeKey()
{
    return EvpPkeyPtr(EVP_EC_gen("P-256"));
}

KeyedCertificate IssueCertificate(const CertificateSpec& spec, const KeyedCertificate* issuer,
                                  std::string& error)
{
    KeyedCertificate result;
    // A positive rsaBits, such as 2048, chooses RSA of that size; zero or less chooses P-256.
    EvpPkeyPtr key(spec.rsaBits > 0 ? EVP_RSA_gen(static_cast<unsigned>(spec.rsaBits))
                                    : MakeKey().release());
    X509Ptr cert(X509_new());
    if (!key || !cert) {
        error = OpenSslError("cannot create key");
        return result;
    }
    // With no issuer, the certificate is self-signed: its own subject becomes its issuer name and
    // its own key signs it.
    X509* signer = issuer != nullptr ? issuer->certificate.get() : cert.get();
    EVP_PKEY* signKey = issuer != nullptr ? issuer->key.get() : key.get();

    // Version value 2 means X.509 v3, which extensions need. The validity dates are offsets in
    // seconds from now, so a negative offset puts a date in the past.
    bool ok = X509_set_version(cert.get(), 2) == 1 && SetRandomSerial(cert.get()) &&
              X509_gmtime_adj(X509_getm_notBefore(cert.get()), spec.notBefore.count()) &&
              X509_gmtime_adj(X509_getm_notAfter(cert.get()), spec.notAfter.count()) &&
              X509_set_pubkey(cert.get(), key.get()) == 1;
    X509_NAME* name = X509_get_subject_name(cert.get());
    ok = ok && X509_NAME_add_entry_by_txt(
                   name, "CN", MBSTRING_UTF8,
                   reinterpret_cast<const unsigned char*>(spec.commonName.c_str()), -1, -1, 0) == 1;
    // The issuer name is set after the CN, so a self-signed certificate copies its own finished
    // subject.
    ok = ok && X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1;

    if (ok) {
        // A CA gets only the CA constraint and certificate-signing usage. A leaf gets CA:FALSE and
        // builds its extended key usage from the flags: both flags give "serverAuth,clientAuth",
        // and neither flag leaves the extension out.
        if (spec.isCa) {
            ok = AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
                 AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        } else {
            ok = AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
                 AddExtension(cert.get(), signer, NID_key_usage,
                              "critical,digitalSignature,keyEncipherment");
            std::string eku;
            if (spec.serverAuth)
                eku = "serverAuth";
            if (spec.clientAuth)
                eku += eku.empty() ? "clientAuth" : ",clientAuth";
            if (ok && !eku.empty())
                ok = AddExtension(cert.get(), signer, NID_ext_key_usage, eku);
        }
        ok = ok && AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
        // "keyid:always" makes this step fail, rather than drop the extension, when the issuer's
        // key identifier cannot be found.
        if (ok && issuer != nullptr)
            ok = AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
        std::string san;
        for (const std::string& dns : spec.dnsNames)
            san += (san.empty() ? "DNS:" : ",DNS:") + dns;
        for (const std::string& ip : spec.ipAddresses)
            san += (san.empty() ? "IP:" : ",IP:") + ip;
        if (ok && !san.empty())
            ok = AddExtension(cert.get(), signer, NID_subject_alt_name, san);
    }
    if (!ok) {
        error = OpenSslError("cannot build certificate");
        return result;
    }
    // Signing comes last, because any change to a field or extension after it would invalidate the
    // signature.
    if (X509_sign(cert.get(), signKey, EVP_sha256()) <= 0) {
        error = OpenSslError("cannot sign certificate");
        return result;
    }
    // The certificate and key are moved into the result only on success, so on any failure both
    // stay null.
    result.certificate = std::move(cert);
    result.key = std::move(key);
    return result;
}

// Returns "" on failure; callers can only detect the error by the empty text.
std::string CertificatePem(const X509* cert)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), const_cast<X509*>(cert)) != 1)
        return {};
    return BioText(bio.get());
}

// Writes the key without a cipher or password, in PKCS#8 "PRIVATE KEY" form.
std::string PrivateKeyPem(EVP_PKEY* key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    return BioText(bio.get());
}

bool WritePrivateFile(const std::string& path, const std::string& text)
{
    // Mode 0600 applies only when the file is created. An existing file keeps its mode but is
    // truncated.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    // The loop carries on after short writes. A write that returns zero or less stops it, and the
    // partly written file is left in place.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0;
}

// Reads only the first certificate and the first key in their files and does not check that they
// belong together. Returning {} drops a certificate that was already loaded.
KeyedCertificate LoadKeyedCertificate(const std::string& certFile, const std::string& keyFile,
                                      std::string& error)
{
    KeyedCertificate result;
    BioPtr certBio(BIO_new_file(certFile.c_str(), "r"));
    if (certBio)
        result.certificate.reset(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    if (!result.certificate) {
        error = OpenSslError(("cannot read certificate " + certFile).c_str());
        return {};
    }
    BioPtr keyBio(BIO_new_file(keyFile.c_str(), "r"));
    if (keyBio)
        result.key.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    if (!result.key) {
        error = OpenSslError(("cannot read key " + keyFile).c_str());
        return {};
    }
    return result;
}

// Builds a certificate request for the given subject and optional e-mail address, as PEM or as a
// bare base64 body. The flaw chooses a deliberately bad request: NotARequest returns fixed text,
// ShortKey uses 1024-bit RSA, and BrokenSignature is handled below.
std::string MakePkcs10(const std::vector<SubjectEntry>& subject, const std::string& email, bool pem,
                       std::string& error, Pkcs10Flaw flaw)
{
    if (flaw == Pkcs10Flaw::NotARequest) {
        // Decodes as base64, but to plain text.
        return pem ? "-----BEGIN CERTIFICATE REQUEST-----\nbm90IGEgY2VydGlmaWNhdGUgcmVxdWVzdA==\n"
                     "-----END CERTIFICATE REQUEST-----\n"
                   : "bm90IGEgY2VydGlmaWNhdGUgcmVxdWVzdA==";
    }
    EvpPkeyPtr key(flaw == Pkcs10Flaw::ShortKey ? EVP_RSA_gen(1024) : MakeKey().release());
    X509ReqPtr req(X509_REQ_new());
    // Version value 0 is the only PKCS#10 version.
    if (!key || !req || X509_REQ_set_version(req.get(), 0) != 1 ||
        X509_REQ_set_pubkey(req.get(), key.get()) != 1) {
        error = OpenSslError("cannot create request");
        return {};
    }
    X509_NAME* name = X509_REQ_get_subject_name(req.get());
    for (const SubjectEntry& entry : subject) {
        if (entry.second.empty())
            continue;
        // A value the attribute cannot hold (a country that is not two letters, say) is left
        // out, as a server would drop it, rather than stalling the request.
        if (X509_NAME_add_entry_by_txt(name, entry.first.c_str(), MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(entry.second.c_str()),
                                       -1, -1, 0) != 1)
            ERR_clear_error();
    }
    // When every entry was empty or refused, a fixed CN is added so the subject is never empty.
    if (X509_NAME_entry_count(name) == 0 &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>("Kavisto"), -1, -1,
                                   0) != 1) {
        error = OpenSslError("cannot build subject");
        return {};
    }
    // The e-mail address is requested as a subjectAltName extension. A null context is enough
    // here, since an e-mail name needs no issuer.
    if (!email.empty()) {
        X509ExtStackPtr exts(sk_X509_EXTENSION_new_null());
        std::string value = "email:" + email;
        X509_EXTENSION* ext =
            X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, value.c_str());
        if (!exts || ext == nullptr || sk_X509_EXTENSION_push(exts.get(), ext) == 0) {
            X509_EXTENSION_free(ext);
            error = OpenSslError("cannot add e-mail address");
            return {};
        }
        if (X509_REQ_add_extensions(req.get(), exts.get()) != 1) {
            error = OpenSslError("cannot add extensions");
            return {};
        }
    }
    // A broken signature: made with another key than the one the request carries.
    EvpPkeyPtr signingKey(flaw == Pkcs10Flaw::BrokenSignature ? MakeKey().release() : nullptr);
    if (X509_REQ_sign(req.get(), signingKey ? signingKey.get() : key.get(), EVP_sha256()) <= 0) {
        error = OpenSslError("cannot sign request");
        return {};
    }
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509_REQ(bio.get(), req.get()) != 1) {
        error = OpenSslError("cannot write request");
        return {};
    }
    std::string text = BioText(bio.get());
    // Without PEM, each line starting with "-----" is dropped and the rest are joined with no
    // newlines. For example, "-----BEGIN …\nMIIB\nAbc=\n-----END …\n" becomes "MIIBAbc=".
    if (!pem) {
        std::string body;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(pos, end - pos);
            if (line.rfind("-----", 0) != 0)
                body += line;
            pos = end + 1;
        }
        text = body;
    }
    return text;
}

// Uses RFC 2253 form but without ESC_MSB, so UTF-8 characters print as they are instead of as \XX
// escapes. A null name or a failure gives "".
std::string NameText(const X509_NAME* name)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || name == nullptr ||
        X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    return BioText(bio.get());
}

} // namespace msssim
