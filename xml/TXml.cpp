// TXml: the document and its nodes (creating, loading, saving, building, reading attributes).
#include "xml/TXmlInternal.h"

#include "platform/LastError.h"

#include <libxml/xmlsave.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace txml_detail;

namespace {

// Parser options: no network, no DTD loading, no entity substitution (so no external entity is
// ever read); whitespace is preserved.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING;

// Internal entities may expand to at most this much text beyond ten times the input.
constexpr std::size_t kEntityExpansionAllowance = 1000000;

// Length of the replacement text of entity name with nested references expanded. Loops are
// refused by the parser already; the depth limit only guards against surprises.
std::size_t ExpandedLength(xmlDoc* doc, const xmlChar* name,
                           std::map<std::string, std::size_t>& memo, int depth)
{
    // Lengths are capped at a quarter of SIZE_MAX, so sums of a few capped values still cannot
    // overflow, and callers compare against the allowance without wrapping.
    constexpr std::size_t kHuge = SIZE_MAX / 4;
    // Past 40 nested references the entity counts as huge, so a deep chain fails the size check
    // instead of recursing further.
    if (depth > 40) {
        return kHuge;
    }
    xmlEntity* entity = xmlGetDocEntity(doc, name);
    // A name with no declaration adds nothing to the total.
    if (entity == nullptr) {
        return 0;
    }
    // Predefined entities such as amp or lt stand for one character each.
    if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
        return 1;
    }
    const std::string key = FromXmlChar(name);
    // The memo is keyed by entity name. An entity referenced many times, or from many others, is
    // measured once, so measuring stays linear even when expansion is exponential.
    if (const auto it = memo.find(key); it != memo.end()) {
        return it->second;
    }
    std::size_t total = 0;
    const std::string content = FromXmlChar(entity->content);
    for (std::size_t i = 0; i < content.size(); ++i) {
        // Only named references are followed. Character references ("&#...;") and an '&' with no
        // ';' after it fall through and are counted one per byte of their text. Example: content
        // "ab&c;" where c is "xyz" gives 2 + 3 = 5.
        if (content[i] == '&' && i + 1 < content.size() && content[i + 1] != '#') {
            const std::size_t end = content.find(';', i);
            if (end != std::string::npos) {
                const std::string inner = content.substr(i + 1, end - i - 1);
                total += ExpandedLength(doc, X(inner), memo, depth + 1);
                // Saturates at the cap after each addition so repeated large inner lengths never
                // wrap.
                total = total > kHuge ? kHuge : total;
                // Skips past the ';' of the reference just measured.
                i = end;
                continue;
            }
        }
        ++total;
    }
    memo[key] = total;
    return total;
}

// Sums the expansion of every entity reference in the tree (attribute values included) and
// reports the line of the first reference.
void SumEntityReferences(xmlDoc* doc, xmlNode* node, std::map<std::string, std::size_t>& memo,
                         std::size_t& total, int& firstLine)
{
    // Walks the sibling chain starting at node, and recurses into attributes and children, so one
    // call on the document's first child covers the whole tree.
    for (xmlNode* child = node; child != nullptr; child = child->next) {
        if (child->type == XML_ENTITY_REF_NODE) {
            total += ExpandedLength(doc, child->name, memo, 0);
            // Same saturation as in ExpandedLength, so the grand total also stays bounded.
            total = total > SIZE_MAX / 4 ? SIZE_MAX / 4 : total;
            if (firstLine == 0) {
                // Only the first reference found sets the line, since firstLine stays nonzero
                // afterwards.
                firstLine = static_cast<int>(xmlGetLineNo(child));
            }
            continue; // the entity's own children belong to its declaration
        }
        if (child->type == XML_ELEMENT_NODE) {
            for (xmlAttr* attribute = child->properties; attribute != nullptr;
                 attribute = attribute->next) {
                // Attribute values are node lists of their own and may hold entity references too.
                SumEntityReferences(doc, attribute->children, memo, total, firstLine);
            }
        }
        if (child->type == XML_ELEMENT_NODE || child->type == XML_DOCUMENT_NODE) {
            SumEntityReferences(doc, child->children, memo, total, firstLine);
        }
    }
}

