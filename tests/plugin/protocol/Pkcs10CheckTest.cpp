// The check of the server's PKCS#10 request: what decodes, what verifies, which keys are strong
// enough, and what the runs log and show for a refused request.
#include "LogCapture.h"
#include "platform/OpenSslHandles.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/protocol/Pkcs10Check.h"

#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <map>
#include <utility>
#include <string>

using namespace quendel;

namespace {

enum class Key
{
    Rsa1024,
    Rsa2048,
    Rsa2048E1,
    Rsa2048E2,
    Rsa2048E3,
    Rsa2048E4,
    EcP224,
    EcP256,
    EcP256Explicit,
    EcP384,
    EcP521,
    EcBrainpool256,
    EcBrainpool384,
    EcBrainpool512,
    EcSecp256k1,
    Ed25519,
    Ed448,
    Dsa2048,
};

using CtxPtr = TCHandle<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using BnPtr = TCHandle<BIGNUM, BN_free>;
using BldPtr = TCHandle<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>;
using ParamsPtr = TCHandle<OSSL_PARAM, OSSL_PARAM_free>;

EvpPkeyPtr GenerateRsa(unsigned bits, unsigned long exponent)
{
    const CtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    BnPtr e(BN_new());
    EVP_PKEY* key = nullptr;
    if (!context || !e || BN_set_word(e.get(), exponent) != 1 ||
        EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), static_cast<int>(bits)) != 1 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), e.get()) != 1 ||
        EVP_PKEY_keygen(context.get(), &key) != 1)
        return nullptr;
    return EvpPkeyPtr(key);
}

// A public RSA key with the modulus of `model` and any exponent, also ones that no key generator
// makes (1, 2, 4): there is no private key to it, the request is signed with another one.
EvpPkeyPtr RsaWithExponent(EVP_PKEY* model, unsigned long exponent)
{
    BIGNUM* n = nullptr;
    if (EVP_PKEY_get_bn_param(model, OSSL_PKEY_PARAM_RSA_N, &n) != 1)
        return nullptr;
    const BnPtr modulus(n);
    const BnPtr e(BN_new());
    const BldPtr builder(OSSL_PARAM_BLD_new());
    if (!e || !builder || BN_set_word(e.get(), exponent) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, modulus.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
        return nullptr;
    const ParamsPtr params(OSSL_PARAM_BLD_to_param(builder.get()));
    const CtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return nullptr;
    return EvpPkeyPtr(key);
}

// A P-256 key whose public key carries the curve's parameters instead of its name.
EvpPkeyPtr EcExplicit()
{
    EvpPkeyPtr key(EVP_EC_gen("P-256"));
    if (!key || EVP_PKEY_set_utf8_string_param(key.get(), OSSL_PKEY_PARAM_EC_ENCODING,
                                               OSSL_PKEY_EC_ENCODING_EXPLICIT) != 1)
        return nullptr;
    return key;
}

EvpPkeyPtr GenerateDsa()
{
    const CtxPtr paramContext(EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr));
    EVP_PKEY* params = nullptr;
    if (!paramContext || EVP_PKEY_paramgen_init(paramContext.get()) != 1 ||
        EVP_PKEY_CTX_set_dsa_paramgen_bits(paramContext.get(), 2048) != 1 ||
        EVP_PKEY_paramgen(paramContext.get(), &params) != 1)
        return nullptr;
    const EvpPkeyPtr paramOwner(params);
    const CtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, params, nullptr));
    EVP_PKEY* key = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_keygen(context.get(), &key) != 1)
        return nullptr;
    return EvpPkeyPtr(key);
}

