// Owners of libxml2 and libxslt handles, used inside xml/ only.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

#include "xml/TXml.h" // DocPtr, XPathContextPtr, StylesheetPtr

#include <memory>

namespace txml_detail {

struct ParserContextDeleter
{
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct XPathObjectDeleter
{
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
struct XmlCharDeleter
{
    void operator()(xmlChar* text) const { xmlFree(text); }
};
struct NodeDeleter
{
    void operator()(xmlNode* node) const { xmlFreeNode(node); }
};
struct TransformContextDeleter
{
    void operator()(xsltTransformContext* context) const { xsltFreeTransformContext(context); }
};
struct SecurityPrefsDeleter
{
    void operator()(xsltSecurityPrefs* prefs) const { xsltFreeSecurityPrefs(prefs); }
};

using ParserContextPtr = std::unique_ptr<xmlParserCtxt, ParserContextDeleter>;
using XPathObjectPtr = std::unique_ptr<xmlXPathObject, XPathObjectDeleter>;
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharDeleter>;
using NodePtr = std::unique_ptr<xmlNode, NodeDeleter>;
using TransformContextPtr = std::unique_ptr<xsltTransformContext, TransformContextDeleter>;
using SecurityPrefsPtr = std::unique_ptr<xsltSecurityPrefs, SecurityPrefsDeleter>;

} // namespace txml_detail
