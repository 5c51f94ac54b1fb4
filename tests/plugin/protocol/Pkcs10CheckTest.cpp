// The check of the server's PKCS#10 request: what decodes, what verifies, which keys are strong
// enough, and what the runs log and show for a refused request.
#include "LogCapture.h"
#include "platform/OpenSslHandles.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/protocol/Pkcs10Check.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/sha.h>

#include <map>
#include <string>

using namespace quendel;

namespace {

// The key kinds under test: three that CheckPkcs10 accepts and three it refuses as weak, as the
// KeysAndSignatures table sets out.
enum class Key
{
    Rsa1024,
    Rsa2048,
    EcP256,
    EcP384,
    EcSecp256k1,
    Ed25519,
};

// Generates a new key on each call; the final nullptr is reached only for a value outside the
// enumerators.
EvpPkeyPtr MakeKey(Key kind)
{
    switch (kind) {
    case Key::Rsa1024:
        return EvpPkeyPtr(EVP_RSA_gen(1024));
    case Key::Rsa2048:
        return EvpPkeyPtr(EVP_RSA_gen(2048));
    case Key::EcP256:
        return EvpPkeyPtr(EVP_EC_gen("P-256"));
    case Key::EcP384:
        return EvpPkeyPtr(EVP_EC_gen("P-384"));
    case Key::EcSecp256k1:
        return EvpPkeyPtr(EVP_EC_gen("secp256k1"));
    case Key::Ed25519:
        return EvpPkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    }
    return nullptr;
}

/// A request for CN=Marie Dvořáková with the key of `kind`, signed by `signer` (its own key
/// when null), as DER.
std::string RequestDer(EVP_PKEY* key, EVP_PKEY* signer = nullptr)
{
    X509ReqPtr request(X509_REQ_new());
    X509_REQ_set_version(request.get(), 0);
    // The request carries key as its public key even when another key signs it, which is how the
    // forged rows get a signature that does not match.
    X509_REQ_set_pubkey(request.get(), key);
    X509_NAME_add_entry_by_txt(X509_REQ_get_subject_name(request.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Marie Dvořáková"), -1, -1,
                               0);
    EVP_PKEY* signing = signer != nullptr ? signer : key;
    // Ed25519 signs the message itself and takes no separate digest, so OpenSSL expects a null
    // EVP_MD for it; every other key here signs with SHA-256.
    const EVP_MD* digest =
        EVP_PKEY_get_base_id(signing) == EVP_PKEY_ED25519 ? nullptr : EVP_sha256();
    // A failed signing gives an empty string, which KeysAndSignatures stops on with ASSERT_FALSE.
    if (X509_REQ_sign(request.get(), signing, digest) <= 0)
        return std::string();
    unsigned char* der = nullptr;
    // With der null, i2d_X509_REQ allocates the buffer itself, so it is copied into the string and
    // then released with OPENSSL_free.
    const int length = i2d_X509_REQ(request.get(), &der);
    std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

// Encodes bytes as one unbroken base64 string, then cuts it into lines of lineLength characters,
// each followed by lineEnd, the last line too; 100 characters with lineLength 64 give a line of 64
// and a line of 36.
std::string Base64(const std::string& bytes, std::size_t lineLength, const char* lineEnd)
{
    BioPtr memory(BIO_new(BIO_s_mem()));
    BIO* b64 = BIO_new(BIO_f_base64());
    // Without this flag the filter would insert its own newline every 64 characters, overriding
    // lineLength.
    BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    // release hands the memory BIO to the chain, so BIO_free_all frees both and BioPtr must not
    // free it again.
    BIO* chain = BIO_push(b64, memory.release());
    BIO_write(chain, bytes.data(), static_cast<int>(bytes.size()));
    BIO_flush(chain);
    char* data = nullptr;
    // data points into the memory BIO, so it is copied into flat before the chain is freed.
    const long length = BIO_get_mem_data(BIO_next(chain), &data);
    const std::string flat(data, static_cast<std::size_t>(length));
    BIO_free_all(chain);
    std::string text;
    // A lineLength larger than the text gives one line; with lineEnd empty the result is bare
    // base64 with no line break at all.
    for (std::size_t i = 0; i < flat.size(); i += lineLength)
        text += flat.substr(i, lineLength) + lineEnd;
    return text;
}

// Armours der as PEM does, base64 in 64-character LF lines; the label changes only the BEGIN and
// END lines, which lets TextForms try other armours.
std::string Pem(const std::string& der, const char* label = "CERTIFICATE REQUEST")
{
    return std::string("-----BEGIN ") + label + "-----\n" + Base64(der, 64, "\n") + "-----END " +
           label + "-----\n";
}

// SHA-256 of the key's DER SubjectPublicKeyInfo as 64 lowercase hex characters, the form compared
// with check.keySha256 and with the accepted request's log line.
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
        // One entry per enumerator; K uses map::at, so a kind left out here would throw rather
        // than yield a null key.
        for (Key kind :
             {Key::Rsa1024, Key::Rsa2048, Key::EcP256, Key::EcP384, Key::EcSecp256k1, Key::Ed25519})
            s_keys[kind] = MakeKey(kind);
    }
    static void TearDownTestSuite() { s_keys.clear(); }
    static EVP_PKEY* K(Key kind) { return s_keys.at(kind).get(); }
    static std::map<Key, EvpPkeyPtr> s_keys;
};
std::map<Key, EvpPkeyPtr> Pkcs10CheckTest::s_keys;

TEST_F(Pkcs10CheckTest, KeysAndSignatures)
{
    struct Row
    {
        const char* name;
        Key key;
        bool otherSigner;
        Pkcs10Defect defect;
        std::string description;
    };
    // RSA 2048, P-256 and P-384 are accepted; RSA 1024, secp256k1 and Ed25519 are refused as weak,
    // Ed25519 although it has 256 bits. Description, subject and hash are expected for refused and
    // forged requests too.
    const Row rows[] = {
        {"RSA 2048", Key::Rsa2048, false, Pkcs10Defect::None, "RSA 2048 bits"},
        {"EC P-256", Key::EcP256, false, Pkcs10Defect::None, "EC P-256 (256 bits)"},
        {"EC P-384", Key::EcP384, false, Pkcs10Defect::None, "EC P-384 (384 bits)"},
        {"RSA 1024", Key::Rsa1024, false, Pkcs10Defect::WeakKey, "RSA 1024 bits"},
        {"EC secp256k1", Key::EcSecp256k1, false, Pkcs10Defect::WeakKey, "EC secp256k1 (256 bits)"},
        {"Ed25519", Key::Ed25519, false, Pkcs10Defect::WeakKey, "ED25519 256 bits"},
        {"EC P-256 signed by another key", Key::EcP256, true, Pkcs10Defect::BadSignature,
         "EC P-256 (256 bits)"},
        {"RSA 2048 signed by another key", Key::Rsa2048, true, Pkcs10Defect::BadSignature,
         "RSA 2048 bits"},
    };
    for (const Row& row : rows) {
        // A forged row puts K(row.key) in the request but signs with another key: P-256 with
        // P-384, RSA 2048 with RSA 1024. keySha256 therefore has to match the request's key, never
        // the signer's.
        const std::string der = RequestDer(
            K(row.key),
            row.otherSigner ? K(row.key == Key::EcP256 ? Key::EcP384 : Key::Rsa1024) : nullptr);
        ASSERT_FALSE(der.empty()) << row.name;
        const TPkcs10Check check = CheckPkcs10(Pem(der));
        EXPECT_EQ(check.defect, row.defect) << row.name;
        EXPECT_EQ(check.Ok(), row.defect == Pkcs10Defect::None) << row.name;
        EXPECT_EQ(check.KeyDescription(), row.description) << row.name;
        EXPECT_EQ(check.subject, "CN=Marie Dvořáková") << row.name;
        EXPECT_EQ(check.keySha256, KeySha256(K(row.key))) << row.name;
    }
}

// Only the defect is checked: which text forms decode, and at which stage each bad form is
// stopped, as not decodable, as not a request, or as a bad signature.
TEST_F(Pkcs10CheckTest, TextForms)
{
    const std::string der = RequestDer(K(Key::EcP256));
    std::string flipped = der;
    // Only the low bit changes, so the DER still parses and the refusal comes from verification
    // alone.
    flipped.back() = static_cast<char>(flipped.back() ^ 0x01); // last byte of the signature
    struct Row
    {
        const char* name;
        std::string text;
        Pkcs10Defect defect;
    };
    // Accepted are PEM with blanks or CR LF around it, the NEW CERTIFICATE REQUEST armour, and
    // bare base64 broken by LF, CR LF, lone CR or not at all. The cut base64 has 21 characters,
    // one past five whole groups of four, so it cannot decode. The too-long row is MAX_PKCS10_TEXT
    // - 1 blanks plus the base64: blanks around a request are otherwise accepted, so the limit
    // counts the text before they are dropped.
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

// CheckSignedRequest turns each refusal here into RC_ANSWER_FAILED with a message in the language
// last set by SetPluginLanguage, and logs exactly one line for it.
TEST_F(Pkcs10CheckTest, RefusedRequestGives122WithTheReasonInThePluginLanguage)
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
    // The weak-key messages embed KeyDescription(), the others name no key. The "%s%n" row feeds
    // printf conversions as the request text; it must come out as a plain undecodable request with
    // the usual message.
    const Row rows[] = {
        {PLUGIN_LANG_CZECH, weak,
         "Chyba při zpracování požadavku.\n\nKlíč žádosti o certifikát od serveru MSS nevyhovuje "
         "(RSA 1024 bits). Požaduje se RSA alespoň 2048 bitů nebo EC P-256 či silnější.",
         "refused, key type or size not accepted"},
        {PLUGIN_LANG_ENGLISH, weak,
         "An error occurred while processing request.\n\nThe key of the certificate request from "
         "the MSS server is not acceptable (RSA 1024 bits). RSA of at least 2048 bits or EC P-256 "
         "or stronger is required.",
         "refused, key type or size not accepted"},
        {PLUGIN_LANG_CZECH, forged,
         "Chyba při zpracování požadavku.\n\nPodpis žádosti o certifikát od serveru MSS "
         "nesouhlasí s jejím klíčem, žádost nedokládá, že klíč drží mobilní zařízení.",
         "refused, the signature does not verify"},
        {PLUGIN_LANG_ENGLISH, forged,
         "An error occurred while processing request.\n\nThe signature of the certificate "
         "request from the MSS server does not match its key, so the request does not prove "
         "that the mobile device holds the key.",
         "refused, the signature does not verify"},
        {PLUGIN_LANG_CZECH, "%s%n",
         "Chyba při zpracování požadavku.\n\nŽádost o certifikát od serveru MSS nelze dekódovat: "
         "není to žádost PKCS#10 v kódování base64.",
         "PKCS#10 request refused, not base64 or PEM text"},
        {PLUGIN_LANG_ENGLISH, "bm90IGEgY2VydGlmaWNhdGUgcmVxdWVzdA==",
         "An error occurred while processing request.\n\nThe data from the MSS server are not a "
         "PKCS#10 certificate request.",
         "PKCS#10 request refused, not a PKCS#10 request"},
    };
    for (const Row& row : rows) {
        SetPluginLanguage(row.language);
        // Made inside the loop, so each row counts only its own log lines.
        TLogCapture log;
        std::string errorText;
        EXPECT_EQ(CheckSignedRequest(row.text, errorText), RC_ANSWER_FAILED);
        EXPECT_EQ(errorText, row.message);
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Contains(row.logged)) << row.logged;
    }
    // Puts the language back to Czech so the last row's English does not carry over.
    SetPluginLanguage(PLUGIN_LANG_CZECH);
}

// An accepted request gives RC_OK, leaves errorText alone and logs one line with the key
// description, subject and key hash.
TEST_F(Pkcs10CheckTest, AcceptedRequestIsLoggedWithKeySubjectAndKeyHash)
{
    TLogCapture log;
    // A sentinel: any write to errorText, even clearing it, would show.
    std::string errorText = "untouched";
    EXPECT_EQ(CheckSignedRequest(Pem(RequestDer(K(Key::Rsa2048))), errorText), RC_OK);
    EXPECT_EQ(errorText, "untouched");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "PKCS#10 request: key RSA 2048 bits, subject 'CN=Marie Dvořáková', "
                              "public key SHA-256 " +
                                  KeySha256(K(Key::Rsa2048)) + ": accepted");
}

} // namespace