bool HasEntityDeclarations(xmlDoc* doc)
{
    // True only when the internal DTD subset has an entity table. Documents without one skip the
    // expansion check entirely.
    return doc->intSubset != nullptr && doc->intSubset->entities != nullptr;
}

bool CanHaveChildren(const xmlNode* node)
{
    // Document fragments are accepted as parents as well as elements and the document itself.
    return node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE ||
           node->type == XML_DOCUMENT_FRAG_NODE;
}

// A namespace declared on a new element that its new ancestors declare already is dropped.
void DropRedundantNamespace(xmlNode* element)
{
    xmlNs* own = element->nsDef;
    // Acts only in the plain case: the element declares exactly one namespace, uses it itself, and
    // has an element parent to inherit from.
    if (own == nullptr || own->next != nullptr || element->ns != own ||
        element->parent == nullptr || element->parent->type != XML_ELEMENT_NODE) {
        return;
    }
    // Looks up the same prefix from the parent outward. If it resolves to the same URI, the
    // element points at the inherited namespace and its own copy is freed. Each new element
    // otherwise gets NamespaceUri declared again, repeating xmlns on every child.
    xmlNs* inherited = xmlSearchNs(element->doc, element->parent, own->prefix);
    if (inherited != nullptr && xmlStrEqual(inherited->href, own->href)) {
        element->ns = inherited;
        element->nsDef = nullptr;
        xmlFreeNs(own);
    }
}

// Creates an element (not yet in the tree) with its namespace and text. On failure returns null
// with a code and a description of the problem.
xmlNode* NewElementNode(xmlDoc* doc, const std::string& qname, const std::string& uri,
                        const std::string& text, int32_t& code, std::string& problem)
{
    // Preset so every early failure below reports a general failure. Only the allocation failure
    // changes it.
    code = TXML_E_FAIL;
    if (qname.empty() || xmlValidateQName(X(qname), 0) != 0) {
        problem = "The name \"" + qname + "\" is not a valid element name.";
        return nullptr;
    }
    const std::size_t colon = qname.find(':');
    // A prefixed name needs a namespace URI to bind the prefix to.
    if (colon != std::string::npos && uri.empty()) {
        problem = "Reference to undeclared namespace prefix.";
        return nullptr;
    }
    // Example: "p:item" gives prefix "p" and local name "item". With no colon the prefix is empty
    // and the namespace becomes the default one.
    const std::string prefix = colon == std::string::npos ? std::string() : qname.substr(0, colon);
    const std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
    NodePtr element(xmlNewDocNode(doc, nullptr, X(local), nullptr));
    if (!element) {
        // Leaves problem empty. Callers then report the code with no libxml2 source.
        code = TXML_E_OUTOFMEMORY;
        return nullptr;
    }
    if (!uri.empty()) {
        xmlNs* ns = xmlNewNs(element.get(), X(uri), prefix.empty() ? nullptr : X(prefix));
        if (ns == nullptr) {
            problem = "Invalid namespace.";
            // Returning here lets the NodePtr free the half-built element.
            return nullptr;
        }
        xmlSetNs(element.get(), ns);
    }
    if (!text.empty()) {
        xmlNodeAddContentLen(element.get(), X(text), static_cast<int>(text.size()));
    }
    // Ownership passes to the caller, who must link it into the tree or free it.
    return element.release();
}

// Elements whose content an indented write leaves as it is: those holding text.
bool HoldsText(const xmlNode* element)
{
    // Any text, CDATA or entity reference child means mixed or text content. Whitespace there
    // would change the value, so the element is left untouched.
    for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE ||
            child->type == XML_ENTITY_REF_NODE) {
            return true;
        }
    }
    return false;
}

