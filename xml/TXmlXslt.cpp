// TXml: XSL transformations.
#include "xml/TXmlInternal.h"

#include <libxslt/xsltutils.h>

#include <mutex>

using namespace txml_detail;

namespace txml_detail {

xsltSecurityPrefs* ForbiddingPrefs()
{
    xsltSecurityPrefs* prefs = xsltNewSecurityPrefs();
    if (prefs == nullptr) {
        return nullptr;
    }
    for (const auto option :
         {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
          XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK}) {
        xsltSetSecurityPrefs(prefs, option, xsltSecurityForbid);
    }
    return prefs;
}

void InitialiseLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xsltSetGenericErrorFunc(nullptr, &ErrorCapture::OnXslt);
        // Kept for the life of the process as libxslt's default.
        xsltSetDefaultSecurityPrefs(ForbiddingPrefs());
    });
}

} // namespace txml_detail

template <class Flavour> int TXmlBasic<Flavour>::TransformNode(TXmlNode stylesheet, TXmlBytes& out)
{
    if (!stylesheet || m_document == nullptr) {
        return 0;
    }
    const String context = FromUtf8<String>("TransformNode()");
    ErrorCapture capture;
    const auto fail = [&](int32_t code) {
        ReportComError(code, context, capture.AllMessages(),
                       capture.HasAnyMessage() ? "libxslt" : "");
        return 0;
    };

    // libxslt takes ownership of the document it compiles: give it a copy of the style sheet.
    xmlNode* sheetNode = stylesheet.Raw();
    DocPtr sheetCopy;
    if (sheetNode->type == XML_DOCUMENT_NODE || sheetNode == xmlDocGetRootElement(sheetNode->doc)) {
        sheetCopy.reset(xmlCopyDoc(sheetNode->doc, 1));
    } else if (sheetNode->type == XML_ELEMENT_NODE) {
        sheetCopy.reset(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
        if (sheetCopy) {
            xmlNode* copy = xmlDocCopyNode(sheetNode, sheetCopy.get(), 1);
            if (copy == nullptr) {
                return fail(TXML_E_OUTOFMEMORY);
            }
            xmlDocSetRootElement(sheetCopy.get(), copy);
        }
    } else {
        return fail(TXML_E_FAIL);
    }
    if (!sheetCopy) {
        return fail(TXML_E_OUTOFMEMORY);
    }
    StylesheetPtr style(xsltParseStylesheetDoc(sheetCopy.get()));
    if (!style) {
        return fail(TXML_E_FAIL);
    }
    sheetCopy.release(); // owned by the style sheet now
    if (style->errors != 0) {
        return fail(TXML_E_FAIL);
    }

    TransformContextPtr transform(xsltNewTransformContext(style.get(), m_document.get()));
    SecurityPrefsPtr prefs(ForbiddingPrefs());
    if (!transform || !prefs || xsltSetCtxtSecurityPrefs(prefs.get(), transform.get()) != 0) {
        return fail(TXML_E_OUTOFMEMORY);
    }
    DocPtr result(xsltApplyStylesheetUser(style.get(), m_document.get(), nullptr, nullptr, nullptr,
                                          transform.get()));
    if (!result || transform->state != XSLT_STATE_OK) {
        return fail(TXML_E_FAIL);
    }
    xmlChar* text = nullptr;
    int length = 0;
    if (xsltSaveResultToString(&text, &length, result.get(), style.get()) != 0 || length < 0) {
        xmlFree(text);
        return fail(TXML_E_UNEXPECTED);
    }
    const XmlCharPtr owned(text);
    out.assign(reinterpret_cast<const char*>(text),
               reinterpret_cast<const char*>(text) + (text ? length : 0));
    return 1;
}

template <class Flavour>
int TXmlBasic<Flavour>::TransformXsl(const TXmlBytes& source, TXmlBytes& out,
                                     const TXmlBytes& stylesheet)
{
    String text = FromUtf8<String>("TXml::TransformXsl");
    const String lineBreak = FromUtf8<String>("\n");
    TXmlBasic sourceXml;
    TXmlBasic sheetXml;
    if (source.empty() || stylesheet.empty()) {
        text += FromUtf8<String>(" parameters ('sourcexml','xsl')");
    } else if (sourceXml.LoadXml(source) && sheetXml.LoadXml(stylesheet)) {
        TXmlBytes intermediate;
        if (sourceXml.TransformNode(sheetXml.DocumentNode(), intermediate)) {
            TXmlBasic resultXml;
            if (resultXml.LoadXml(intermediate) && resultXml.SaveToBuffer(out)) {
                return 1;
            }
            if (resultXml.LastErrorCode < 0) {
                text += lineBreak + resultXml.LastErrorText;
            }
        }
    }
    if (sourceXml.LastErrorCode < 0) {
        text += lineBreak + sourceXml.LastErrorText;
    }
    if (sheetXml.LastErrorCode < 0) {
        text += lineBreak + sheetXml.LastErrorText;
    }
    SetError(TXML_NTE_FAIL, text);
    return 0;
}


// Each source file of TXml instantiates the members it defines.
template int TXmlBasic<TXmlNarrow>::TransformNode(TXmlNode, TXmlBytes&);
template int TXmlBasic<TXmlWide>::TransformNode(TXmlNode, TXmlBytes&);
template int TXmlBasic<TXmlNarrow>::TransformXsl(const TXmlBytes&, TXmlBytes&, const TXmlBytes&);
template int TXmlBasic<TXmlWide>::TransformXsl(const TXmlBytes&, TXmlBytes&, const TXmlBytes&);
