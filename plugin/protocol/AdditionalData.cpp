/*
 * Builds the request-data XML as one string and writes it to a file named by a UTF-16 path.
 */
#include "plugin/protocol/AdditionalData.h"

#include "platform/Encoding.h"
#include "platform/Files.h"
#include "plugin/protocol/Stylesheets.h"

namespace quendel {

std::string AdditionalDataText(std::string_view revocationPassword)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    text += "<Ostrel><AdditionalData><Request>";
    text += "<SendCert value=\"0\"></SendCert>";
    text += "<RevocationPassword>";
    // The password is the only text the caller supplies, so it is the only part escaped; every
    // other element is fixed and empty.
    text += XmlEscape(revocationPassword);
    text += "</RevocationPassword>";
    text += "</Request><User>";
    text += "<Location><Country></Country></Location>";
    text += "<UserData></UserData>";
    text += "<ApplicationIdentity></ApplicationIdentity>";
    text += "</User></AdditionalData></Ostrel>";
    return text;
}

bool WriteAdditionalData(const std::u16string& path, std::string_view revocationPassword)
{
    const std::string text = AdditionalDataText(revocationPassword);
    const std::string narrowPath = WideToMb(path);
    // An empty conversion result, which an empty path also gives, returns false before any file is
    // touched.
    if (narrowPath.empty()) {
        return false;
    }
    return WriteBytesToFile(narrowPath, text.data(), text.size(), false);
}

} // namespace quendel
