// Documents of the MSS protocol: every message is an XML document whose root element is TIVRA.
// The request and answer classes derive from this one and work on its document directly.
#pragma once

#include "xml/TXml.h"

#include <string>

namespace quendel {

/// Constants of the MssRaCom envelope.
inline constexpr const char* TIVRA_ROOT = "TIVRA";
inline constexpr const char* MSSRACOM_PRODUCT_NAME = "Kavisto";
inline constexpr const char* MSSRACOM_PRODUCT_VERSION = "1.00";
inline constexpr const char* MSSRACOM_TYPE = "MssRaCom";
inline constexpr const char* MSSRACOM_TYPE_VERSION = "1";
inline constexpr const char* SUBTYPE_PUTREQ = "PutReq";
inline constexpr const char* SUBTYPE_GETREQ = "GetReq";
inline constexpr const char* SUBTYPE_CANCELREQ = "CancelReq";
/// The declaration of the GetReq and CancelReq requests (and of every message on the wire).
inline constexpr const char* UTF8_DECLARATION = "version=\"1.0\" encoding=\"utf-8\"";

/// A TIVRA document with the product name, type and sub type it sends or expects.
class TXmlTivraMsg : public TXml
{
public:
    TXmlTivraMsg(std::string productName, std::string type, std::string subType);
    ~TXmlTivraMsg() override;

    /// Makes a new document (New with an empty comment) whose root element is TIVRA; the xml
    /// declaration carries XmlDeclaration; no style-sheet instruction.
    virtual bool CreateElmRoot();

    const std::string& ProductName() const { return m_productName; }
    const std::string& MessageType() const { return m_type; }
    const std::string& SubType() const { return m_subType; }

protected:
    std::string m_productName;
    std::string m_type;
    std::string m_subType;
};

/// The error summary of a document for logs and error details: "0x", LastErrorCode in
/// lower-case hexadecimal without leading zeros (its 32-bit pattern), a blank and LastErrorText.
std::string ErrorSummary(const TXml& document);

} // namespace quendel
