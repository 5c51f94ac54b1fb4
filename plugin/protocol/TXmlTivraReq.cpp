/*
 * Builds TIVRA request documents. TXmlTivraReq adds the Request element and its Header, and
 * TXmlRaMssReq::CreateCmd lays out the whole skeleton in a fixed order: root, Request, Header,
 * AnswerFormat/Language, then an empty Body. GetReq and CancelReq then add Body/ReqId through
 * CreateCmdWithReqId. Each step returns its own ProtocolCode at the first failure. Because
 * CreateCmd starts with CreateElmRoot, which makes a new document, calling it again rebuilds the
 * request from scratch.
 */
#include "plugin/protocol/TXmlTivraReq.h"

#include "plugin/protocol/ProtocolCodes.h"

#include <utility>

namespace quendel {

namespace {

// The first `count` characters of a UTF-8 text; a sequence is never split.
std::string FirstCharacters(const std::string& text, std::size_t count)
{
    std::size_t end = 0;
    std::size_t characters = 0;
    // Each pass counts one character. It steps over the lead byte, then over continuation bytes
    // (10xxxxxx). For "é" (bytes C3 A9) end moves to 1, then to 2, and the count becomes 1. A
    // count of 0 gives an empty text.
    while (end < text.size() && characters < count) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
        ++characters;
    }
    return text.substr(0, end);
}

} // namespace

TXmlTivraReq::TXmlTivraReq(std::string productName, std::string type, std::string subType,
                           const std::string& client)
    : TXmlTivraMsg(std::move(productName), std::move(type), std::move(subType)),
      m_client(FirstCharacters(client, kMaxClientLength))
{
}

TXmlTivraReq::~TXmlTivraReq() = default;

TXmlNode TXmlTivraReq::CreateElmRequest(const std::string& productVersion)
{
    // The attributes are listed in the order they are written.
    return AddElement("Request", std::string(),
                      {{"product_version", productVersion}, {"product_name", m_productName}},
                      TXmlNode());
}

bool TXmlTivraReq::CreateElmHeader(TXmlNode request, const std::string& typeVersion)
{
    const TXmlNode header = AddElement("Header", request);
    if (!header) {
        return false;
    }
    if (!AddElement("Type", m_type, {{"version", typeVersion}}, header)) {
        return false;
    }
    if (!AddElement("SubType", m_subType, header)) {
        return false;
    }
    // MssRaCom requests pass an empty client, so their Header has no Client element.
    if (!m_client.empty() && !AddElement("Client", m_client, header)) {
        return false;
    }
    return true;
}

TXmlRaMssReq::TXmlRaMssReq(std::string subType)
    : TXmlTivraReq(MSSRACOM_PRODUCT_NAME, MSSRACOM_TYPE, std::move(subType), std::string())
{
}

TXmlRaMssReq::~TXmlRaMssReq() = default;

int TXmlRaMssReq::CreateCmd(const std::string& productVersion, const std::string& typeVersion,
                            const std::string& language)
{
    if (!CreateElmRoot()) {
        return ProtocolCode::CreateRoot;
    }
    const TXmlNode request = CreateElmRequest(productVersion);
    if (!request) {
        return ProtocolCode::AddRequest;
    }
    if (!CreateElmHeader(request, typeVersion)) {
        return ProtocolCode::AddHeader;
    }
    // CreateElmHeader returns only a bool, so the Header is found again by path to attach
    // AnswerFormat.
    const TXmlNode header = GetElmNode("/TIVRA/Request/Header");
    if (!header) {
        return ProtocolCode::AddHeader;
    }
    const TXmlNode answerFormat = AddElement("AnswerFormat", header);
    if (!answerFormat) {
        return ProtocolCode::AddHeader;
    }
    if (!AddElement("Language", language, answerFormat)) {
        return ProtocolCode::AddHeader;
    }
    // Body is added last and left empty; commands fill it afterwards by finding it by path.
    if (!AddElement("Body", request)) {
        return ProtocolCode::AddBody;
    }
    return ProtocolCode::Ok;
}

int TXmlRaMssReq::CreateCmdWithReqId(const std::string& language, const std::string& requestId)
{
    const int code = CreateCmd(MSSRACOM_PRODUCT_VERSION, MSSRACOM_TYPE_VERSION, language);
    if (code != ProtocolCode::Ok) {
        return code;
    }
    const TXmlNode body = GetElmNode("/TIVRA/Request/Body");
    // A missing Body here is reported as AddRequest, not AddBody.
    if (!body) {
        return ProtocolCode::AddRequest;
    }
    if (!AddElement("ReqId", requestId, body)) {
        return ProtocolCode::AddBody;
    }
    return ProtocolCode::Ok;
}

TXmlRaMssReqGetReq::TXmlRaMssReqGetReq() : TXmlRaMssReq(SUBTYPE_GETREQ)
{
    // Set after the base constructors, before any document is created, so every document this
    // object makes carries the utf-8 declaration.
    XmlDeclaration = UTF8_DECLARATION;
}

int TXmlRaMssReqGetReq::CreateCmdGetReq(const std::string& language, const std::string& requestId)
{
    return CreateCmdWithReqId(language, requestId);
}

TXmlRaMssReqCancelReq::TXmlRaMssReqCancelReq() : TXmlRaMssReq(SUBTYPE_CANCELREQ)
{
    XmlDeclaration = UTF8_DECLARATION;
}

int TXmlRaMssReqCancelReq::CreateCmdCancelReq(const std::string& language,
                                              const std::string& requestId)
{
    return CreateCmdWithReqId(language, requestId);
}

} // namespace quendel