// A line break and the indentation of a level as libxml2 writes it: two blanks a level, for at
// most 30 levels.
std::string LineAndIndent(int level)
{
    // Example: level 2 gives a newline and four blanks. Level 40 is capped to 30, giving sixty
    // blanks.
    return "\n" + std::string(2 * static_cast<std::size_t>(std::min(level, 30)), ' ');
}

bool AppendText(xmlNode* before, xmlNode* parent, const std::string& text)
{
    // Owned by the NodePtr until it is linked, so a failed link frees it.
    NodePtr space(xmlNewDocTextLen(parent->doc, X(text), static_cast<int>(text.size())));
    if (!space) {
        return false;
    }
    // Never next to other text here, so the node is linked as it is, not merged.
    xmlNode* linked = before != nullptr ? xmlAddPrevSibling(before, space.get())
                                        : xmlAddChild(parent, space.get());
    // A null link result leaves space owning the node, which frees it on return.
    if (linked == nullptr) {
        return false;
    }
    // Linked, so the tree now owns the node.
    space.release();
    return true;
}

// The white space an indented write puts among the children of element (at level) and below.
bool IndentChildren(xmlNode* element, int level)
{
    // Because every element given white space then holds text, a second call on the same element
    // changes nothing.
    if (element->children == nullptr || HoldsText(element)) {
        return true;
    }
    // Example: an element at level 0 with children a and b becomes "\n  a\n  b\n". Each child is
    // preceded by its level's indent, and the closing break returns to the parent's level.
    const std::string inner = LineAndIndent(level + 1);
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (!AppendText(child, element, inner)) {
            return false;
        }
        // Nested elements are indented one level deeper, before moving on to the next sibling.
        if (child->type == XML_ELEMENT_NODE && !IndentChildren(child, level + 1)) {
            return false;
        }
    }
    return AppendText(nullptr, element, LineAndIndent(level));
}

// Reads the whole file; false with errno set on failure.
bool ReadWholeFile(const std::string& path, std::string& content)
{
    // Opening a directory for reading can succeed, which is why fstat checks for one next.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info
    {
    };
    // info is zeroed beforehand, so when fstat fails S_ISDIR is false and fstat's errno is kept. A
    // directory reports EISDIR.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = error;
        return false;
    }
    content.clear();
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A read interrupted by a signal is retried rather than treated as a failure.
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        // Zero bytes read marks end of file. Content then holds the complete file.
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}

// libxml2's output callback: no exception may cross libxml2, so running out of memory is a
// failed write (-1), which fails the save.
int WriteToVector(void* context, const char* buffer, int length)
{
    try {
        auto* out = static_cast<TXmlBytes*>(context);
        // Returning the full length tells libxml2 that every byte was taken.
        out->insert(out->end(), buffer, buffer + length);
        return length;
    } catch (...) {
        return -1;
    }
}

} // namespace

namespace txml_detail {

void FreeDoc(xmlDoc* doc)
{
    // Frees the document together with every node linked into its tree.
    xmlFreeDoc(doc);
}

} // namespace txml_detail

template <class Flavour>
TXmlBasic<Flavour>::TXmlBasic()
    : XmlDeclaration(FromUtf8<String>("version=\"1.0\" encoding=\"windows-1250\""))
{
    // Runs before any parsing or building through this object.
    InitialiseLibraries();
}

template <class Flavour> TXmlBasic<Flavour>::~TXmlBasic()
{
    ReleaseDocument();
}

template <class Flavour> void TXmlBasic<Flavour>::ReleaseDocument()
{
    // The XPath state refers to the document, so it goes before the document is freed.
    m_xpath.reset();
    for (xmlNode* node : m_created) {
        // Only created nodes still detached from this document are freed here. Nodes that were
        // appended belong to the tree and go with it. The document itself is reset last because
        // these nodes still point at it.
        if (node->parent == nullptr && node->doc == m_document.get()) {
            xmlFreeNode(node);
        }
    }
    m_created.clear();
    m_document.reset();
    // A later document built with New is saved without libxml2's own declaration until a parse
    // sets this again.
    m_hasDeclaration = false;
}

