// TXml: XSL transformations.
#include "xml/TXmlInternal.h"

#include <libxslt/xsltutils.h>

#include <climits>
#include <mutex>

using namespace txml_detail;

namespace txml_detail {

// Creates a preferences object, owned by the caller, that forbids reading and writing files,
// creating directories and reading or writing the network. Null if libxslt cannot allocate it.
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
    // call_once runs the parser set-up, the libxslt error hook and the default preferences exactly
    // once, even when several threads get here together.
    std::call_once(once, [] {
        xmlInitParser();
        xsltSetGenericErrorFunc(nullptr, &ErrorCapture::OnXslt);
        // Kept for the life of the process as libxslt's default.
        xsltSetDefaultSecurityPrefs(ForbiddingPrefs());
    });
}

} // namespace txml_detail

namespace {

// Parses style-sheet text with the parser options of every document TXml reads.
constexpr int kStylesheetParseOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING;

// Applies a compiled style sheet to doc under the forbidding security preferences. Null on
// failure, with code set.
DocPtr Apply(xsltStylesheet* style, xmlDoc* doc, int32_t& code)
{
    // A transform context of its own lets the forbidding preferences be set for this one
    // application, besides the process default.
    TransformContextPtr transform(xsltNewTransformContext(style, doc));
    SecurityPrefsPtr prefs(ForbiddingPrefs());
    if (!transform || !prefs || xsltSetCtxtSecurityPrefs(prefs.get(), transform.get()) != 0) {
        code = TXML_E_OUTOFMEMORY;
        return nullptr;
    }
    DocPtr result(xsltApplyStylesheetUser(style, doc, nullptr, nullptr, nullptr, transform.get()));
    // A transformation that stops or fails can still return a partial tree; any state other than
    // XSLT_STATE_OK discards it and counts as failure.
    if (!result || transform->state != XSLT_STATE_OK) {
        code = TXML_E_FAIL;
        return nullptr;
    }
    return result;
}

// Writes a result tree as the style sheet's xsl:output says. False with code set on failure.
bool WriteResult(xmlDoc* result, xsltStylesheet* style, TXmlBytes& out, int32_t& code)
{
    xmlChar* text = nullptr;
    int length = 0;
    // On failure the buffer libxslt may have allocated is freed here; on success owned frees it
    // after the copy.
    if (xsltSaveResultToString(&text, &length, result, style) != 0 || length < 0) {
        xmlFree(text);
        code = TXML_E_UNEXPECTED;
        return false;
    }
    const XmlCharPtr owned(text);
    // out is replaced, not appended to; empty output leaves text null and out empty.
    out.assign(reinterpret_cast<const char*>(text),
               reinterpret_cast<const char*>(text) + (text ? length : 0));
    return true;
}

} // namespace

namespace txml_detail {

void FreeStylesheet(xsltStylesheet* style)
{
    xsltFreeStylesheet(style);
}

} // namespace txml_detail

// The earlier style sheet and error are cleared first, so a failed Compile leaves the object
// uncompiled with LastErrorCode and LastErrorText describing the failure. Returns 1 on success, 0
// on failure.
int TXmlStylesheet::Compile(const char* data, std::size_t size)
{
    InitialiseLibraries();
    m_style.reset();
    LastErrorText.clear();
    LastErrorCode = 0;
    ErrorCapture capture;
    const auto fail = [&](int32_t code, const std::string& problem) {
        LastErrorCode = code;
        LastErrorText = "TXmlStylesheet::Compile(): code = 0x" + Hex8(code) + ", " +
                        CodeMessage(code) + "\n" + problem;
        return 0;
    };
    // xmlReadMemory takes an int length, so sizes above INT_MAX are refused.
    if (data == nullptr || size == 0 || size > static_cast<std::size_t>(INT_MAX)) {
        return fail(TXML_E_FAIL, "The style sheet is empty or too large.");
    }
    DocPtr document(
        xmlReadMemory(data, static_cast<int>(size), nullptr, nullptr, kStylesheetParseOptions));
    if (!document) {
        // A parse failure's code is TXML_PARSE_ERROR_BASE with the low 16 bits of the captured
        // libxml2 error code.
        return fail(TXML_PARSE_ERROR_BASE | (capture.Code() & 0xFFFF), capture.AllMessages());
    }
    StylesheetPtr style(xsltParseStylesheetDoc(document.get()));
    if (!style) {
        return fail(TXML_E_FAIL, capture.AllMessages());
    }
    // Released only once parsing succeeded; if xsltParseStylesheetDoc returns null, document still
    // frees the tree.
    document.release(); // owned by the style sheet now
    if (style->errors != 0) {
        return fail(TXML_E_FAIL, capture.AllMessages());
    }
    m_style = std::move(style);
    return 1;
}

