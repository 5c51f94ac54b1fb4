/*
 * Checks a PKCS#10 request given as PEM or bare base64 text. Check strips the armour, decodes the
 * base64 and parses the DER. It then reads the key's type, size, curve and fingerprint, and last
 * verifies the signature and the key strength. CheckPkcs10 wraps Check and clears the OpenSSL
 * error queue. CheckSignedRequest logs the outcome and maps a refusal to its catalogue text and
 * RC_ANSWER_FAILED.
 */
#include "plugin/protocol/Pkcs10Check.h"

#include "platform/AsciiText.h"
#include "platform/OpenSslHandles.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/Log.h"
#include "plugin/common/ResultCodes.h"

#include <openssl/err.h>
#include <openssl/sha.h>

#include <array>
#include <optional>
#include <vector>

namespace quendel {

namespace {

// Longest subject text kept before "..." is appended, so a subject text is at most 259 characters.
constexpr std::size_t MAX_SUBJECT_TEXT = 256;
constexpr int MIN_RSA_BITS = 2048;

bool IsBlank(char c)
{
    return ASCII_BLANKS.find(c) != std::string_view::npos;
}

// Strict base64 with blanks allowed anywhere and at most two '=' at the end.
std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() * 3 / 4);
    // Only the low bits of buffer are ever read, so the older bits shifted out on long input do no
    // harm.
    unsigned buffer = 0;
    int bits = 0;
    int padding = 0;
    std::size_t symbols = 0;
    for (const char c : text) {
        if (IsBlank(c))
            continue;
        if (c == '=') {
            ++padding;
            ++symbols;
            continue;
        }
        const int value = Base64DigitValue(c);
        // A digit after an '=' is refused, which keeps padding at the very end; blanks after it
        // are still allowed.
        if (value < 0 || padding > 0)
            return std::nullopt;
        ++symbols;
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>((buffer >> bits) & 0xFF));
        }
    }
    // Padding counts as symbols. So "TWE=" has 4 symbols and gives 2 bytes: the three digits bring
    // in 18 bits, two bytes go out and 2 bits are left over. Empty output is refused.
    if (padding > 2 || symbols % 4 != 0 || bytes.empty())
        return std::nullopt;
    return bytes;
}

// The base64 body: the text between the PEM lines when there are any, else the whole text.
std::optional<std::string_view> Base64Body(std::string_view text)
{
    const std::size_t begin = text.find("-----BEGIN ");
    // Text with no armour line at all is taken as bare base64.
    if (begin == std::string_view::npos)
        return text;
    for (const std::string_view label : {"CERTIFICATE REQUEST", "NEW CERTIFICATE REQUEST"}) {
        const std::string head = "-----BEGIN " + std::string(label) + "-----";
        const std::string tail = "-----END " + std::string(label) + "-----";
        if (text.compare(begin, head.size(), head) != 0)
            continue;
        const std::size_t bodyStart = begin + head.size();
        const std::size_t end = text.find(tail, bodyStart);
        if (end == std::string_view::npos)
            return std::nullopt;
        // Only blanks may stand around the armour.
        for (const std::string_view outside :
             {text.substr(0, begin), text.substr(end + tail.size())})
            for (const char c : outside)
                if (!IsBlank(c))
                    return std::nullopt;
        return text.substr(bodyStart, end - bodyStart);
    }
    // Reached when the first armour line has another label. The text is refused without looking
    // for a later armour line.
    return std::nullopt;
}

std::string CurveName(const EVP_PKEY* key)
{
    std::array<char, 80> name{};
    std::size_t length = 0;
    // Returns empty when OpenSSL reports no group. Both spellings of each of the three NIST curves
    // map to one P- name, and any other group is returned as OpenSSL names it.
    if (EVP_PKEY_get_group_name(key, name.data(), name.size(), &length) != 1)
        return std::string();
    const std::string group(name.data(), length);
    if (group == "prime256v1" || group == "P-256")
        return "P-256";
    if (group == "secp384r1" || group == "P-384")
        return "P-384";
    if (group == "secp521r1" || group == "P-521")
        return "P-521";
    return group;
}

bool StrongEnough(const TPkcs10Check& check, int baseId)
{
    // RSA-PSS keys are held to the same 2048-bit floor as RSA. Every key type other than RSA,
    // RSA-PSS and EC is refused.
    if (baseId == EVP_PKEY_RSA || baseId == EVP_PKEY_RSA_PSS)
        return check.keyBits >= MIN_RSA_BITS;
    if (baseId == EVP_PKEY_EC)
        return check.curve == "P-256" || check.curve == "P-384" || check.curve == "P-521";
    return false;
}

std::string SubjectText(const X509_NAME* name)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    // Clearing ASN1_STRFLGS_ESC_MSB keeps bytes above 0x7F as they are instead of escaping them.
    if (!bio || name == nullptr ||
        X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return std::string();
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    std::string text(data != nullptr && length > 0 ? data : "",
                     length > 0 ? static_cast<std::size_t>(length) : 0);
    if (text.size() > MAX_SUBJECT_TEXT)
        text = text.substr(0, MAX_SUBJECT_TEXT) + "...";
    return text;
}

