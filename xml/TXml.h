// TXml: the XML document wrapper of both deliverables, over libxml2 and libxslt.
//
// One object owns one document and offers reading, building, saving and transforming. No
// operation throws: a failure returns 0 or a null node and leaves a text and a negative 32-bit
// code in LastErrorText / LastErrorCode.
//
// Two flavours share one core:
//   TXml  - narrow UTF-8 strings; the plug-in. A missing node or attribute and a failed
//           attribute set are reported in full ("TXml::<context>error: code = 0x80090020, ...")
//           and handed to the logger set with SetXmlLogger.
//   TXmlW - UTF-16 strings; the form program. Those cases leave a short text and code
//           0x80090020 without logging, and nothing it reports is logged.
//
// Parsing is safe for input from outside: no network, no DTD loading, no external entities;
// entity expansion bombs are refused as parse errors. Style sheets may not read or write files,
// create directories or use the network.
#pragma once

#include "platform/CHandle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct _xmlNode;
struct _xmlDoc;
struct _xmlXPathContext;
struct _xsltStylesheet;

namespace txml_detail {
/// Owners of the libxml2 and libxslt handles that TXml objects keep (the others are in
/// xml/XmlHandles.h). The free functions wrap libxml2's, whose header this one does not include.
void FreeDoc(_xmlDoc* doc);
void FreeXPathContext(_xmlXPathContext* context);
void FreeStylesheet(_xsltStylesheet* style);
using DocPtr = TCHandle<_xmlDoc, FreeDoc>;
using XPathContextPtr = TCHandle<_xmlXPathContext, FreeXPathContext>;
using StylesheetPtr = TCHandle<_xsltStylesheet, FreeStylesheet>;
} // namespace txml_detail

/// Failure codes (HRESULT values) stored in LastErrorCode.
inline constexpr int32_t TXML_E_FAIL = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t TXML_E_UNEXPECTED = static_cast<int32_t>(0x8000FFFFu);
inline constexpr int32_t TXML_E_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
/// "Not found" and a failed attribute set.
inline constexpr int32_t TXML_NTE_FAIL = static_cast<int32_t>(0x80090020u);
/// Parse errors carry TXML_PARSE_ERROR_BASE plus libxml2's error number.
inline constexpr int32_t TXML_PARSE_ERROR_BASE = static_cast<int32_t>(0xC00C0000u);

/// The code of a system error number (see platform/LastError.h): 0x8007xxxx.
constexpr int32_t TXmlCodeFromSystemError(uint32_t error)
{
    return error == 0 ? 0 : static_cast<int32_t>(0x80070000u | (error & 0xFFFFu));
}

/// Sets the receiver of every error text that TXml (the narrow flavour) reports; an empty
/// function discards them (the default). Safe to call from any thread.
void SetXmlLogger(std::function<void(const std::string&)> logger);

/// A node of a document, not owning it: the document owns its nodes, and a node stays valid
/// until its document is released or replaced (Init, Load, LoadXml, destruction).
class TXmlNode
{
public:
    /// DOM node type numbers returned by Type().
    enum NodeType
    {
        NullNode = 0,
        ElementNode = 1,
        AttributeNode = 2,
        TextNode = 3,
        CDataNode = 4,
        EntityReferenceNode = 5,
        ProcessingInstructionNode = 7,
        CommentNode = 8,
        DocumentNode = 9,
        DocumentTypeNode = 10,
        DocumentFragmentNode = 11
    };

    TXmlNode() = default;
    explicit TXmlNode(_xmlNode* node) : m_node(node) {}

    explicit operator bool() const { return m_node != nullptr; }
    bool IsNull() const { return m_node == nullptr; }
    _xmlNode* Raw() const { return m_node; }
    bool operator==(const TXmlNode& other) const = default;

    /// DOM node type (ElementNode, TextNode, ...); NullNode for a null node.
    int Type() const;
    /// Node name (qualified name for elements and attributes, "#text" for text...), UTF-8.
    std::string Name() const;
    std::u16string NameW() const;
    /// Text of the node: the concatenated text of the node and its descendants, UTF-8.
    std::string Text() const;
    std::u16string TextW() const;

private:
    _xmlNode* m_node = nullptr;
};

using TXmlNodeList = std::vector<TXmlNode>;
using TXmlBytes = std::vector<char>;

/// A compiled XSLT 1.0 style sheet, to transform any number of documents without parsing and
/// compiling its text again (TXmlBasic::Transform). Like every style sheet TXml runs, it may not
/// read or write files, create directories or use the network.
class TXmlStylesheet
{
public:
    TXmlStylesheet() = default;
    TXmlStylesheet(const TXmlStylesheet&) = delete;
    TXmlStylesheet& operator=(const TXmlStylesheet&) = delete;