// Compiles the given node as a style sheet on every call, applies it to this document and writes
// the serialized result to out. A null node or no document returns 0 with nothing reported.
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
    // A document node or the root element copies the whole document; any other element becomes the
    // root of a new document through a deep copy; other node kinds fail.
    if (sheetNode->type == XML_DOCUMENT_NODE || sheetNode == xmlDocGetRootElement(sheetNode->doc)) {
        sheetCopy.reset(xmlCopyDoc(sheetNode->doc, 1));
    } else if (sheetNode->type == XML_ELEMENT_NODE) {
        sheetCopy.reset(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
        if (sheetCopy) {
            xmlNode* copy = xmlDocCopyNode(sheetNode, sheetCopy.get(), 1);
            if (copy == nullptr) {
                // sheetCopy frees the new, still empty document on this return.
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

    int32_t code = 0;
    const DocPtr result = Apply(style.get(), m_document.get(), code);
    if (!result) {
        return fail(code);
    }
    if (!WriteResult(result.get(), style.get(), out, code)) {
        return fail(code);
    }
    return 1;
}

template <class Flavour>
int TXmlBasic<Flavour>::Transform(const TXmlStylesheet& stylesheet, TXmlBasic& result)
{
    ErrorCapture capture;
    // TXML_E_FAIL stays the code when the style sheet is not compiled or this object has no
    // document.
    int32_t code = TXML_E_FAIL;
    DocPtr tree = stylesheet.IsCompiled() && m_document != nullptr
                      ? Apply(stylesheet.Raw(), m_document.get(), code)
                      : nullptr;
    if (!tree) {
        // The tree is built before result gives up its document, so result may be this object; on
        // failure a separate result is emptied while this object keeps its own document.
        if (&result != this) {
            result.ResetToEmptyDocument();
        }
        // A failure is reported on this object only when it holds a document.
        if (m_document != nullptr) {
            ReportComError(code, FromUtf8<String>("TransformNode()"),
                           stylesheet.IsCompiled() ? capture.AllMessages()
                                                   : "The style sheet is not compiled.",
                           capture.HasAnyMessage() ? "libxslt" : "");
        }
        return 0;
    }
    // The result tree is a document of its own: this one may be replaced by it.
    result.ReleaseDocument();
    result.ClearError();
    result.m_document = std::move(tree);
    // The result is marked as having an XML declaration.
    result.m_hasDeclaration = true;
    return 1;
}

template <class Flavour>
int TXmlBasic<Flavour>::Transform(const TXmlStylesheet& stylesheet, TXmlBytes& out)
{
    // No document returns 0 without a report.
    if (m_document == nullptr) {
        return 0;
    }
    ErrorCapture capture;
    int32_t code = TXML_E_FAIL;
    const DocPtr tree =
        stylesheet.IsCompiled() ? Apply(stylesheet.Raw(), m_document.get(), code) : nullptr;
    // Errors from Apply and from WriteResult both land here, with code set by whichever failed.
    if (!tree || !WriteResult(tree.get(), stylesheet.Raw(), out, code)) {
        ReportComError(code, FromUtf8<String>("TransformNode()"),
                       stylesheet.IsCompiled() ? capture.AllMessages()
                                               : "The style sheet is not compiled.",
                       capture.HasAnyMessage() ? "libxslt" : "");
        return 0;
    }
    return 1;
}

// Parses both byte buffers, transforms the source with the style sheet's document node, then
// parses the transformed bytes again and writes them with SaveToBuffer, so out takes TXml's own
// serialization rather than xsl:output. Output that is not well-formed XML, such as text output,
// fails at that parse. Returns 1 on success; on failure the text of each object whose
// LastErrorCode is negative is added on its own line and recorded through SetError.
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
template int TXmlBasic<TXmlNarrow>::Transform(const TXmlStylesheet&, TXmlBasic&);
template int TXmlBasic<TXmlWide>::Transform(const TXmlStylesheet&, TXmlBasic&);
template int TXmlBasic<TXmlNarrow>::Transform(const TXmlStylesheet&, TXmlBytes&);
template int TXmlBasic<TXmlWide>::Transform(const TXmlStylesheet&, TXmlBytes&);
