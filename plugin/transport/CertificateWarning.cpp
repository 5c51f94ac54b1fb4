/*
 * Turns a server certificate into readable fields and builds the warning shown when its
 * verification fails. DescribeCertificate fills a TServerCertificateInfo with names, validity
 * dates and a SHA-256 fingerprint. CertificateWarningText then combines those fields with the
 * verification errors in the plugin's language. The errors are mapped to their WinInet kinds, each
 * kind is listed once, and the question closes the text.
 */
#include "plugin/transport/CertificateWarning.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <set>

#include <openssl/bio.h>
#include <openssl/evp.h>

#include "platform/LastError.h"
#include "platform/OpenSslHandles.h"
#include "plugin/common/Catalogue.h"
#include "plugin/transport/ConnectionErrors.h"
#include "plugin/transport/TInetTransfer.h"

namespace quendel {

namespace {

std::string NameText(const X509_NAME* name)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    // Without ASN1_STRFLGS_ESC_MSB, bytes above 0x7F are printed as they are rather than escaped.
    // Any failure gives an empty text.
    if (!bio || name == nullptr ||
        X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    char* data = nullptr;
    long length = BIO_get_mem_data(bio.get(), &data);
    // The memory BIO's data has no terminator, so the returned length bounds the copy.
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

std::string TimeText(const ASN1_TIME* time)
{
    std::tm tm{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &tm) != 1)
        return {};
    char text[32];
    // The result, such as "2030-01-31 23:59:59 UTC", is 23 characters and fits in the 32-byte
    // buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

struct TWarningTexts
{
    const char* intro;
    const char* invalidCa;
    const char* wrongName;
    const char* dates;
    const char* revocation;
    const char* other;
    const char* subject;
    const char* issuer;
    const char* validity;
    const char* fingerprint;
    const char* question;
};

// Index 0 holds the Czech texts and index 1 the English ones. intro and wrongName take the host
// name through "%s".
constexpr TWarningTexts kTexts[] = {
    {"Certifikát serveru '%s' neprošel kontrolou:",
     "Certifikát vydala autorita, které se nedůvěřuje.",
     "Jméno v certifikátu neodpovídá serveru '%s'.", "Certifikát je prošlý nebo ještě neplatí.",
     "Stav odvolání certifikátu nelze ověřit.", "Certifikát je neplatný.", "Subjekt", "Vydavatel",
     "Platnost", "Otisk SHA-256", "Chcete certifikát pro toto spojení přijmout?"},
    {"The certificate of the server '%s' failed the checks:",
     "It was issued by an authority that is not trusted.",
     "The name in the certificate does not match the server '%s'.",
     "It has expired or is not yet valid.", "Its revocation status cannot be checked.",
     "It is not valid.", "Subject", "Issuer", "Valid", "SHA-256 fingerprint",
     "Do you want to accept the certificate for this connection?"},
};

std::string WithHost(const char* text, const std::string& host)
{
    std::string result = text;
    size_t at = result.find("%s");
    // Only the first "%s" is replaced; texts without it are returned as they are.
    if (at != std::string::npos)
        result.replace(at, 2, host);
    return result;
}

} // namespace

void DescribeCertificate(const X509* certificate, TServerCertificateInfo& info)
{
    // A null certificate leaves info untouched.
    if (certificate == nullptr)
        return;
    info.subject = NameText(X509_get_subject_name(certificate));
    info.issuer = NameText(X509_get_issuer_name(certificate));
    info.notBefore = TimeText(X509_get0_notBefore(certificate));
    info.notAfter = TimeText(X509_get0_notAfter(certificate));
    std::tm end{};
    // notAfterTime is set only when the date converts; timegm reads the broken-down time as UTC.
    if (ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &end) == 1)
        info.notAfterTime = static_cast<int64_t>(::timegm(&end));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Cleared first so a failed digest leaves an empty fingerprint, not an old one.
    info.sha256.clear();
    if (X509_digest(certificate, EVP_sha256(), digest, &length) == 1) {
        for (unsigned int i = 0; i < length; ++i) {
            char pair[4];
            // Upper-case hex pairs joined by colons, as in "AB:CD:…". The 32 SHA-256 bytes give 95
            // characters, and ":AB" plus the terminator fits in pair.
            std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : ":%02X", digest[i]);
            info.sha256 += pair;
        }
    }
}

std::string CertificateWarningText(const TServerCertificateInfo& info, const std::string& host)
{
    // English is chosen only for the English setting; any other language gets the first set of
    // texts.
    const TWarningTexts& texts = kTexts[PluginLanguage() == PLUGIN_LANG_ENGLISH ? 1 : 0];
    std::string text = WithHost(texts.intro, host) + "\n";
    std::set<uint32_t> shown;
    for (int error : info.errors) {
        const uint32_t kind = WinInetErrorFromVerify(error);
        // Several verify errors that map to the same kind produce one line. Distinct kinds without
        // their own text each add the general line.
        if (!shown.insert(kind).second)
            continue;
        const char* line = texts.other;
        if (kind == ERROR_INTERNET_INVALID_CA)
            line = texts.invalidCa;
        else if (kind == ERROR_INTERNET_SEC_CERT_CN_INVALID)
            line = texts.wrongName;
        else if (kind == ERROR_INTERNET_SEC_CERT_DATE_INVALID)
            line = texts.dates;
        else if (kind == ERROR_INTERNET_SEC_CERT_REV_FAILED)
            line = texts.revocation;
        text += "- " + WithHost(line, host) + "\n";
    }
    text += "\n";
    text += std::string(texts.subject) + ": " + info.subject + "\n";
    text += std::string(texts.issuer) + ": " + info.issuer + "\n";
    text += std::string(texts.validity) + ": " + info.notBefore + " - " + info.notAfter + "\n";
    text += std::string(texts.fingerprint) + ": " + info.sha256 + "\n\n";
    text += texts.question;
    return text;
}

} // namespace quendel
