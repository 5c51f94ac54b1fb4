// What the anchors of the protocol benchmarks share: walking a libxml2 tree as its plain users do.
#pragma once

#include <libxml/tree.h>

namespace bench {

/// The first child element of `parent` named `name` (null when there is none or no parent).
inline xmlNode* Child(xmlNode* parent, const char* name)
{
    for (xmlNode* child = parent != nullptr ? parent->children : nullptr; child != nullptr;
         child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, BAD_CAST name))
            return child;
    }
    return nullptr;
}

} // namespace bench