std::string PublicKeySha256(EVP_PKEY* key)
{
    unsigned char* der = nullptr;
    // i2d_PUBKEY encodes the whole SubjectPublicKeyInfo, so the fingerprint covers the algorithm
    // as well as the key; the encoded buffer is freed after hashing.
    const int length = i2d_PUBKEY(key, &der);
    if (length <= 0)
        return std::string();
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(der, static_cast<std::size_t>(length), digest.data());
    OPENSSL_free(der);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += HEX[byte >> 4];
        hex += HEX[byte & 0x0F];
    }
    return hex;
}

TPkcs10Check Check(std::string_view text)
{
    TPkcs10Check check;
    // Oversized text is returned untouched before any decoding, as is text whose armour or base64
    // fails. keyType stays empty, so the log line carries only the defect.
    if (text.size() > MAX_PKCS10_TEXT)
        return check;
    const std::optional<std::string_view> body = Base64Body(text);
    const auto der = body ? DecodeBase64(*body) : std::nullopt;
    if (!der)
        return check;

    // From here on, every early return reports NotARequest.
    check.defect = Pkcs10Defect::NotARequest;
    const unsigned char* cursor = der->data();
    X509ReqPtr request(d2i_X509_REQ(nullptr, &cursor, static_cast<long>(der->size())));
    // The whole text is the request: nothing may follow it.
    if (!request || cursor != der->data() + der->size())
        return check;
    // The get0 call borrows the key from the request, which still owns it, so it is not freed
    // here.
    EVP_PKEY* key = X509_REQ_get0_pubkey(request.get());
    if (key == nullptr)
        return check;

    check.subject = SubjectText(X509_REQ_get_subject_name(request.get()));
    const char* typeName = EVP_PKEY_get0_type_name(key);
    check.keyType = typeName != nullptr ? typeName : "unknown";
    check.keyBits = EVP_PKEY_get_bits(key);
    const int baseId = EVP_PKEY_get_base_id(key);
    if (baseId == EVP_PKEY_EC)
        check.curve = CurveName(key);
    check.keySha256 = PublicKeySha256(key);

    // The signature is checked first, so a request with a bad signature is reported as such even
    // when its key is also weak.
    if (X509_REQ_verify(request.get(), key) != 1)
        check.defect = Pkcs10Defect::BadSignature;
    else if (!StrongEnough(check, baseId))
        check.defect = Pkcs10Defect::WeakKey;
    else
        check.defect = Pkcs10Defect::None;
    return check;
}

unsigned DefectTextId(Pkcs10Defect defect)
{
    switch (defect) {
    case Pkcs10Defect::NotDecodable:
        return IDS_PKCS10_NOT_DECODABLE;
    case Pkcs10Defect::NotARequest:
        return IDS_PKCS10_NOT_A_REQUEST;
    case Pkcs10Defect::BadSignature:
        return IDS_PKCS10_BAD_SIGNATURE;
    case Pkcs10Defect::WeakKey:
    case Pkcs10Defect::None:
        break;
    }
    // None shares the weak-key text; CheckSignedRequest asks for a text only when the check is not
    // Ok.
    return IDS_PKCS10_WEAK_KEY; // the one text with a placeholder: the key
}

const char* DefectLogText(Pkcs10Defect defect)
{
    switch (defect) {
    case Pkcs10Defect::None:
        return "accepted";
    case Pkcs10Defect::NotDecodable:
        return "refused, not base64 or PEM text";
    case Pkcs10Defect::NotARequest:
        return "refused, not a PKCS#10 request";
    case Pkcs10Defect::BadSignature:
        return "refused, the signature does not verify with the request's key";
    case Pkcs10Defect::WeakKey:
        return "refused, key type or size not accepted";
    }
    return "refused";
}

} // namespace

std::string TPkcs10Check::KeyDescription() const
{
    // For example, key type RSA with 2048 bits gives "RSA 2048 bits", and EC on P-256 gives "EC
    // P-256 (256 bits)"; with no key type the text is empty.
    if (keyType.empty())
        return std::string();
    if (!curve.empty())
        return keyType + " " + curve + " (" + std::to_string(keyBits) + " bits)";
    return keyType + " " + std::to_string(keyBits) + " bits";
}

TPkcs10Check CheckPkcs10(std::string_view text)
{
    TPkcs10Check check = Check(text);
    // Whatever OpenSSL noted on the way belongs to this check only.
    ERR_clear_error();
    return check;
}

int CheckSignedRequest(const std::string& pkcs10, std::string& errorText)
{
    const TPkcs10Check check = CheckPkcs10(pkcs10);
    // Without a key type the request never parsed, so only the defect is logged.
    if (check.keyType.empty())
        LogText("PKCS#10 request %s", DefectLogText(check.defect));
    else
        LogText("PKCS#10 request: key %s, subject '%s', public key SHA-256 %s: %s",
                check.KeyDescription().c_str(), check.subject.c_str(), check.keySha256.c_str(),
                DefectLogText(check.defect));
    if (check.Ok())
        return RC_OK;
    const std::string reason =
        FormatPluginString(DefectTextId(check.defect), check.KeyDescription());
    // errorText is set only on refusal; on success it is left as the caller passed it.
    errorText = ErrorMessageText(RC_ANSWER_FAILED, false, reason);
    return RC_ANSWER_FAILED;
}

} // namespace quendel
