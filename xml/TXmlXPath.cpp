// TXml: look-ups by path (XPath 1.0).
#include "xml/TXmlInternal.h"

#include <climits>
#include <string_view>
#include <vector>

using namespace txml_detail;

namespace {

// Reads an int as atoi does: skips leading space and '\t' to '\r', takes an optional sign, then
// digits up to the first non-digit. No digits give 0, so " 42abc" gives 42 and "abc" gives 0.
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
        // The cap stops the long long overflowing however many digits follow, and INT_MAX + 1 lets
        // "-2147483648" reach INT_MIN; "-99999999999" also gives INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    value = negative ? -value : value;
    // A positive value over INT_MAX, e.g. "2147483648" or "99999999999", is clamped to INT_MAX.
    if (value > INT_MAX) {
        value = INT_MAX;
    }
    return static_cast<int>(value);
}

// A step of a plain path: an ASCII name (a letter or '_', then letters, digits, '_', '-', '.').
bool IsPlainName(std::string_view step)
{
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    // "Body" and "x-1.2" pass; "1st", "a:b", "@id" and "text()" fail, which sends the whole path
    // to XPath.
    if (step.empty() || !letter(step.front())) {
        return false;
    }
    for (const char c : step) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// First element in document order below `from` along the child steps, as XPath selects it: a
// name matches elements of that name in no namespace, "*" any element.
xmlNode* FirstAlong(xmlNode* from, const std::vector<std::string_view>& steps, std::size_t step)
{
    // Once every step is matched, the current node is the answer.
    if (step == steps.size()) {
        return from;
    }
    const std::string_view name = steps[step];
    // Backtracks: if the first matching child has no match for the remaining steps, later siblings
    // are tried. With steps {"Request","Body"}, a first Request without Body and a second with one
    // give the second's Body.
    for (xmlNode* child = from->children; child != nullptr; child = child->next) {
        // Any namespace, including a default one with no prefix, excludes the element from a named
        // step, as an unprefixed XPath name test matches only elements in no namespace.
        if (child->type != XML_ELEMENT_NODE ||
            (name != "*" &&
             (child->ns != nullptr ||
              name != std::string_view(reinterpret_cast<const char*>(child->name))))) {
            continue;
        }
        if (xmlNode* found = FirstAlong(child, steps, step + 1)) {
            return found;
        }
    }
    return nullptr;
}

// The paths the deliverables look up are plain element steps ("/TIVRA/Request/Body", "Header",
// "Ostrel/language", at most a final "*"); such a path is followed through the tree directly,
// which costs a small part of compiling and evaluating it. False for any other path, which
// XPath evaluates.
bool FindPlain(xmlNode* start, const std::string& path, xmlNode*& found)
{
    std::string_view rest = path;
    if (!rest.empty() && rest.front() == '/') {
        // A node outside any document cannot take an absolute path here, so XPath handles it.
        if (start->doc == nullptr) {
            return false;
        }
        start = reinterpret_cast<xmlNode*>(start->doc);
        rest.remove_prefix(1);
    }
    std::vector<std::string_view> steps;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view step = rest.substr(0, slash);
        if (!IsPlainName(step) && !(step == "*" && slash == std::string_view::npos)) {
            return false;
        }
        steps.push_back(step);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (slash != std::string_view::npos && rest.empty()) {
            return false; // a trailing '/'
        }
    }
    // "" and "/" give no steps and are left to XPath.
    if (steps.empty()) {
        return false;
    }
    // True even when nothing matched: a null found means no match, not a request to evaluate by
    // XPath.
    found = FirstAlong(start, steps, 0);
    return true;
}

} // namespace

namespace txml_detail {

void FreeXPathContext(xmlXPathContext* context)
{
    xmlXPathFreeContext(context);
}

} // namespace txml_detail

// The context for this object's own document is created on first use and kept in m_xpath for later
// calls; a node from another document gets a fresh context in temporary, which the caller holds
// and frees when it leaves scope. Null if libxml2 cannot create the context.
template <class Flavour>
xmlXPathContext* TXmlBasic<Flavour>::XPathContextFor(xmlDoc* doc, XPathContextPtr& temporary)
{
    if (doc != m_document.get()) {
        temporary.reset(xmlXPathNewContext(doc));
        return temporary.get();
    }
    if (!m_xpath) {
        m_xpath.reset(xmlXPathNewContext(doc));
    }
    return m_xpath.get();
}

