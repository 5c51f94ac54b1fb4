#include "xml/TXml.h"

#include "platform/AsciiText.h"
#include "platform/Encoding.h"
#include "platform/LastError.h"
#include "xml/XmlHandles.h"

#include <libxml/encoding.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxslt/xsltutils.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace txml_detail;

namespace {

// ---------------------------------------------------------------------------------------------
// Strings: the narrow flavour is UTF-8 already (invalid sequences are replaced so that libxml2
// never sees malformed text); the wide flavour converts.

std::string ToUtf8(const std::string& text)
{
    return WideToMb(MbToWide(text, CP_UTF8));
}

std::string ToUtf8(const std::u16string& text)
{
    return WideToMb(text);
}

template <class String> String FromUtf8(const std::string& text);

template <> std::string FromUtf8<std::string>(const std::string& text)
{
    return text;
}

template <> std::u16string FromUtf8<std::u16string>(const std::string& text)
{
    return MbToWide(text, CP_UTF8);
}

const xmlChar* X(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

std::string FromXmlChar(const xmlChar* text)
{
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

std::string Hex8(int32_t code)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<uint32_t>(code));
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// Logger of the narrow flavour.

std::mutex g_loggerMutex;
std::function<void(const std::string&)> g_logger;

void LogText(const std::string& text)
{
    std::function<void(const std::string&)> logger;
    {
        const std::lock_guard<std::mutex> lock(g_loggerMutex);
        logger = g_logger;
    }
    if (logger) {
        logger(text);
    }
}

// ---------------------------------------------------------------------------------------------
// Error capture: libxml2 keeps its error handlers per thread, so each operation installs its
// own for its duration; libxslt's compile-time handler is process-wide and forwards to the
// capture of the calling thread.

class ErrorCapture;
thread_local ErrorCapture* t_capture = nullptr;

class ErrorCapture
{
public:
    ErrorCapture()
        : m_previous(t_capture), m_oldStructured(xmlStructuredError),
          m_oldStructuredContext(xmlStructuredErrorContext), m_oldGeneric(xmlGenericError),
          m_oldGenericContext(xmlGenericErrorContext)
    {
        t_capture = this;
        xmlSetStructuredErrorFunc(this, &ErrorCapture::OnStructured);
        xmlSetGenericErrorFunc(this, &ErrorCapture::OnGeneric);
    }
    ~ErrorCapture()
    {
        xmlSetStructuredErrorFunc(m_oldStructuredContext, m_oldStructured);
        xmlSetGenericErrorFunc(m_oldGenericContext, m_oldGeneric);
        t_capture = m_previous;
    }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    bool HasError() const { return m_hasError; }
    int Code() const { return m_code; }
    int Line() const { return m_line; }
    const std::string& FirstMessage() const { return m_firstMessage; }
    // Every message, one per line, for descriptions of failures.
    std::string AllMessages() const
    {
        std::string text = m_messages;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
            text.pop_back();
        }
        return text;
    }

    static void OnStructured(void* context, xmlErrorPtr error)
    {
        auto* self = static_cast<ErrorCapture*>(context);
        if (self == nullptr || error == nullptr || error->level < XML_ERR_ERROR) {
            return;
        }
        std::string message = FromXmlChar(reinterpret_cast<const xmlChar*>(error->message));
        while (!message.empty() && message.back() == '\n') {
            message.pop_back();
        }
        if (!self->m_hasError) {
            self->m_hasError = true;
            self->m_code = error->code;
            self->m_line = error->line;
            self->m_firstMessage = message;
        }
        self->Append(message);
    }

    static void OnGeneric(void* context, const char* format, ...)
    {
        auto* self = static_cast<ErrorCapture*>(context);
        if (self == nullptr || format == nullptr) {
            return;
        }
        char buffer[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        self->m_messages += buffer;
        self->m_hasGeneric = true;
    }

    static void OnXslt(void*, const char* format, ...)
    {
        ErrorCapture* self = t_capture;
        if (self == nullptr || format == nullptr) {
            return;
        }
        char buffer[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        self->m_messages += buffer;
        self->m_hasGeneric = true;
    }

    bool HasAnyMessage() const { return m_hasError || m_hasGeneric; }

private:
    void Append(const std::string& message)
    {
        m_messages += message;
        m_messages += '\n';
    }

    ErrorCapture* m_previous;
    xmlStructuredErrorFunc m_oldStructured;
    void* m_oldStructuredContext;
    xmlGenericErrorFunc m_oldGeneric;
    void* m_oldGenericContext;
    bool m_hasError = false;
    bool m_hasGeneric = false;
    int m_code = 0;
    int m_line = 0;
    std::string m_firstMessage;
    std::string m_messages;
};

// One-time set-up of the libraries: parser initialisation and the style-sheet security
// defaults that also govern xsl:import and xsl:include while a style sheet is compiled.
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

// ---------------------------------------------------------------------------------------------
// Messages of failure codes, as the system's message table gives them.

std::string CodeMessage(int32_t code)
{
    const auto value = static_cast<uint32_t>(code);
    switch (value) {
    case 0x80004005u:
        return "Unspecified error";
    case 0x8000FFFFu:
        return "Catastrophic failure";
    case 0x80004001u:
        return "Not implemented";
    case 0x80070057u:
        return "The parameter is incorrect.";
    case 0x8007000Eu:
        return "Not enough memory resources are available to complete this operation.";
    case 0x80090020u:
        return "An internal error occurred.";
    default:
        break;
    }
    if ((value & 0xFFFF0000u) == 0x80070000u) {
        std::string text = PlatformErrorDescription(value & 0xFFFFu);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        if (!text.empty()) {
            return text;
        }
    }
    char buffer[64];
    if (value > 0x80040200u && value <= 0x80040200u + 65023u) {
        std::snprintf(buffer, sizeof buffer, "IDispatch error #%d",
                      static_cast<int>(value - 0x80040200u));
    } else {
        std::snprintf(buffer, sizeof buffer, "Unknown error 0x%0lX",
                      static_cast<unsigned long>(value));
    }
    return buffer;
}

// ---------------------------------------------------------------------------------------------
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
    constexpr std::size_t kHuge = SIZE_MAX / 4;
    if (depth > 40) {
        return kHuge;
    }
    xmlEntity* entity = xmlGetDocEntity(doc, name);
    if (entity == nullptr) {
        return 0;
    }
    if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
        return 1;
    }
    const std::string key = FromXmlChar(name);
    if (const auto it = memo.find(key); it != memo.end()) {
        return it->second;
    }
    std::size_t total = 0;
    const std::string content = FromXmlChar(entity->content);
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '&' && i + 1 < content.size() && content[i + 1] != '#') {
            const std::size_t end = content.find(';', i);
            if (end != std::string::npos) {
                const std::string inner = content.substr(i + 1, end - i - 1);
                total += ExpandedLength(doc, X(inner), memo, depth + 1);
                total = total > kHuge ? kHuge : total;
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
    for (xmlNode* child = node; child != nullptr; child = child->next) {
        if (child->type == XML_ENTITY_REF_NODE) {
            total += ExpandedLength(doc, child->name, memo, 0);
            total = total > SIZE_MAX / 4 ? SIZE_MAX / 4 : total;
            if (firstLine == 0) {
                firstLine = static_cast<int>(xmlGetLineNo(child));
            }
            continue; // the entity's own children belong to its declaration
        }
        if (child->type == XML_ELEMENT_NODE) {
            for (xmlAttr* attribute = child->properties; attribute != nullptr;
                 attribute = attribute->next) {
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
    return doc->intSubset != nullptr && doc->intSubset->entities != nullptr;
}

// ---------------------------------------------------------------------------------------------
// The xml declaration given as processing-instruction data: version="1.0" encoding="..."
// standalone="...", in this order, version required.

struct Declaration
{
    std::string version;
    std::string encoding;
    int standalone = -1;
};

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
        const std::size_t close = data.find(quote, i);
        if (close == std::string::npos) {
            problem = "Invalid xml declaration.";
            return false;
        }
        const std::string value = data.substr(i, close - i);
        i = close + 1;
        if (name == "version" && stage == 0) {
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
    if (declaration.version.empty()) {
        problem = "Required attribute version is missing in the xml declaration.";
        return false;
    }
    return true;
}

bool EncodingSupported(const std::string& name)
{
    xmlCharEncodingHandler* handler = xmlFindCharEncodingHandler(name.c_str());
    if (handler == nullptr) {
        return false;
    }
    xmlCharEncCloseFunc(handler);
    return true;
}

bool CanHaveChildren(const xmlNode* node)
{
    return node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE ||
           node->type == XML_DOCUMENT_FRAG_NODE;
}

// A namespace declared on a new element that its new ancestors declare already is dropped.
void DropRedundantNamespace(xmlNode* element)
{
    xmlNs* own = element->nsDef;
    if (own == nullptr || own->next != nullptr || element->ns != own ||
        element->parent == nullptr || element->parent->type != XML_ELEMENT_NODE) {
        return;
    }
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
    code = TXML_E_FAIL;
    if (qname.empty() || xmlValidateQName(X(qname), 0) != 0) {
        problem = "The name \"" + qname + "\" is not a valid element name.";
        return nullptr;
    }
    const std::size_t colon = qname.find(':');
    if (colon != std::string::npos && uri.empty()) {
        problem = "Reference to undeclared namespace prefix.";
        return nullptr;
    }
    const std::string prefix = colon == std::string::npos ? std::string() : qname.substr(0, colon);
    const std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
    NodePtr element(xmlNewDocNode(doc, nullptr, X(local), nullptr));
    if (!element) {
        code = TXML_E_OUTOFMEMORY;
        return nullptr;
    }
    if (!uri.empty()) {
        xmlNs* ns = xmlNewNs(element.get(), X(uri), prefix.empty() ? nullptr : X(prefix));
        if (ns == nullptr) {
            problem = "Invalid namespace.";
            return nullptr;
        }
        xmlSetNs(element.get(), ns);
    }
    if (!text.empty()) {
        xmlNodeAddContentLen(element.get(), X(text), static_cast<int>(text.size()));
    }
    return element.release();
}

int ParseLeadingInt(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    value = negative ? -value : value;
    if (value > INT_MAX) {
        value = INT_MAX;
    }
    return static_cast<int>(value);
}

// Reads the whole file; false with errno set on failure.
bool ReadWholeFile(const std::string& path, std::string& content)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info
    {
    };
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
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}

int WriteToVector(void* context, const char* buffer, int length)
{
    auto* out = static_cast<TXmlBytes*>(context);
    out->insert(out->end(), buffer, buffer + length);
    return length;
}

} // namespace

void SetXmlLogger(std::function<void(const std::string&)> logger)
{
    const std::lock_guard<std::mutex> lock(g_loggerMutex);
    g_logger = std::move(logger);
}

// =============================================================================================

template <class Flavour> struct TXmlBasic<Flavour>::ParseFailure
{
    int32_t code = 0;
    int line = 0;
    std::string reason;
};

template <class Flavour>
TXmlBasic<Flavour>::TXmlBasic()
    : XmlDeclaration(FromUtf8<String>("version=\"1.0\" encoding=\"windows-1250\""))
{
    InitialiseLibraries();
}

template <class Flavour> TXmlBasic<Flavour>::~TXmlBasic()
{
    ReleaseDocument();
}

template <class Flavour> void TXmlBasic<Flavour>::ReleaseDocument()
{
    for (xmlNode* node : m_created) {
        if (node->parent == nullptr && node->doc == m_document) {
            xmlFreeNode(node);
        }
    }
    m_created.clear();
    if (m_document != nullptr) {
        xmlFreeDoc(m_document);
        m_document = nullptr;
    }
    m_hasDeclaration = false;
}

template <class Flavour> void TXmlBasic<Flavour>::ResetToEmptyDocument()
{
    ReleaseDocument();
    m_document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
}

template <class Flavour> void TXmlBasic<Flavour>::ClearError()
{
    LastErrorText.clear();
    LastErrorCode = 0;
}

template <class Flavour> void TXmlBasic<Flavour>::SetError(int32_t code, const String& text)
{
    LastErrorCode = code;
    LastErrorText = text;
}

template <class Flavour> void TXmlBasic<Flavour>::Report(const String& text, int32_t code)
{
    LastErrorText = text;
    LastErrorCode = code;
    if constexpr (Flavour::kFullReports) {
        LogText(ToUtf8(text));
    }
}

template <class Flavour>
void TXmlBasic<Flavour>::ReportComError(int32_t code, const String& context,
                                        const std::string& description, const std::string& source)
{
    std::string text = "TXml::" + ToUtf8(context) + "error: code = 0x" + Hex8(code) + ", " +
                       CodeMessage(code) + "\n\nsource = " + (source.empty() ? "null" : source) +
                       "\ndescription = " + (description.empty() ? "null" : description) + "\n";
    Report(FromUtf8<String>(text), code);
}

template <class Flavour>
void TXmlBasic<Flavour>::ReportParseError(const ParseFailure* failure, const String& context)
{
    std::string text = "TXml::" + ToUtf8(context) + " error: ";
    int32_t code = TXML_E_FAIL;
    if (failure != nullptr) {
        text += "code = 0x" + Hex8(failure->code) + ", at line " + std::to_string(failure->line) +
                "\n" + failure->reason + "\n";
        code = failure->code;
    } else {
        text += "error object is null";
    }
    Report(FromUtf8<String>(text), code);
}

template <class Flavour> int TXmlBasic<Flavour>::Init()
{
    ClearError();
    ReleaseDocument();
    m_document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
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
    if (size > static_cast<std::size_t>(INT_MAX)) {
        ParseFailure failure{TXML_E_OUTOFMEMORY, 0, "The document is too large."};
        ReportParseError(&failure, context);
        return 0;
    }
    ErrorCapture capture;
    ParserContextPtr parser(xmlNewParserCtxt());
    if (!parser) {
        ReportComError(TXML_E_OUTOFMEMORY, context);
        return 0;
    }
    DocPtr doc(xmlCtxtReadMemory(parser.get(), data != nullptr ? data : "", static_cast<int>(size),
                                 url.empty() ? nullptr : url.c_str(), nullptr, kParseOptions));
    if (!doc) {
        ResetToEmptyDocument();
        if (capture.HasError()) {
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
        if (total > kEntityExpansionAllowance + 10 * size) {
            ResetToEmptyDocument();
            ParseFailure failure{TXML_PARSE_ERROR_BASE | XML_ERR_ENTITY_LOOP, line,
                                 "Entity references expand beyond the allowed size."};
            ReportParseError(&failure, context);
            return 0;
        }
    }
    ReleaseDocument();
    m_document = doc.release();
    m_hasDeclaration = true;
    return 1;
}

template <class Flavour> int TXmlBasic<Flavour>::Load(const std::u16string& path)
{
    if (path.empty()) {
        return 0;
    }
    if (m_document == nullptr && !Init()) {
        return 0;
    }
    ClearError();
    const std::string file = WideToMb(path);
    std::string content;
    if (!ReadWholeFile(file, content)) {
        const uint32_t error = PlatformErrorFromErrno(errno);
        ResetToEmptyDocument();
        std::string reason = PlatformErrorDescription(error);
        while (!reason.empty() && reason.back() == '\n') {
            reason.pop_back();
        }
        ParseFailure failure{TXmlCodeFromSystemError(error), 0, reason};
        ReportParseError(&failure, FromUtf8<String>("LoadFromFile()"));
        return 0;
    }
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
    const long written = xmlSaveDoc(save, m_document);
    const int closed = xmlSaveClose(save);
    if (written < 0 || closed < 0 || capture.HasError()) {
        ReportComError(TXML_E_FAIL, context, capture.AllMessages(),
                       capture.HasAnyMessage() ? "libxml2" : "");
        return false;
    }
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
    if (bytes.size() > UINT32_MAX) {
        ReportComError(TXML_E_OUTOFMEMORY, FromUtf8<String>("Save()"));
        return 0;
    }
    out = std::move(bytes);
    return 1;
}

template <class Flavour> int TXmlBasic<Flavour>::New(const String& rootName, const String& comment)
{
    if (rootName.empty()) {
        return 0;
    }
    if (m_document == nullptr && !Init()) {
        return 0;
    }
    ClearError();
    if (!XmlDeclaration.empty() &&
        !CreateProcessingInstruction(FromUtf8<String>("xml"), XmlDeclaration)) {
        return 0;
    }
    if (!StylesheetData.empty() &&
        !CreateProcessingInstruction(FromUtf8<String>("xml-stylesheet"), StylesheetData)) {
        return 0;
    }
    const String context = FromUtf8<String>("New()");
    if (xmlDocGetRootElement(m_document) != nullptr) {
        ReportComError(TXML_E_FAIL, context,
                       "Only one top level element is allowed in an XML document.", "libxml2");
        return 0;
    }
    int32_t code = 0;
    std::string problem;
    xmlNode* root = NewElementNode(m_document, ToUtf8(rootName), ToUtf8(NamespaceUri),
                                   std::string(), code, problem);
    if (root == nullptr) {
        ReportComError(code, context, problem, problem.empty() ? "" : "libxml2");
        return 0;
    }
    xmlAddChild(reinterpret_cast<xmlNode*>(m_document), root);
    if (!comment.empty()) {
        const std::string text = ToUtf8(comment);
        if (text.find("--") != std::string::npos || text.back() == '-') {
            ReportComError(TXML_E_FAIL, context,
                           "A comment may not contain \"--\" or end with \"-\".", "libxml2");
            return 0;
        }
        xmlNode* node = xmlNewDocComment(m_document, X(text));
        if (node == nullptr) {
            ReportComError(TXML_E_OUTOFMEMORY, context);
            return 0;
        }
        xmlAddChild(reinterpret_cast<xmlNode*>(m_document), node);
    }
    return 1;
}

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
        if (!declaration.encoding.empty() && !EncodingSupported(declaration.encoding)) {
            ReportComError(TXML_E_FAIL, context, "System does not support the specified encoding.",
                           "libxml2");
            return 0;
        }
        xmlFree(const_cast<xmlChar*>(m_document->version));
        m_document->version = xmlStrdup(X(declaration.version));
        xmlFree(const_cast<xmlChar*>(m_document->encoding));
        m_document->encoding =
            declaration.encoding.empty() ? nullptr : xmlStrdup(X(declaration.encoding));
        m_document->standalone = declaration.standalone;
        m_hasDeclaration = true;
        return 1;
    }
    if (name.empty() || xmlValidateNCName(X(name), 0) != 0 || EqualsNoCaseAscii(name, "xml") ||
        text.find("?>") != std::string::npos) {
        ReportComError(TXML_E_FAIL, context, "Invalid processing instruction.", "libxml2");
        return 0;
    }
    xmlNode* node = xmlNewDocPI(m_document, X(name), text.empty() ? nullptr : X(text));
    if (node == nullptr) {
        ReportComError(TXML_E_OUTOFMEMORY, context);
        return 0;
    }
    xmlAddChild(reinterpret_cast<xmlNode*>(m_document), node);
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
    xmlNode* element =
        NewElementNode(m_document, ToUtf8(name), ToUtf8(NamespaceUri), ToUtf8(text), code, problem);
    if (element == nullptr) {
        ReportComError(code, context, problem, problem.empty() ? "" : "libxml2");
        return TXmlNode();
    }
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
    const String context = Flavour::kFullReports ? FromUtf8<String>("AddElement():name=") + name
                                                 : FromUtf8<String>("AddElement()");
    if (m_document == nullptr) {
        ReportComError(TXML_E_FAIL, context, "There is no document.");
        return TXmlNode();
    }
    int32_t code = 0;
    std::string problem;
    // Freed here unless it is appended.
    NodePtr element(NewElementNode(m_document, ToUtf8(name), ToUtf8(NamespaceUri), ToUtf8(text),
                                   code, problem));
    if (!element) {
        ReportComError(code, context, problem, problem.empty() ? "" : "libxml2");
        return TXmlNode();
    }

    for (const auto& [attributeName, attributeValue] : attributes) {
        const std::string qname = ToUtf8(attributeName);
        const std::string value = ToUtf8(attributeValue);
        bool set = !qname.empty() && xmlValidateQName(X(qname), 0) == 0;
        if (set && (qname == "xmlns" || qname.rfind("xmlns:", 0) == 0)) {
            const std::string prefix = qname == "xmlns" ? std::string() : qname.substr(6);
            set =
                xmlNewNs(element.get(), X(value), prefix.empty() ? nullptr : X(prefix)) != nullptr;
        } else if (set) {
            set = xmlSetProp(element.get(), X(qname), X(value)) != nullptr;
        }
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

    xmlNode* target = parent ? parent.Raw() : xmlDocGetRootElement(m_document);
    if (target == nullptr) {
        ReportComError(TXML_E_FAIL, context, "The document has no root element.", "libxml2");
        return TXmlNode();
    }
    if (!CanHaveChildren(target)) {
        ReportComError(TXML_E_FAIL, context, "The parent node cannot have child elements.",
                       "libxml2");
        return TXmlNode();
    }
    if (target->doc != m_document) {
        ReportComError(TXML_E_FAIL, context, "The parent node belongs to another document.",
                       "libxml2");
        return TXmlNode();
    }
    if (target->type == XML_DOCUMENT_NODE && xmlDocGetRootElement(m_document) != nullptr) {
        ReportComError(TXML_E_FAIL, context,
                       "Only one top level element is allowed in an XML document.", "libxml2");
        return TXmlNode();
    }
    xmlNode* appended = xmlAddChild(target, element.get());
    if (appended == nullptr) {
        ReportComError(TXML_E_FAIL, context);
        return TXmlNode();
    }
    element.release();
    DropRedundantNamespace(appended);
    return TXmlNode(appended);
}

template <class Flavour>
xmlNode* TXmlBasic<Flavour>::FindFirst(const String& path, TXmlNode context,
                                       const String& errorContext, bool& failed)
{
    failed = false;
    xmlNode* start = context ? context.Raw() : reinterpret_cast<xmlNode*>(m_document);
    ErrorCapture capture;
    XPathContextPtr xpath(xmlXPathNewContext(start->doc));
    if (!xpath) {
        failed = true;
        ReportComError(TXML_E_OUTOFMEMORY, errorContext);
        return nullptr;
    }
    const std::string expression = ToUtf8(path);
    XPathObjectPtr result(xmlXPathNodeEval(start, X(expression), xpath.get()));
    if (!result) {
        failed = true;
        ReportComError(TXML_E_FAIL, errorContext, capture.AllMessages(),
                       capture.HasAnyMessage() ? "libxml2" : "");
        return nullptr;
    }
    if (result->type != XPATH_NODESET) {
        failed = true;
        ReportComError(TXML_E_FAIL, errorContext, "Expression does not return a DOM node.",
                       "libxml2");
        return nullptr;
    }
    if (result->nodesetval == nullptr || result->nodesetval->nodeNr == 0) {
        return nullptr;
    }
    return result->nodesetval->nodeTab[0];
}

template <class Flavour>
TXmlNodeList TXmlBasic<Flavour>::GetNodes(const String& path, TXmlNode context)
{
    TXmlNodeList nodes;
    if (m_document == nullptr) {
        return nodes;
    }
    const String errorContext = FromUtf8<String>("GetNodes():name=") + path;
    std::string expression = ToUtf8(path);
    xmlNode* start = context.Raw();
    if (start == nullptr) {
        start = reinterpret_cast<xmlNode*>(m_document);
        if (expression.empty() || expression.front() != '/') {
            expression = "//" + expression;
        }
    }
    ErrorCapture capture;
    XPathContextPtr xpath(xmlXPathNewContext(start->doc));
    if (!xpath) {
        ReportComError(TXML_E_OUTOFMEMORY, errorContext);
        return nodes;
    }
    XPathObjectPtr result(xmlXPathNodeEval(start, X(expression), xpath.get()));
    if (!result) {
        ReportComError(TXML_E_FAIL, errorContext, capture.AllMessages(),
                       capture.HasAnyMessage() ? "libxml2" : "");
        return nodes;
    }
    if (result->type != XPATH_NODESET) {
        ReportComError(TXML_E_FAIL, errorContext, "Expression does not return a DOM node.",
                       "libxml2");
        return nodes;
    }
    if (result->nodesetval != nullptr) {
        nodes.reserve(static_cast<std::size_t>(result->nodesetval->nodeNr));
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            nodes.emplace_back(result->nodesetval->nodeTab[i]);
        }
    }
    return nodes;
}

template <class Flavour>
int TXmlBasic<Flavour>::GetElmData(const String& path, String& out, TXmlNode context)
{
    if (!context && m_document == nullptr) {
        return 0;
    }
    const String errorContext = FromUtf8<String>("GetElmData():name=") + path;
    xmlNode* node = context.Raw();
    if (!path.empty()) {
        bool failed = false;
        node = FindFirst(path, context, errorContext, failed);
        if (failed) {
            return 0;
        }
    }
    if (node == nullptr) {
        if constexpr (Flavour::kFullReports) {
            ReportComError(TXML_NTE_FAIL, errorContext);
        } else {
            SetError(TXML_NTE_FAIL, errorContext);
        }
        return 0;
    }
    out = NodeText(TXmlNode(node));
    return 1;
}

template <class Flavour>
int TXmlBasic<Flavour>::GetElmData(const String& path, int& out, TXmlNode context)
{
    String text;
    if (!GetElmData(path, text, context)) {
        return 0;
    }
    out = ParseLeadingInt(ToUtf8(text));
    return 1;
}

template <class Flavour>
TXmlNode TXmlBasic<Flavour>::GetElmNode(const String& path, TXmlNode context)
{
    if (!context && m_document == nullptr) {
        return TXmlNode();
    }
    bool failed = false;
    return TXmlNode(
        FindFirst(path, context, FromUtf8<String>("GetElmNode():name=") + path, failed));
}

template <class Flavour>
int TXmlBasic<Flavour>::GetElmAttr(const String& name, String& out, TXmlNode element)
{
    if (!element) {
        return 0;
    }
    const std::string wanted = ToUtf8(name);
    xmlNode* node = element.Raw();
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
    const String errorContext = FromUtf8<String>("GetElmAttr():name=") + name;
    if constexpr (Flavour::kFullReports) {
        ReportComError(TXML_NTE_FAIL, errorContext);
    } else {
        SetError(TXML_NTE_FAIL, errorContext);
    }
    return 0;
}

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

    TransformContextPtr transform(xsltNewTransformContext(style.get(), m_document));
    SecurityPrefsPtr prefs(ForbiddingPrefs());
    if (!transform || !prefs || xsltSetCtxtSecurityPrefs(prefs.get(), transform.get()) != 0) {
        return fail(TXML_E_OUTOFMEMORY);
    }
    DocPtr result(xsltApplyStylesheetUser(style.get(), m_document, nullptr, nullptr, nullptr,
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

template <class Flavour> TXmlNode TXmlBasic<Flavour>::DocumentNode() const
{
    return TXmlNode(reinterpret_cast<xmlNode*>(m_document));
}

template <class Flavour> TXmlNode TXmlBasic<Flavour>::RootElement() const
{
    return TXmlNode(m_document != nullptr ? xmlDocGetRootElement(m_document) : nullptr);
}

template <class Flavour>
typename TXmlBasic<Flavour>::String TXmlBasic<Flavour>::NodeName(TXmlNode node)
{
    return FromUtf8<String>(node.Name());
}

template <class Flavour>
typename TXmlBasic<Flavour>::String TXmlBasic<Flavour>::NodeText(TXmlNode node)
{
    return FromUtf8<String>(node.Text());
}

template class TXmlBasic<TXmlNarrow>;
template class TXmlBasic<TXmlWide>;
