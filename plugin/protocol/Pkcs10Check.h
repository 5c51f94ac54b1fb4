// The check of the signed certificate request (PKCS#10) that the MSS server hands over, before
// it goes into the certificate-request document: it must decode, its self-signature must verify
// with its own public key (the device holds the key), and the key must be sound and strong enough.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quendel {

/// Why a PKCS#10 text is refused.
enum class Pkcs10Defect
{
    None,         ///< accepted
    NotDecodable, ///< neither base64 nor PEM armour around base64
    NotARequest,  ///< decodes, but the bytes are not one PKCS#10 request
    BadSignature, ///< the self-signature does not verify with the request's public key
    WeakKey,      ///< a key kind, size or curve not accepted (see CheckPkcs10)
    RsaExponent,  ///< RSA with a public exponent that is even or below 3
    ExplicitCurve, ///< EC with the curve given by its parameters instead of its name
};

/// Largest PKCS#10 text that is looked at; a request is one or two kilobytes.
constexpr std::size_t MAX_PKCS10_TEXT = 64 * 1024;

/// What the check found. The key and subject fields are filled once the request was parsed.
struct TPkcs10Check
{
    Pkcs10Defect defect = Pkcs10Defect::NotDecodable;
    std::string keyType;   ///< "RSA", "EC", ... (OpenSSL's name of the key type)
    int keyBits = 0;       ///< size of the key
    std::string curve;     ///< EC only: "P-256", "P-384", "P-521" or OpenSSL's curve name
    std::string exponent;  ///< RSA only: the public exponent in decimal
    std::string subject;   ///< RFC 2253 form, cut to 256 bytes
    std::string keySha256; ///< SHA-256 of the DER public key (SubjectPublicKeyInfo), hex

    bool Ok() const { return defect == Pkcs10Defect::None; }
    /// "RSA 2048 bits", "EC P-256 (256 bits)"; empty when no key was read.
    std::string KeyDescription() const;
};

/// Checks a PKCS#10 request given as base64 text, with or without the PEM lines
/// "-----BEGIN [NEW ]CERTIFICATE REQUEST-----" / "-----END ...-----" (blanks and line breaks
/// anywhere). Never throws; any input gives a result.
///
/// Accepted keys: RSA (also RSA-PSS) of at least 2048 bits with an odd public exponent of at least
/// 3; EC on a named curve of at least 256 bits (P-256, P-384, P-521, brainpoolP256r1,
/// brainpoolP384r1, brainpoolP512r1, secp256k1); Ed25519 and Ed448. The key is judged before the
/// signature: a signature made with a broken key (RSA with e=1 has no private key) proves nothing.
TPkcs10Check CheckPkcs10(std::string_view text);

/// The check as the runs use it: logs one line (key type and size, subject, SHA-256 of the
/// public key and the verdict). Returns 0 for an accepted request; otherwise sets errorText to
/// message 122 with the reason in the plug-in language, followed by the note that the MSS request
/// `requestNumber` stays on the server (the client has activated it, so the operator follows it
/// up there), and returns RC_ANSWER_FAILED (122).
int CheckSignedRequest(const std::string& pkcs10, const std::string& requestNumber,
                       std::string& errorText);

} // namespace quendel
