// Owners of libxml2 and libxslt handles, used inside xml/ only.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

#include "platform/CHandle.h"
#include "xml/TXml.h" // DocPtr, XPathContextPtr, StylesheetPtr

namespace txml_detail {

/// xmlFree is a variable holding libxml2's free function, which TCHandle cannot take.
inline void FreeXmlChar(xmlChar* text)
{
    xmlFree(text);
}

using ParserContextPtr = TCHandle<xmlParserCtxt, xmlFreeParserCtxt>;
using XPathObjectPtr = TCHandle<xmlXPathObject, xmlXPathFreeObject>;
using XmlCharPtr = TCHandle<xmlChar, FreeXmlChar>;
using NodePtr = TCHandle<xmlNode, xmlFreeNode>;
using TransformContextPtr = TCHandle<xsltTransformContext, xsltFreeTransformContext>;
using SecurityPrefsPtr = TCHandle<xsltSecurityPrefs, xsltFreeSecurityPrefs>;

} // namespace txml_detail
