/*
 * Wraps a libxml2 node pointer and reports it in DOM terms: a type code, a qualified name and its
 * text content, with UTF-16 forms of the name and text converted from the UTF-8 ones. A wrapper
 * holding no node gives NullNode and empty strings throughout. Name gives the DOM pseudo-names
 * ("#text", "#comment" and the like) for node kinds without a name of their own.
 */
#include "xml/TXml.h"

#include "platform/Encoding.h"
#include "xml/XmlHandles.h"

using namespace txml_detail;

// Node kinds with no case here, such as namespace or entity declarations, report NullNode just as
// an empty wrapper does.
int TXmlNode::Type() const
{
    if (m_node == nullptr) {
        return NullNode;
    }
    switch (m_node->type) {
    case XML_ELEMENT_NODE:
        return ElementNode;
    case XML_ATTRIBUTE_NODE:
        return AttributeNode;
    case XML_TEXT_NODE:
        return TextNode;
    case XML_CDATA_SECTION_NODE:
        return CDataNode;
    case XML_ENTITY_REF_NODE:
        return EntityReferenceNode;
    case XML_PI_NODE:
        return ProcessingInstructionNode;
    case XML_COMMENT_NODE:
        return CommentNode;
    case XML_DOCUMENT_NODE:
        return DocumentNode;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE:
        return DocumentTypeNode;
    case XML_DOCUMENT_FRAG_NODE:
        return DocumentFragmentNode;
    default:
        return NullNode;
    }
}

std::string TXmlNode::Name() const
{
    if (m_node == nullptr) {
        return {};
    }
    switch (m_node->type) {
    case XML_TEXT_NODE:
        return "#text";
    case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
    case XML_COMMENT_NODE:
        return "#comment";
    case XML_DOCUMENT_NODE:
        return "#document";
    case XML_DOCUMENT_FRAG_NODE:
        return "#document-fragment";
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: {
        std::string name;
        // The prefix comes from the node's namespace, so a prefixed element gives "soap:Envelope",
        // while one in a default namespace (no prefix) gives just "Envelope".
        if (m_node->ns != nullptr && m_node->ns->prefix != nullptr) {
            name = reinterpret_cast<const char*>(m_node->ns->prefix);
            name += ':';
        }
        if (m_node->name != nullptr) {
            name += reinterpret_cast<const char*>(m_node->name);
        }
        return name;
    }
    default:
        // Processing instructions, entity references and any other kind give libxml2's raw name,
        // for example the target of a processing instruction.
        return m_node->name != nullptr ? reinterpret_cast<const char*>(m_node->name) : "";
    }
}

std::u16string TXmlNode::NameW() const
{
    return MbToWide(Name(), CP_UTF8);
}

std::string TXmlNode::Text() const
{
    if (m_node == nullptr) {
        return {};
    }
    // An element that holds text only, as the values of messages do, is read in one copy; a
    // large value (a certificate request) is not copied through libxml2's buffer first.
    if (m_node->type == XML_ELEMENT_NODE) {
        std::string text;
        bool textOnly = true;
        // Stops at the first child that is not text or CDATA, or has no content; an element with
        // no children leaves the loop at once and returns "".
        for (const xmlNode* child = m_node->children; child != nullptr; child = child->next) {
            if ((child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) ||
                child->content == nullptr) {
                textOnly = false;
                break;
            }
            text += reinterpret_cast<const char*>(child->content);
        }
        if (textOnly) {
            return text;
        }
    }
    // Reached for attributes, text nodes and mixed content; libxml2 joins the text of all
    // descendants, and XmlCharPtr frees its buffer.
    const XmlCharPtr content(xmlNodeGetContent(m_node));
    return content ? std::string(reinterpret_cast<const char*>(content.get())) : std::string();
}

std::u16string TXmlNode::TextW() const
{
    return MbToWide(Text(), CP_UTF8);
}