template <class Flavour> void TXmlBasic<Flavour>::ResetToEmptyDocument()
{
    ReleaseDocument();
    // Used after a failed load so the object still holds a usable empty document. Unlike Init it
    // leaves the error state alone, so the report that follows stands.
    m_document.reset(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
}

template <class Flavour> int TXmlBasic<Flavour>::Init()
{
    // Starts each Init with no error left from earlier calls.
    ClearError();
    ReleaseDocument();
    // Any previous document and its detached nodes are gone at this point, even if the new
    // allocation fails.
    m_document.reset(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    if (m_document == nullptr) {
        ReportComError(TXML_E_OUTOFMEMORY, FromUtf8<String>("Init()"));
        return 0;
    }
    return 1;
}

template <class Flavour>
int TXmlBasic<Flavour>::ParseInto(const char* data, std::size_t size, const std::string& url,
                                  const String& context)
{
    // libxml2 takes the length as an int, so larger inputs are refused before parsing.
    if (size > static_cast<std::size_t>(INT_MAX)) {
        ParseFailure failure{TXML_E_OUTOFMEMORY, 0, "The document is too large."};
        ReportParseError(&failure, context);
        return 0;
    }
    // Collects libxml2's error messages during this parse. Its line and first message feed the
    // report below.
    ErrorCapture capture;
    ParserContextPtr parser(xmlNewParserCtxt());
    if (!parser) {
        ReportComError(TXML_E_OUTOFMEMORY, context);
        return 0;
    }
    // A null data pointer is read as an empty string, so size 0 with null data is still passed as
    // a valid buffer.
    DocPtr doc(xmlCtxtReadMemory(parser.get(), data != nullptr ? data : "", static_cast<int>(size),
                                 url.empty() ? nullptr : url.c_str(), nullptr, kParseOptions));
    if (!doc) {
        // The previous document is dropped on any parse failure, not kept.
        ResetToEmptyDocument();
        if (capture.HasError()) {
            // The libxml2 error code, reduced to its low 16 bits, is combined with
            // TXML_PARSE_ERROR_BASE so callers can tell parse errors from system errors.
            ParseFailure failure{TXML_PARSE_ERROR_BASE | (capture.Code() & 0xFFFF), capture.Line(),
                                 capture.FirstMessage()};
            ReportParseError(&failure, context);
        } else {
            ReportParseError(nullptr, context);
        }
        return 0;
    }
    if (HasEntityDeclarations(doc.get())) {
        std::map<std::string, std::size_t> memo;
        std::size_t total = 0;
        int line = 0;
        SumEntityReferences(doc.get(), doc->children, memo, total, line);
        // Example: a 10,000-byte input may expand to at most 1,100,000 bytes through entity
        // references. The line of the first reference is reported.
        if (total > kEntityExpansionAllowance + 10 * size) {
            ResetToEmptyDocument();
            ParseFailure failure{TXML_PARSE_ERROR_BASE | XML_ERR_ENTITY_LOOP, line,
                                 "Entity references expand beyond the allowed size."};
            ReportParseError(&failure, context);
            return 0;
        }
    }
    // The old document is replaced only after the new one passed every check.
    ReleaseDocument();
    m_document = std::move(doc);
    // Parsed documents keep an XML declaration when saved again.
    m_hasDeclaration = true;
    return 1;
}

template <class Flavour> int TXmlBasic<Flavour>::Load(const std::u16string& path)
{
    // An empty path fails without setting any error.
    if (path.empty()) {
        return 0;
    }
    // A document is created first only when none exists. A failing Init has reported the error
    // already.
    if (m_document == nullptr && !Init()) {
        return 0;
    }
    ClearError();
    const std::string file = WideToMb(path);
    std::string content;
    if (!ReadWholeFile(file, content)) {
        // errno is converted first, before anything else can change it.
        const uint32_t error = PlatformErrorFromErrno(errno);
        ResetToEmptyDocument();
        std::string reason = PlatformErrorDescription(error);
        // Trailing line breaks of the system description are stripped so the message is a single
        // line.
        while (!reason.empty() && reason.back() == '\n') {
            reason.pop_back();
        }
        ParseFailure failure{TXmlCodeFromSystemError(error), 0, reason};
        ReportParseError(&failure, FromUtf8<String>("LoadFromFile()"));
        return 0;
    }
    // The file name becomes the parser's URL, so its messages and base URI refer to the file.
    return ParseInto(content.data(), content.size(), file, FromUtf8<String>("LoadFromFile()"));
}

template <class Flavour> int TXmlBasic<Flavour>::LoadXml(const char* data, std::size_t size)
{
    if (m_document == nullptr && !Init()) {
        return 0;
    }
    ClearError();
    return ParseInto(data, size, std::string(), FromUtf8<String>("LoadXml()"));
}

template <class Flavour> bool TXmlBasic<Flavour>::Serialise(TXmlBytes& out, const String& context)
{
    ErrorCapture capture;
    // Writes in the document's own encoding, as a parse recorded it.
    const char* encoding = reinterpret_cast<const char*>(m_document->encoding);
    int options = XML_SAVE_AS_XML;
    if (!m_hasDeclaration) {
        options |= XML_SAVE_NO_DECL;
    }
    TXmlBytes bytes;
    xmlSaveCtxt* save = xmlSaveToIO(&WriteToVector, nullptr, &bytes, encoding, options);
    if (save == nullptr) {
        ReportComError(TXML_E_FAIL, context, "System does not support the specified encoding.",
                       "libxml2");
        return false;
    }
    const long written = xmlSaveDoc(save, m_document.get());
    const int closed = xmlSaveClose(save);
    // A negative result from either call, or any message libxml2 emitted, fails the save. The
    // libxml2 source is named only when there is a message.
    if (written < 0 || closed < 0 || capture.HasError()) {
        ReportComError(TXML_E_FAIL, context, capture.AllMessages(),
                       capture.HasAnyMessage() ? "libxml2" : "");
        return false;
    }
    // out is changed only when serialising succeeded.
    out = std::move(bytes);
    return true;
}

template <class Flavour> int TXmlBasic<Flavour>::Save(const String& path)
{
    if (m_document == nullptr) {
        return 0;
    }
    ClearError();
    const String context = FromUtf8<String>("Save()");
    TXmlBytes bytes;
    // Serialised before the file is opened, so a failure here leaves any existing file unchanged.
    if (!Serialise(bytes, context)) {
        return 0;
    }
    const std::string file = ToUtf8(path);
    if (file.empty()) {
        ReportComError(TXmlCodeFromSystemError(ERROR_INVALID_PARAMETER), context);
        return 0;
    }
    // Written in place: an existing file keeps its mode (the data file handed over by the
    // plug-in is private to the user).
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        ReportComError(TXmlCodeFromSystemError(PlatformErrorFromErrno(errno)), context);
        return 0;
    }
    std::size_t done = 0;
    int error = 0;
    // Loops because write may take fewer bytes than asked. Interrupted writes are retried.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // A close failure is reported only when no write error came first, so the earlier cause wins.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ReportComError(TXmlCodeFromSystemError(PlatformErrorFromErrno(error)), context);
        return 0;
    }
    return 1;
}

