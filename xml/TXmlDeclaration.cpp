// TXml: the xml declaration and other processing instructions, and the encodings they name.
#include "xml/TXmlInternal.h"

#include "platform/AsciiText.h"

#include <libxml/encoding.h>

using namespace txml_detail;

namespace {

// The xml declaration given as processing-instruction data: version="1.0" encoding="..."
// standalone="...", in this order, version required.

struct Declaration
{
    std::string version;
    std::string encoding;
    // -1 means the data names no standalone. CreateProcessingInstruction copies the value into the
    // document unchanged, so the document gets -1, 0 or 1.
    int standalone = -1;
};

// Reads name="value" pairs until only blanks remain, and uses stage to enforce the order. version
// is accepted only at stage 0, encoding only at stage 1, and standalone at stage 1 or 2. After
// standalone, stage 3 matches no branch, so any further pair fails. Example: `version="1.0"
// standalone='no'` gives version "1.0", an empty encoding and standalone 0.
bool ParseDeclaration(const std::string& data, Declaration& declaration, std::string& problem)
{
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < data.size() &&
               (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) {
            ++i;
        }
    };
    int stage = 0; // 0 expects version, 1 encoding or standalone, 2 standalone only
    while (true) {
        skipBlanks();
        if (i >= data.size()) {
            break;
        }
        std::size_t nameEnd = i;
        while (nameEnd < data.size() && data[nameEnd] != '=' && data[nameEnd] != ' ' &&
               data[nameEnd] != '\t') {
            ++nameEnd;
        }
        const std::string name = data.substr(i, nameEnd - i);
        i = nameEnd;
        skipBlanks();
        if (i >= data.size() || data[i] != '=') {
            problem = "Invalid xml declaration.";
            return false;
        }
        ++i;
        skipBlanks();
        if (i >= data.size() || (data[i] != '"' && data[i] != '\'')) {
            problem = "Invalid xml declaration.";
            return false;
        }
        const char quote = data[i++];
        // The value runs to the next quote of the same kind, so a double quote may appear inside a
        // single-quoted value.
        const std::size_t close = data.find(quote, i);
        if (close == std::string::npos) {
            problem = "Invalid xml declaration.";
            return false;
        }
        const std::string value = data.substr(i, close - i);
        i = close + 1;
        if (name == "version" && stage == 0) {
            // Requires "1." followed by at least one digit and nothing else. "1.0" and "1.10"
            // pass; "1.", "2.0" and "1.x" fail.
            if (value.size() < 3 || value.compare(0, 2, "1.") != 0 ||
                value.find_first_not_of("0123456789", 2) != std::string::npos) {
                problem = "Invalid version in the xml declaration.";
                return false;
            }
            declaration.version = value;
            stage = 1;
        } else if (name == "encoding" && stage == 1) {
            declaration.encoding = value;
            stage = 2;
        } else if (name == "standalone" && stage >= 1) {
            if (value != "yes" && value != "no") {
                problem = "Invalid standalone value in the xml declaration.";
                return false;
            }
            declaration.standalone = value == "yes" ? 1 : 0;
            stage = 3;
        } else {
            problem = "Invalid xml declaration.";
            return false;
        }
    }
    // An accepted version has at least three characters, so an empty one means no version pair was
    // seen. This includes data that is empty or only blanks.
    if (declaration.version.empty()) {
        problem = "Required attribute version is missing in the xml declaration.";
        return false;
    }
    return true;
}

// Asks libxml2 for a converter by name. The handler is only probed, so it is closed again at once.
bool EncodingSupported(const std::string& name)
{
    xmlCharEncodingHandler* handler = xmlFindCharEncodingHandler(name.c_str());
    if (handler == nullptr) {
        return false;
    }
    xmlCharEncCloseFunc(handler);
    return true;
}

} // namespace

template <class Flavour>
int TXmlBasic<Flavour>::CreateProcessingInstruction(const String& target, const String& data)
{
    const String context = FromUtf8<String>("CreateProcessingInstruction()");
    if (m_document == nullptr) {
        ReportComError(TXML_E_FAIL, context, "There is no document.");
        return 0;
    }
    const std::string name = ToUtf8(target);
    const std::string text = ToUtf8(data);
    if (name == "xml") {
        // Rejected when a declaration was already set or when the document already has any child
        // node.
        if (m_hasDeclaration || m_document->children != nullptr) {
            ReportComError(TXML_E_FAIL, context,
                           "The xml declaration must be the first node of the document.",
                           "libxml2");
            return 0;
        }
        Declaration declaration;
        std::string problem;
        if (!ParseDeclaration(text, declaration, problem)) {
            ReportComError(TXML_E_FAIL, context, problem, "libxml2");
            return 0;
        }
        // All checks come before the document is touched, so a failed call leaves version,
        // encoding and standalone as they were.
        if (!declaration.encoding.empty() && !EncodingSupported(declaration.encoding)) {
            ReportComError(TXML_E_FAIL, context, "System does not support the specified encoding.",
                           "libxml2");
            return 0;
        }
        // The document owns these strings: the old ones are freed before the copies replace them.
        // An empty encoding leaves the field null.
        xmlFree(const_cast<xmlChar*>(m_document->version));
        m_document->version = xmlStrdup(X(declaration.version));
        xmlFree(const_cast<xmlChar*>(m_document->encoding));
        m_document->encoding =
            declaration.encoding.empty() ? nullptr : xmlStrdup(X(declaration.encoding));
        m_document->standalone = declaration.standalone;
        m_hasDeclaration = true;
        return 1;
    }
    // For other targets, the name must be an NCName and must not be "xml" in any case, so "XmL" is
    // refused. The data may not contain "?>", which would end the instruction early.
    if (name.empty() || xmlValidateNCName(X(name), 0) != 0 || EqualsNoCaseAscii(name, "xml") ||
        text.find("?>") != std::string::npos) {
        ReportComError(TXML_E_FAIL, context, "Invalid processing instruction.", "libxml2");
        return 0;
    }
    // Empty data gives the instruction no content at all.
    xmlNode* node = xmlNewDocPI(m_document.get(), X(name), text.empty() ? nullptr : X(text));
    if (node == nullptr) {
        ReportComError(TXML_E_OUTOFMEMORY, context);
        return 0;
    }
    // Appended as the last child of the document node, so it follows the root element if one
    // exists.
    xmlAddChild(reinterpret_cast<xmlNode*>(m_document.get()), node);
    return 1;
}

// Each source file of TXml instantiates the members it defines.
template int TXmlBasic<TXmlNarrow>::CreateProcessingInstruction(const std::string&,
                                                                const std::string&);
template int TXmlBasic<TXmlWide>::CreateProcessingInstruction(const std::u16string&,
                                                              const std::u16string&);