    /// Parses and compiles the style-sheet text, replacing what was compiled before. 1 compiled;
    /// 0 not, with the reason (UTF-8) and a negative code in LastErrorText / LastErrorCode.
    int Compile(const char* data, std::size_t size);
    int Compile(const std::string& text) { return Compile(text.data(), text.size()); }

    bool IsCompiled() const { return m_style != nullptr; }
    _xsltStylesheet* Raw() const { return m_style.get(); }

    std::string LastErrorText;
    int32_t LastErrorCode = 0;

private:
    txml_detail::StylesheetPtr m_style;
};

/// Flavour tags of TXmlBasic.
struct TXmlNarrow
{
    using String = std::string;
    static constexpr bool kFullReports = true;
};
struct TXmlWide
{
    using String = std::u16string;
    static constexpr bool kFullReports = false;
};

template <class Flavour> class TXmlBasic
{
public:
    using String = typename Flavour::String;
    using Attributes = std::vector<std::pair<String, String>>;

    TXmlBasic();
    virtual ~TXmlBasic();
    TXmlBasic(const TXmlBasic&) = delete;
    TXmlBasic& operator=(const TXmlBasic&) = delete;

    /// Creates a fresh, empty document, releasing any previous one. 1 success, 0 failure.
    int Init();

    /// Loads the file at path (UTF-16 in both flavours). 0 for an empty path (no error set),
    /// a missing file or malformed XML (parse error under "LoadFromFile()"); after a failed
    /// load the document is empty.
    int Load(const std::u16string& path);

    /// Loads XML from bytes; the encoding comes from the bytes' own declaration. An empty
    /// buffer is a parse error. Failures are reported under "LoadXml()".
    int LoadXml(const char* data, std::size_t size);
    int LoadXml(const TXmlBytes& data) { return LoadXml(data.data(), data.size()); }

    /// Writes the document to the file at path, in the encoding of its declaration.
    /// 0 without a document (no error set) or when the file cannot be written ("Save()").
    int Save(const String& path);

    /// Serialises the document into out (replacing its content), as Save writes it.
    int SaveToBuffer(TXmlBytes& out);

    /// Makes a new document: the xml declaration from XmlDeclaration (when not empty), an
    /// xml-stylesheet instruction from StylesheetData (when not empty), the root element, and
    /// the comment after the root element (when not empty). 0 for an empty root name.
    int New(const String& rootName, const String& comment = String());

    /// Appends a processing instruction to the document. The target "xml" sets the document's
    /// declaration (version, encoding, standalone), which must come before any other node.
    int CreateProcessingInstruction(const String& target, const String& data);

    /// Creates an element (in NamespaceUri when set) holding text; not yet in the tree. An
    /// element never appended is released with the document.
    TXmlNode CreateElement(const String& name, const String& text);

    /// Creates an element with text and attributes (set in list order) and appends it to parent,
    /// or to the root element when parent is null. Returns the appended node or null.
    TXmlNode AddElement(const String& name, TXmlNode parent = TXmlNode());
    TXmlNode AddElement(const String& name, const String& text, TXmlNode parent = TXmlNode());
    TXmlNode AddElement(const String& name, const String& text, const Attributes& attributes,
                        TXmlNode parent = TXmlNode());

    /// Nodes matching path (XPath 1.0), in document order. With a context node the path is
    /// evaluated from it; without one the elements at the path anywhere below the document
    /// ("a/b" as "//a/b"; a path starting with '/' as given). Empty on failure or no document.
    TXmlNodeList GetNodes(const String& path, TXmlNode context = TXmlNode());

    /// Text of the first node matching path (from context, else from the document); an empty
    /// path means the context node itself. 1 found; 0 not found (out unchanged).
    int GetElmData(const String& path, String& out, TXmlNode context = TXmlNode());
    /// As above, then reads a decimal integer (leading blanks, optional sign, digits) from the
    /// start of the text; a text without digits gives 0.
    int GetElmData(const String& path, int& out, TXmlNode context = TXmlNode());

    /// First node matching path, or null (no error set when nothing matches).
    TXmlNode GetElmNode(const String& path, TXmlNode context = TXmlNode());

    /// Value of the attribute name of element. 1 found; 0 for a null element or a missing
    /// attribute (out unchanged).
    int GetElmAttr(const String& name, String& out, TXmlNode element);

    /// Transforms this document with the style sheet whose document (or node of it) is given,
    /// writing the serialised result (as the style sheet's xsl:output says) into out.
    int TransformNode(TXmlNode stylesheet, TXmlBytes& out);

    /// Transforms source bytes with style-sheet bytes; out receives the result loaded and
    /// serialised again by this class. On failure the error text starts with
    /// "TXml::TransformXsl" and the code is TXML_NTE_FAIL.
    int TransformXsl(const TXmlBytes& source, TXmlBytes& out, const TXmlBytes& stylesheet);

    /// Transforms this document with a compiled style sheet into result, whose document is
    /// replaced by the result tree: nothing is written out or parsed again. result may be this
    /// object. On failure the failure is reported on this object under "TransformNode()" and
    /// result (when another object) holds an empty document.
    int Transform(const TXmlStylesheet& stylesheet, TXmlBasic& result);
    /// Transforms this document with a compiled style sheet and writes the result into out as
    /// the style sheet's xsl:output says, as TransformNode does. Failures as above.
    int Transform(const TXmlStylesheet& stylesheet, TXmlBytes& out);

    /// Adds below element the white space that writing the document indented
    /// (xsl:output indent="yes") puts there, as text nodes: the line breaks and the two blanks a
    /// level before each child and before the end tag of every element that holds only elements,
    /// comments and processing instructions, below an ancestry whose elements hold no text
    /// either. The subtree then reads as it would after such a write and a load. 0 for a node
    /// that is not an element of this document.
    int IndentAsWritten(TXmlNode element);

    /// Stores code and text as the last error without logging.
    void SetError(int32_t code, const String& text);

    /// Copy of LastErrorText.
    String GetErrorText() const { return LastErrorText; }

    /// The document node (null without a document) and the root element (null when none).
    TXmlNode DocumentNode() const;
    TXmlNode RootElement() const;
    bool HasDocument() const { return m_document != nullptr; }
    /// Whether the document declares entities of its own (in its internal subset). References
    /// to them stay references in the tree; a copy of them elsewhere, written out, refers to
    /// entities that its document does not declare.
    bool DeclaresEntities() const;

    /// Name and text of a node in this flavour's strings (empty for a null node).
    static String NodeName(TXmlNode node);
    static String NodeText(TXmlNode node);

    /// Text of the last failure.
    String LastErrorText;
    /// Code of the last failure; negative means failure, 0 none.
    int32_t LastErrorCode = 0;
    /// Data of the xml declaration that New writes.
    String XmlDeclaration;
    /// Data of the xml-stylesheet instruction that New writes when not empty.
    String StylesheetData;
    /// Namespace URI given to every element this object creates; empty means none.
    String NamespaceUri;

protected:
    /// The libxml2 document (null before Init), for derived message classes.
    _xmlDoc* Document() const { return m_document.get(); }

    /// Reports a failure of an operation: builds the full error text
    /// ("TXml::" + context + "error: code = 0x........, <message>\n\nsource = ...\n
    /// description = ...\n"), stores it with code and hands it to the logger (narrow flavour).
    /// Empty source or description are written as "null".
    void ReportComError(int32_t code, const String& context, const std::string& description = {},
                        const std::string& source = {});

    /// Clears LastErrorText and LastErrorCode.
    void ClearError();

private:
    struct ParseFailure;
    int ParseInto(const char* data, std::size_t size, const std::string& url,
                  const String& context);
    void ReportParseError(const ParseFailure* failure, const String& context);
    void Report(const String& text, int32_t code);
    void ReleaseDocument();
    // After a failed load: an empty document, so that nothing of the old content is read as new.
    void ResetToEmptyDocument();
    bool Serialise(TXmlBytes& out, const String& context);
    _xmlNode* FindFirst(const String& path, TXmlNode context, const String& errorContext,
                        bool& failed);
    TXmlNode AddElementImpl(const String& name, const String& text, const Attributes& attributes,
                            TXmlNode parent);
    // The XPath context of this object's document (made on first use and kept with the
    // document), or, for a node of another document, a new one held by temporary.
    _xmlXPathContext* XPathContextFor(_xmlDoc* doc, txml_detail::XPathContextPtr& temporary);

    txml_detail::DocPtr m_document;
    // Kept for the document's look-ups: a new context registers every XPath function anew.
    txml_detail::XPathContextPtr m_xpath;
    // Whether the document carries an xml declaration to be written when it is saved.
    bool m_hasDeclaration = false;
    // Elements created by CreateElement; those still without a parent are freed with the document.
    std::vector<_xmlNode*> m_created;
};

extern template class TXmlBasic<TXmlNarrow>;
extern template class TXmlBasic<TXmlWide>;

/// The plug-in's flavour: narrow UTF-8 strings.
using TXml = TXmlBasic<TXmlNarrow>;
/// The form program's flavour: UTF-16 strings.
using TXmlW = TXmlBasic<TXmlWide>;