template <class Flavour> int TXmlBasic<Flavour>::SaveToBuffer(TXmlBytes& out)
{
    if (m_document == nullptr) {
        return 0;
    }
    ClearError();
    TXmlBytes bytes;
    if (!Serialise(bytes, FromUtf8<String>("Save()"))) {
        return 0;
    }
    // Buffers over 4 GiB are refused, as callers take the size as 32 bits.
    if (bytes.size() > UINT32_MAX) {
        ReportComError(TXML_E_OUTOFMEMORY, FromUtf8<String>("Save()"));
        return 0;
    }
    out = std::move(bytes);
    return 1;
}

template <class Flavour> int TXmlBasic<Flavour>::New(const String& rootName, const String& comment)
{
    // An empty root name fails without setting any error.
    if (rootName.empty()) {
        return 0;
    }
    if (m_document == nullptr && !Init()) {
        return 0;
    }
    ClearError();
    // Processing instructions for the declaration and stylesheet come before the root element, in
    // this order, so the declaration is written first.
    if (!XmlDeclaration.empty() &&
        !CreateProcessingInstruction(FromUtf8<String>("xml"), XmlDeclaration)) {
        return 0;
    }
    if (!StylesheetData.empty() &&
        !CreateProcessingInstruction(FromUtf8<String>("xml-stylesheet"), StylesheetData)) {
        return 0;
    }
    const String context = FromUtf8<String>("New()");
    // A document that already has a root refuses a second one, so New works once per document.
    if (xmlDocGetRootElement(m_document.get()) != nullptr) {
        ReportComError(TXML_E_FAIL, context,
                       "Only one top level element is allowed in an XML document.", "libxml2");
        return 0;
    }
    int32_t code = 0;
    std::string problem;
    xmlNode* root = NewElementNode(m_document.get(), ToUtf8(rootName), ToUtf8(NamespaceUri),
                                   std::string(), code, problem);
    if (root == nullptr) {
        ReportComError(code, context, problem, problem.empty() ? "" : "libxml2");
        return 0;
    }
    // The comment, if any, is added after this root, so it follows the root element in the output.
    xmlAddChild(reinterpret_cast<xmlNode*>(m_document.get()), root);
    if (!comment.empty()) {
        const std::string text = ToUtf8(comment);
        // XML forbids "--" inside a comment and a '-' just before its end.
        if (text.find("--") != std::string::npos || text.back() == '-') {
            ReportComError(TXML_E_FAIL, context,
                           "A comment may not contain \"--\" or end with \"-\".", "libxml2");
            return 0;
        }
        xmlNode* node = xmlNewDocComment(m_document.get(), X(text));
        if (node == nullptr) {
            ReportComError(TXML_E_OUTOFMEMORY, context);
            return 0;
        }
        xmlAddChild(reinterpret_cast<xmlNode*>(m_document.get()), node);
    }
    return 1;
}

