/*
 * Assembles XSLT 1.0 style sheets as plain text and keeps their compiled forms for reuse. Every
 * sheet is the same head (the xsl namespace, indented UTF-8 output and one template matching any
 * element), then a literal TIVRA frame holding xsl:copy-of instructions at absolute paths, then
 * the fixed tail. Values placed into element text or attribute values go through XmlEscape first.
 * CompiledStylesheet is keyed by the complete text, so two sheets that differ in any character are
 * compiled and cached separately.
 */
#include "plugin/protocol/Stylesheets.h"

#include <map>
#include <mutex>

namespace quendel {

namespace {

// The single template has no apply-templates. The built-in root rule fires it once, for the
// document element, so the frame is written once, and the absolute copy-of paths do not depend on
// the current node.
std::string StylesheetHead()
{
    std::string text;
    text += "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"";
    text += kXslNamespace;
    text += "\">";
    text += "<xsl:output method=\"xml\" version=\"1.0\" encoding=\"utf-8\" "
            "omit-xml-declaration=\"no\" indent=\"yes\"/>";
    text += "<xsl:template match=\"*\">";
    return text;
}

constexpr std::string_view kStylesheetTail = "</xsl:template></xsl:stylesheet>";

} // namespace

// Replaces each of the five markup characters with its entity reference; for example a<b&c becomes
// a&lt;b&amp;c. The reserve is only the input size, because every replacement is longer than the
// character it replaces.
std::string XmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string XslCopyOf(std::string_view select)
{
    // The path ends up inside a double-quoted attribute, which is why it is escaped.
    std::string text = "\t<xsl:copy-of select=\"";
    text += XmlEscape(select);
    text += "\"/>";
    return text;
}

std::string PutReqStylesheet(std::string_view language, std::string_view ownPart)
{
    std::string text = StylesheetHead();
    text += "<TIVRA><Request product_name=\"Kavisto\" product_version=\"1.00\">";
    text += "<Header><Type version=\"1\">MssRaCom</Type><SubType>PutReq</SubType>";
    text += "<AnswerFormat><Language>";
    text += XmlEscape(language);
    text += "</Language></AnswerFormat></Header>";
    text += ownPart;
    text += "</Request></TIVRA>";
    text += kStylesheetTail;
    return text;
}

std::string PutReqFirstStylesheet(std::string_view language)
{
    return PutReqStylesheet(language, XslCopyOf("/Ostrel/Kavisto/Body"));
}

std::string PutReqSecondStylesheet(std::string_view language, bool forceCreate)
{
    std::string own = "<Body>";
    own += XslCopyOf("/TIVRA/Request/Body/CertType");
    own += XslCopyOf("/TIVRA/Request/Body/UserData");
    own += XslCopyOf("/TIVRA/Request/Body/ApplicationIdentity");
    // ForceCreate is copied only when forceCreate is set, so each language has two distinct second
    // sheets, and each is cached on its own.
    if (forceCreate) {
        own += XslCopyOf("/TIVRA/Request/Body/ForceCreate");
    }
    own += "</Body>";
    return PutReqStylesheet(language, own);
}

std::string RaRequestStylesheet(std::string_view client)
{
    std::string text = StylesheetHead();
    text += "<TIVRA><Request product_name=\"Certification Authority\" product_version=\"7.08\">";
    text += "<Header><Type version=\"3\">CertificateRequest</Type><Client>";
    text += XmlEscape(client);
    text += "</Client></Header>";
    text += "<Body><Commercial>";
    text += XslCopyOf("/Ostrel/AdditionalData/Request");
    text += XslCopyOf("/Ostrel/AdditionalData/User");
    text += "</Commercial></Body></Request></TIVRA>";
    text += kStylesheetTail;
    return text;
}

std::shared_ptr<const TXmlStylesheet> CompiledStylesheet(const std::string& text)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const TXmlStylesheet>, std::less<>> compiled;
    // The lock is held through compiling, so two threads asking for the same new text at once
    // compile it only once.
    const std::lock_guard<std::mutex> lock(mutex);
    // A text compiled before returns the same shared object. A failed compile is not stored, so
    // the next call with that text tries to compile it again.
    if (const auto it = compiled.find(text); it != compiled.end()) {
        return it->second;
    }
    auto stylesheet = std::make_shared<TXmlStylesheet>();
    if (!stylesheet->Compile(text)) {
        return nullptr;
    }
    compiled.emplace(text, stylesheet);
    return stylesheet;
}

} // namespace quendel