template <class Flavour>
xmlNode* TXmlBasic<Flavour>::FindFirst(const String& path, TXmlNode context,
                                       const String& errorContext, bool& failed)
{
    failed = false;
    // Without a context node the path is taken from the document node.
    xmlNode* start = context ? context.Raw() : reinterpret_cast<xmlNode*>(m_document.get());
    if (xmlNode* found = nullptr; FindPlain(start, ToUtf8(path), found)) {
        return found;
    }
    // Gathers libxml2's messages during evaluation so a failure report can carry them.
    ErrorCapture capture;
    XPathContextPtr temporary;
    xmlXPathContext* xpath = XPathContextFor(start->doc, temporary);
    if (xpath == nullptr) {
        failed = true;
        ReportComError(TXML_E_OUTOFMEMORY, errorContext);
        return nullptr;
    }
    const std::string expression = ToUtf8(path);
    XPathObjectPtr result(xmlXPathNodeEval(start, X(expression), xpath));
    if (!result) {
        failed = true;
        ReportComError(TXML_E_FAIL, errorContext, capture.AllMessages(),
                       capture.HasAnyMessage() ? "libxml2" : "");
        return nullptr;
    }
    // A path such as "count(a)" evaluates to a number; this is reported as an error rather than
    // treated as no match.
    if (result->type != XPATH_NODESET) {
        failed = true;
        ReportComError(TXML_E_FAIL, errorContext, "Expression does not return a DOM node.",
                       "libxml2");
        return nullptr;
    }
    // An empty node set is not a failure: failed stays false and the caller decides whether a
    // missing node is an error.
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
    // Without a context node a relative path is prefixed with "//", so "Item" selects every Item
    // element anywhere in the document; with a context the path is evaluated from that node
    // unchanged. No plain-path shortcut is tried here.
    if (start == nullptr) {
        start = reinterpret_cast<xmlNode*>(m_document.get());
        if (expression.empty() || expression.front() != '/') {
            expression = "//" + expression;
        }
    }
    ErrorCapture capture;
    XPathContextPtr temporary;
    xmlXPathContext* xpath = XPathContextFor(start->doc, temporary);
    if (xpath == nullptr) {
        ReportComError(TXML_E_OUTOFMEMORY, errorContext);
        return nodes;
    }
    XPathObjectPtr result(xmlXPathNodeEval(start, X(expression), xpath));
    // On any error the list returned is empty, the same as for no match; only the reported error
    // tells them apart.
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
    // With a context node this goes on even when the object holds no document.
    if (!context && m_document == nullptr) {
        return 0;
    }
    const String errorContext = FromUtf8<String>("GetElmData():name=") + path;
    xmlNode* node = context.Raw();
    // An empty path reads the context node itself; an empty path with no context leaves node null
    // and ends in TXML_NTE_FAIL below.
    if (!path.empty()) {
        bool failed = false;
        node = FindFirst(path, context, errorContext, failed);
        // FindFirst has already reported the error.
        if (failed) {
            return 0;
        }
    }
    if (node == nullptr) {
        // No match: the full-report flavour reports it as a COM error, the other only records it
        // through SetError.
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
    // Text that is not a number still succeeds: "12 units" gives 12 and "abc" gives 0, both
    // returning 1.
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
    // failed is not looked at: a null node means either no match or an error that FindFirst has
    // already reported.
    return TXmlNode(
        FindFirst(path, context, FromUtf8<String>("GetElmNode():name=") + path, failed));
}

// Each source file of TXml instantiates the members it defines.
template xmlXPathContext* TXmlBasic<TXmlNarrow>::XPathContextFor(xmlDoc*, XPathContextPtr&);
template xmlXPathContext* TXmlBasic<TXmlWide>::XPathContextFor(xmlDoc*, XPathContextPtr&);
template xmlNode* TXmlBasic<TXmlNarrow>::FindFirst(const std::string&, TXmlNode, const std::string&,
                                                   bool&);
template xmlNode* TXmlBasic<TXmlWide>::FindFirst(const std::u16string&, TXmlNode,
                                                 const std::u16string&, bool&);
template TXmlNodeList TXmlBasic<TXmlNarrow>::GetNodes(const std::string&, TXmlNode);
template TXmlNodeList TXmlBasic<TXmlWide>::GetNodes(const std::u16string&, TXmlNode);
template int TXmlBasic<TXmlNarrow>::GetElmData(const std::string&, std::string&, TXmlNode);
template int TXmlBasic<TXmlWide>::GetElmData(const std::u16string&, std::u16string&, TXmlNode);
template int TXmlBasic<TXmlNarrow>::GetElmData(const std::string&, int&, TXmlNode);
template int TXmlBasic<TXmlWide>::GetElmData(const std::u16string&, int&, TXmlNode);
template TXmlNode TXmlBasic<TXmlNarrow>::GetElmNode(const std::string&, TXmlNode);
template TXmlNode TXmlBasic<TXmlWide>::GetElmNode(const std::u16string&, TXmlNode);