template <class Flavour>
TXmlNode TXmlBasic<Flavour>::CreateElement(const String& name, const String& text)
{
    const String context = FromUtf8<String>("CreateElement()");
    if (m_document == nullptr) {
        ReportComError(TXML_E_FAIL, context, "There is no document.");
        return TXmlNode();
    }
    int32_t code = 0;
    std::string problem;
    xmlNode* element = NewElementNode(m_document.get(), ToUtf8(name), ToUtf8(NamespaceUri),
                                      ToUtf8(text), code, problem);
    if (element == nullptr) {
        ReportComError(code, context, problem, problem.empty() ? "" : "libxml2");
        return TXmlNode();
    }
    // Kept in m_created so that ReleaseDocument frees it if it is never appended.
    m_created.push_back(element);
    return TXmlNode(element);
}

template <class Flavour>
TXmlNode TXmlBasic<Flavour>::AddElement(const String& name, TXmlNode parent)
{
    return AddElementImpl(name, String(), Attributes(), parent);
}

template <class Flavour>
TXmlNode TXmlBasic<Flavour>::AddElement(const String& name, const String& text, TXmlNode parent)
{
    return AddElementImpl(name, text, Attributes(), parent);
}

template <class Flavour>
TXmlNode TXmlBasic<Flavour>::AddElement(const String& name, const String& text,
                                        const Attributes& attributes, TXmlNode parent)
{
    return AddElementImpl(name, text, attributes, parent);
}