/// A request for CN=Marie Dvořáková with the key of `kind`, signed by `signer` (its own key
/// when null), as DER.
std::string RequestDer(EVP_PKEY* key, EVP_PKEY* signer = nullptr)
{
    X509ReqPtr request(X509_REQ_new());
    X509_REQ_set_version(request.get(), 0);
    X509_REQ_set_pubkey(request.get(), key);
    X509_NAME_add_entry_by_txt(X509_REQ_get_subject_name(request.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Marie Dvořáková"), -1, -1,
                               0);
    EVP_PKEY* signing = signer != nullptr ? signer : key;
    const int signingType = EVP_PKEY_get_base_id(signing);
    const EVP_MD* digest =
        signingType == EVP_PKEY_ED25519 || signingType == EVP_PKEY_ED448 ? nullptr : EVP_sha256();
    if (X509_REQ_sign(request.get(), signing, digest) <= 0)
        return std::string();
    unsigned char* der = nullptr;
    const int length = i2d_X509_REQ(request.get(), &der);
    std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

std::string Base64(const std::string& bytes, std::size_t lineLength, const char* lineEnd)
{
    BioPtr memory(BIO_new(BIO_s_mem()));
    BIO* b64 = BIO_new(BIO_f_base64());
    BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BIO* chain = BIO_push(b64, memory.release());
    BIO_write(chain, bytes.data(), static_cast<int>(bytes.size()));
    BIO_flush(chain);
    char* data = nullptr;
    const long length = BIO_get_mem_data(BIO_next(chain), &data);
    const std::string flat(data, static_cast<std::size_t>(length));
    BIO_free_all(chain);
    std::string text;
    for (std::size_t i = 0; i < flat.size(); i += lineLength)
        text += flat.substr(i, lineLength) + lineEnd;
    return text;
}

std::string Pem(const std::string& der, const char* label = "CERTIFICATE REQUEST")
{
    return std::string("-----BEGIN ") + label + "-----\n" + Base64(der, 64, "\n") + "-----END " +
           label + "-----\n";
}

std::string KeySha256(EVP_PKEY* key)
{
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(key, &der);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(der, static_cast<std::size_t>(length), digest);
    OPENSSL_free(der);
    std::string hex;
    for (unsigned char byte : digest) {
        static constexpr char HEX[] = "0123456789abcdef";
        hex += HEX[byte >> 4];
        hex += HEX[byte & 0x0F];
    }
    return hex;
}

// Keys are made once for the whole suite: RSA key generation is slow.
class Pkcs10CheckTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_keys[Key::Rsa1024] = EvpPkeyPtr(EVP_RSA_gen(1024));
        s_keys[Key::Rsa2048] = EvpPkeyPtr(EVP_RSA_gen(2048));
        s_keys[Key::Rsa2048E3] = GenerateRsa(2048, 3);
        for (const auto& [kind, e] :
             {std::pair{Key::Rsa2048E1, 1ul}, {Key::Rsa2048E2, 2ul}, {Key::Rsa2048E4, 4ul}})
            s_keys[kind] = RsaWithExponent(K(Key::Rsa2048), e);
        for (const auto& [kind, curve] :
             {std::pair{Key::EcP224, "P-224"}, {Key::EcP256, "P-256"}, {Key::EcP384, "P-384"},
              {Key::EcP521, "P-521"}, {Key::EcBrainpool256, "brainpoolP256r1"},
              {Key::EcBrainpool384, "brainpoolP384r1"}, {Key::EcBrainpool512, "brainpoolP512r1"},
              {Key::EcSecp256k1, "secp256k1"}})
            s_keys[kind] = EvpPkeyPtr(EVP_EC_gen(curve));
        s_keys[Key::EcP256Explicit] = EcExplicit();
        s_keys[Key::Ed25519] = EvpPkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
        s_keys[Key::Ed448] = EvpPkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED448"));
        s_keys[Key::Dsa2048] = GenerateDsa();
        for (const auto& [kind, key] : s_keys)
            ASSERT_TRUE(key) << static_cast<int>(kind);
    }
    static void TearDownTestSuite() { s_keys.clear(); }
    static EVP_PKEY* K(Key kind) { return s_keys.at(kind).get(); }
    static std::map<Key, EvpPkeyPtr> s_keys;
};
std::map<Key, EvpPkeyPtr> Pkcs10CheckTest::s_keys;

