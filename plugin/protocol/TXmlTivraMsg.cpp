/*
 * Keeps the product name, type and sub type a TIVRA message sends or expects, starts a document
 * whose root is TIVRA, and formats a document's last error for logs.
 */
#include "plugin/protocol/TXmlTivraMsg.h"

#include <cstdio>
#include <utility>

namespace quendel {

TXmlTivraMsg::TXmlTivraMsg(std::string productName, std::string type, std::string subType)
    : m_productName(std::move(productName)), m_type(std::move(type)), m_subType(std::move(subType))
{
}

TXmlTivraMsg::~TXmlTivraMsg() = default;

bool TXmlTivraMsg::CreateElmRoot()
{
    // Cleared so the new document carries no style-sheet instruction left from earlier use.
    StylesheetData.clear();
    return New(TIVRA_ROOT, std::string()) != 0;
}

std::string ErrorSummary(const TXml& document)
{
    char code[16];
    // For example, code 255 with text "bad" gives "0xff bad"; 16 bytes fits eight hex digits and
    // the terminator.
    std::snprintf(code, sizeof code, "%x", static_cast<unsigned>(document.LastErrorCode));
    return std::string("0x") + code + " " + document.LastErrorText;
}

} // namespace quendel