template <class Flavour>
TXmlNode TXmlBasic<Flavour>::AddElementImpl(const String& name, const String& text,
                                            const Attributes& attributes, TXmlNode parent)
{
    ClearError();
    // Only the full-report flavour puts the element name into the error context.
    const String context = Flavour::kFullReports ? FromUtf8<String>("AddElement():name=") + name
                                                 : FromUtf8<String>("AddElement()");
    if (m_document == nullptr) {
        ReportComError(TXML_E_FAIL, context, "There is no document.");
        return TXmlNode();
    }
    int32_t code = 0;
    std::string problem;
    // Freed here unless it is appended.
    NodePtr element(NewElementNode(m_document.get(), ToUtf8(name), ToUtf8(NamespaceUri),
                                   ToUtf8(text), code, problem));
    if (!element) {
        ReportComError(code, context, problem, problem.empty() ? "" : "libxml2");
        return TXmlNode();
    }

    // Each attribute is validated as a qualified name. xmlns and xmlns:prefix become namespace
    // declarations on the element rather than plain attributes.
    for (const auto& [attributeName, attributeValue] : attributes) {
        const std::string qname = ToUtf8(attributeName);
        const std::string value = ToUtf8(attributeValue);
        bool set = !qname.empty() && xmlValidateQName(X(qname), 0) == 0;
        if (set && (qname == "xmlns" || qname.rfind("xmlns:", 0) == 0)) {
            // Example: "xmlns:a" gives prefix "a", since "xmlns:" is six characters. Plain "xmlns"
            // declares the default namespace.
            const std::string prefix = qname == "xmlns" ? std::string() : qname.substr(6);
            set =
                xmlNewNs(element.get(), X(value), prefix.empty() ? nullptr : X(prefix)) != nullptr;
        } else if (set) {
            set = xmlSetProp(element.get(), X(qname), X(value)) != nullptr;
        }
        // The first attribute that fails stops the call. The element is freed by its NodePtr and
        // nothing is appended.
        if (!set) {
            if constexpr (Flavour::kFullReports) {
                ReportComError(TXML_NTE_FAIL, context);
            } else {
                SetError(TXML_NTE_FAIL,
                         FromUtf8<String>("TXml::AddElement(): setAttribute() failed"));
            }
            return TXmlNode();
        }
    }

    // Without a parent the element goes under the root element. A document with no root therefore
    // fails here.
    xmlNode* target = parent ? parent.Raw() : xmlDocGetRootElement(m_document.get());
    if (target == nullptr) {
        ReportComError(TXML_E_FAIL, context, "The document has no root element.", "libxml2");
        return TXmlNode();
    }
    if (!CanHaveChildren(target)) {
        ReportComError(TXML_E_FAIL, context, "The parent node cannot have child elements.",
                       "libxml2");
        return TXmlNode();
    }
    // A node from another document cannot take this document's element.
    if (target->doc != m_document.get()) {
        ReportComError(TXML_E_FAIL, context, "The parent node belongs to another document.",
                       "libxml2");
        return TXmlNode();
    }
    // The document node as parent is allowed only while there is no root, keeping a single
    // top-level element.
    if (target->type == XML_DOCUMENT_NODE && xmlDocGetRootElement(m_document.get()) != nullptr) {
        ReportComError(TXML_E_FAIL, context,
                       "Only one top level element is allowed in an XML document.", "libxml2");
        return TXmlNode();
    }
    xmlNode* appended = xmlAddChild(target, element.get());
    if (appended == nullptr) {
        ReportComError(TXML_E_FAIL, context);
        return TXmlNode();
    }
    // The tree owns the element only once xmlAddChild succeeds, so the release comes after that
    // check.
    element.release();
    // Runs after linking because the check needs the new parent's declarations.
    DropRedundantNamespace(appended);
    return TXmlNode(appended);
}