// The key policy: RSA of at least 2048 bits with an odd exponent of at least 3, EC on a named
// curve of at least 256 bits, Ed25519 and Ed448; anything else refused with its reason. The key
// is judged before the signature, so a key without a private half (e=1, 2, 4) is refused for
// its exponent although the request was signed by another key.
TEST_F(Pkcs10CheckTest, KeysAndSignatures)
{
    enum class Signer
    {
        Own,
        Rsa2048,
        EcP384,
    };
    struct Row
    {
        const char* name;
        Key key;
        Signer signer;
        Pkcs10Defect defect;
        std::string description;
        std::string exponent;
    };
    const Row rows[] = {
        {"RSA 2048, e=65537", Key::Rsa2048, Signer::Own, Pkcs10Defect::None, "RSA 2048 bits",
         "65537"},
        {"RSA 2048, e=3", Key::Rsa2048E3, Signer::Own, Pkcs10Defect::None, "RSA 2048 bits", "3"},
        {"RSA 2048, e=1", Key::Rsa2048E1, Signer::Rsa2048, Pkcs10Defect::RsaExponent,
         "RSA 2048 bits", "1"},
        {"RSA 2048, e=2", Key::Rsa2048E2, Signer::Rsa2048, Pkcs10Defect::RsaExponent,
         "RSA 2048 bits", "2"},
        {"RSA 2048, e=4", Key::Rsa2048E4, Signer::Rsa2048, Pkcs10Defect::RsaExponent,
         "RSA 2048 bits", "4"},
        {"RSA 1024", Key::Rsa1024, Signer::Own, Pkcs10Defect::WeakKey, "RSA 1024 bits", "65537"},
        {"EC P-256", Key::EcP256, Signer::Own, Pkcs10Defect::None, "EC P-256 (256 bits)", ""},
        {"EC P-384", Key::EcP384, Signer::Own, Pkcs10Defect::None, "EC P-384 (384 bits)", ""},
        {"EC P-521", Key::EcP521, Signer::Own, Pkcs10Defect::None, "EC P-521 (521 bits)", ""},
        {"EC brainpoolP256r1", Key::EcBrainpool256, Signer::Own, Pkcs10Defect::None,
         "EC brainpoolP256r1 (256 bits)", ""},
        {"EC brainpoolP384r1", Key::EcBrainpool384, Signer::Own, Pkcs10Defect::None,
         "EC brainpoolP384r1 (384 bits)", ""},
        {"EC brainpoolP512r1", Key::EcBrainpool512, Signer::Own, Pkcs10Defect::None,
         "EC brainpoolP512r1 (512 bits)", ""},
        {"EC secp256k1", Key::EcSecp256k1, Signer::Own, Pkcs10Defect::None,
         "EC secp256k1 (256 bits)", ""},
        {"EC P-224", Key::EcP224, Signer::Own, Pkcs10Defect::WeakKey, "EC secp224r1 (224 bits)",
         ""},
        {"EC P-256 with explicit parameters", Key::EcP256Explicit, Signer::Own,
         Pkcs10Defect::ExplicitCurve, "", ""},
        {"Ed25519", Key::Ed25519, Signer::Own, Pkcs10Defect::None, "ED25519 256 bits", ""},
        {"Ed448", Key::Ed448, Signer::Own, Pkcs10Defect::None, "ED448 456 bits", ""},
        {"DSA 2048", Key::Dsa2048, Signer::Own, Pkcs10Defect::WeakKey, "DSA 2048 bits", ""},
        {"EC P-256 signed by another key", Key::EcP256, Signer::EcP384,
         Pkcs10Defect::BadSignature, "EC P-256 (256 bits)", ""},
        {"RSA 2048 signed by another key", Key::Rsa2048, Signer::EcP384,
         Pkcs10Defect::BadSignature, "RSA 2048 bits", "65537"},
        {"Ed25519 signed by another key", Key::Ed25519, Signer::Rsa2048,
         Pkcs10Defect::BadSignature, "ED25519 256 bits", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EVP_PKEY* signer = row.signer == Signer::Rsa2048  ? K(Key::Rsa2048)
                           : row.signer == Signer::EcP384 ? K(Key::EcP384)
                                                          : nullptr;
        const std::string der = RequestDer(K(row.key), signer);
        ASSERT_FALSE(der.empty());
        const TPkcs10Check check = CheckPkcs10(Pem(der));
        EXPECT_EQ(check.defect, row.defect);
        EXPECT_EQ(check.Ok(), row.defect == Pkcs10Defect::None);
        // An explicit curve has no name to show; its size is what OpenSSL reads from it.
        if (row.key != Key::EcP256Explicit) {
            EXPECT_EQ(check.KeyDescription(), row.description);
        }
        EXPECT_EQ(check.exponent, row.exponent);
        EXPECT_EQ(check.subject, "CN=Marie Dvořáková");
        EXPECT_EQ(check.keySha256, KeySha256(K(row.key)));
    }
}

TEST_F(Pkcs10CheckTest, TextForms)
{
    const std::string der = RequestDer(K(Key::EcP256));
    std::string flipped = der;
    flipped.back() = static_cast<char>(flipped.back() ^ 0x01); // last byte of the signature
    struct Row
    {
        const char* name;
        std::string text;
        Pkcs10Defect defect;
    };
    const Row rows[] = {
        {"PEM", Pem(der), Pkcs10Defect::None},
        {"PEM with CR LF and blanks around", "\r\n  " + Pem(der) + "\r\n\t", Pkcs10Defect::None},
        {"NEW CERTIFICATE REQUEST armour", Pem(der, "NEW CERTIFICATE REQUEST"), Pkcs10Defect::None},
        {"bare base64 on one line", Base64(der, 100000, ""), Pkcs10Defect::None},
        {"bare base64 in CR LF lines", Base64(der, 76, "\r\n"), Pkcs10Defect::None},
        {"bare base64 in lone CR lines", Base64(der, 64, "\r"), Pkcs10Defect::None},
        {"signature bit flipped", Pem(flipped), Pkcs10Defect::BadSignature},
        {"empty", "", Pkcs10Defect::NotDecodable},
        {"blanks only", " \r\n\t", Pkcs10Defect::NotDecodable},
        {"not base64", "this is not base64!", Pkcs10Defect::NotDecodable},
        {"base64 cut short", Base64(der, 100000, "").substr(0, 21), Pkcs10Defect::NotDecodable},
        {"padding inside", "QUJD=QUJD", Pkcs10Defect::NotDecodable},
        {"certificate armour", Pem(der, "CERTIFICATE"), Pkcs10Defect::NotDecodable},
        {"armour without end", "-----BEGIN CERTIFICATE REQUEST-----\n" + Base64(der, 64, "\n"),
         Pkcs10Defect::NotDecodable},
        {"text before the armour", "Request:\n" + Pem(der), Pkcs10Defect::NotDecodable},
        {"text after the armour", Pem(der) + "trailer", Pkcs10Defect::NotDecodable},
        {"too long", std::string(MAX_PKCS10_TEXT - 1, ' ') + Base64(der, 64, "\n"),
         Pkcs10Defect::NotDecodable},
        {"base64 of plain text", "bm90IGEgY2VydGlmaWNhdGUgcmVxdWVzdA==", Pkcs10Defect::NotARequest},
        {"request with bytes after it", Pem(der + std::string("\0\0", 2)),
         Pkcs10Defect::NotARequest},
        {"request cut short", Pem(der.substr(0, der.size() - 10)), Pkcs10Defect::NotARequest},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CheckPkcs10(row.text).defect, row.defect) << row.name;
}

TEST_F(Pkcs10CheckTest, RefusedRequestGives122WithTheReasonAndTheRequestNumber)
{
    struct Row
    {
        int language;
        std::string text;
        std::string message;
        const char* logged;
    };
    const std::string weak = Pem(RequestDer(K(Key::Rsa1024)));
    const std::string forged = Pem(RequestDer(K(Key::EcP256), K(Key::EcP384)));
    const std::string noPrivateKey = Pem(RequestDer(K(Key::Rsa2048E1), K(Key::Rsa2048)));
    const std::string explicitCurve = Pem(RequestDer(K(Key::EcP256Explicit)));
    const std::string czechStays =
        "\n\nŽádost MSS R-77 zůstává na serveru MSS otevřená; dořešte ji se správcem serveru MSS.";
    const std::string englishStays = "\n\nThe MSS request R-77 stays open on the MSS server; "
                                     "settle it with the MSS server's administrator.";
    const Row rows[] = {
        {PLUGIN_LANG_CZECH, weak,
         "Chyba při zpracování požadavku.\n\nKlíč žádosti o certifikát od serveru MSS nevyhovuje "
         "(RSA 1024 bits). Požaduje se RSA alespoň 2048 bitů, EC na pojmenované křivce alespoň "
         "256 bitů (P-256, P-384, P-521, brainpool, secp256k1), Ed25519 nebo Ed448." +
             czechStays,
         "refused, key type or size not accepted"},
        {PLUGIN_LANG_ENGLISH, weak,
         "An error occurred while processing request.\n\nThe key of the certificate request from "
         "the MSS server is not acceptable (RSA 1024 bits). RSA of at least 2048 bits, EC on a "
         "named curve of at least 256 bits (P-256, P-384, P-521, brainpool, secp256k1), Ed25519 "
         "or Ed448 is required." +
             englishStays,
         "refused, key type or size not accepted"},
        {PLUGIN_LANG_ENGLISH, noPrivateKey,
         "An error occurred while processing request.\n\nThe public exponent of the RSA key of "
         "the certificate request from the MSS server is not acceptable (e=1). An odd number of "
         "at least 3 is required." +
             englishStays,
         "refused, RSA public exponent not accepted"},
        {PLUGIN_LANG_CZECH, explicitCurve,
         "Chyba při zpracování požadavku.\n\nKlíč EC žádosti o certifikát od serveru MSS udává "
         "křivku jejími parametry místo jejího jména. Přijímají se jen pojmenované křivky." +
             czechStays,
         "refused, EC curve given by explicit parameters"},
        {PLUGIN_LANG_CZECH, forged,
         "Chyba při zpracování požadavku.\n\nPodpis žádosti o certifikát od serveru MSS "
         "nesouhlasí s jejím klíčem, žádost nedokládá, že klíč drží mobilní zařízení." +
             czechStays,
         "refused, the signature does not verify"},
        {PLUGIN_LANG_ENGLISH, forged,
         "An error occurred while processing request.\n\nThe signature of the certificate "
         "request from the MSS server does not match its key, so the request does not prove "
         "that the mobile device holds the key." +
             englishStays,
         "refused, the signature does not verify"},
        {PLUGIN_LANG_CZECH, "%s%n",
         "Chyba při zpracování požadavku.\n\nŽádost o certifikát od serveru MSS nelze dekódovat: "
         "není to žádost PKCS#10 v kódování base64." +
             czechStays,
         "PKCS#10 request refused, not base64 or PEM text"},
        {PLUGIN_LANG_ENGLISH, "bm90IGEgY2VydGlmaWNhdGUgcmVxdWVzdA==",
         "An error occurred while processing request.\n\nThe data from the MSS server are not a "
         "PKCS#10 certificate request." +
             englishStays,
         "PKCS#10 request refused, not a PKCS#10 request"},
    };
    for (const Row& row : rows) {
        SetPluginLanguage(row.language);
        TLogCapture log;
        std::string errorText;
        EXPECT_EQ(CheckSignedRequest(row.text, "R-77", errorText), RC_ANSWER_FAILED);
        EXPECT_EQ(errorText, row.message);
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Contains(row.logged)) << row.logged;
    }
    SetPluginLanguage(PLUGIN_LANG_CZECH);
}

TEST_F(Pkcs10CheckTest, AcceptedRequestIsLoggedWithKeySubjectAndKeyHash)
{
    TLogCapture log;
    std::string errorText = "untouched";
    EXPECT_EQ(CheckSignedRequest(Pem(RequestDer(K(Key::Rsa2048))), "R-1", errorText), RC_OK);
    EXPECT_EQ(errorText, "untouched");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "PKCS#10 request: key RSA 2048 bits, subject 'CN=Marie Dvořáková', "
                              "public key SHA-256 " +
                                  KeySha256(K(Key::Rsa2048)) + ": accepted");
}

} // namespace
