#include "XmlTree.h"

#include <fstream>
#include <iterator>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <memory>

namespace {

struct DocFree
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

DocPtr Parse(const std::vector<char>& bytes)
{
    return DocPtr(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::string Render(xmlNode* element)
{
    std::string out = reinterpret_cast<const char*>(element->name);
    if (element->properties) {
        out += "[";
        for (xmlAttr* attr = element->properties; attr; attr = attr->next) {
            xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr));
            out += reinterpret_cast<const char*>(attr->name);
            out += "=";
            out += value ? reinterpret_cast<const char*>(value) : "";
            xmlFree(value);
            if (attr->next) {
                out += ",";
            }
        }
        out += "]";
    }
    std::string text;
    std::vector<std::string> children;
    for (xmlNode* child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            children.push_back(Render(child));
        } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            text += reinterpret_cast<const char*>(child->content);
        }
    }
    if (!IsBlank(text)) {
        out += "'" + text + "'";
    }
    if (!children.empty()) {
        out += "(";
        for (std::size_t i = 0; i < children.size(); ++i) {
            out += (i ? "," : "") + children[i];
        }
        out += ")";
    }
    return out;
}

} // namespace

std::string XmlTree(const std::vector<char>& bytes)
{
    DocPtr doc = Parse(bytes);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    return root ? Render(root) : "<unparsable>";
}

std::string XmlTree(const std::string& text)
{
    return XmlTree(std::vector<char>(text.begin(), text.end()));
}

std::string XmlSubtree(const std::vector<char>& bytes, const std::string& xpath)
{
    DocPtr doc = Parse(bytes);
    if (!doc) {
        return "<unparsable>";
    }
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
        xmlXPathNewContext(doc.get()), xmlXPathFreeContext);
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context.get()),
        xmlXPathFreeObject);
    if (!result || !result->nodesetval || result->nodesetval->nodeNr == 0) {
        return "<none>";
    }
    return Render(result->nodesetval->nodeTab[0]);
}

std::string XmlDeclarationOf(const std::vector<char>& bytes)
{
    const std::string text(bytes.begin(), bytes.end());
    if (text.rfind("<?xml ", 0) != 0) {
        return {};
    }
    const std::size_t end = text.find("?>");
    return end == std::string::npos ? std::string() : text.substr(6, end - 6);
}

std::vector<char> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