template <class Flavour>
int TXmlBasic<Flavour>::GetElmAttr(const String& name, String& out, TXmlNode element)
{
    if (!element) {
        return 0;
    }
    const std::string wanted = ToUtf8(name);
    xmlNode* node = element.Raw();
    // Real attributes are searched first, then namespace declarations, which are matched under
    // their written names "xmlns" or "xmlns:p".
    if (node->type == XML_ELEMENT_NODE) {
        for (xmlAttr* attribute = node->properties; attribute != nullptr;
             attribute = attribute->next) {
            if (TXmlNode(reinterpret_cast<xmlNode*>(attribute)).Name() == wanted) {
                out = NodeText(TXmlNode(reinterpret_cast<xmlNode*>(attribute)));
                return 1;
            }
        }
        for (xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
            const std::string declared =
                ns->prefix != nullptr ? "xmlns:" + FromXmlChar(ns->prefix) : "xmlns";
            if (declared == wanted) {
                out = FromUtf8<String>(FromXmlChar(ns->href));
                return 1;
            }
        }
    }
    // A missing attribute and a node that is not an element both report failure with the wanted
    // name.
    const String errorContext = FromUtf8<String>("GetElmAttr():name=") + name;
    if constexpr (Flavour::kFullReports) {
        ReportComError(TXML_NTE_FAIL, errorContext);
    } else {
        SetError(TXML_NTE_FAIL, errorContext);
    }
    return 0;
}

template <class Flavour> int TXmlBasic<Flavour>::IndentAsWritten(TXmlNode node)
{
    xmlNode* element = node.Raw();
    // Only elements of this document are indented. Anything else returns 0 without an error.
    if (element == nullptr || element->type != XML_ELEMENT_NODE ||
        element->doc != m_document.get()) {
        return 0;
    }
    int level = 0;
    // The level is the number of element ancestors. Example: a child of the root gets level 1, so
    // its children are indented by four blanks.
    for (const xmlNode* ancestor = element->parent;
         ancestor != nullptr && ancestor->type == XML_ELEMENT_NODE; ancestor = ancestor->parent) {
        // Inside an ancestor that holds text, indentation would alter content, so nothing is added
        // and the call still succeeds.
        if (HoldsText(ancestor)) {
            return 1; // the whole subtree is written as it is
        }
        ++level;
    }
    if (!IndentChildren(element, level)) {
        ReportComError(TXML_E_OUTOFMEMORY, FromUtf8<String>("IndentAsWritten()"));
        return 0;
    }
    return 1;
}

template <class Flavour> bool TXmlBasic<Flavour>::DeclaresEntities() const
{
    // Tells whether the current document carries an entity table in its internal subset.
    return m_document != nullptr && HasEntityDeclarations(m_document.get());
}

template <class Flavour> TXmlNode TXmlBasic<Flavour>::DocumentNode() const
{
    // Wraps the document itself as a node. It is null when there is no document.
    return TXmlNode(reinterpret_cast<xmlNode*>(m_document.get()));
}

template <class Flavour> TXmlNode TXmlBasic<Flavour>::RootElement() const
{
    // Empty when there is no document or it has no root element yet.
    return TXmlNode(m_document != nullptr ? xmlDocGetRootElement(m_document.get()) : nullptr);
}

template <class Flavour>
typename TXmlBasic<Flavour>::String TXmlBasic<Flavour>::NodeName(TXmlNode node)
{
    // Converts the node's UTF-8 name to this flavour's string type.
    return FromUtf8<String>(node.Name());
}

template <class Flavour>
typename TXmlBasic<Flavour>::String TXmlBasic<Flavour>::NodeText(TXmlNode node)
{
    // Converts the node's UTF-8 text to this flavour's string type.
    return FromUtf8<String>(node.Text());
}

// The class and the members defined here; the other source files of TXml instantiate their own
// members.
template class TXmlBasic<TXmlNarrow>;
// Both the narrow and the wide flavour get these members compiled here.
template class TXmlBasic<TXmlWide>;
