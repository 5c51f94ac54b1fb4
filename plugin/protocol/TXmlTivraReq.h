// Request documents: the TIVRA/Request skeleton shared by every command, and the GetReq and
// CancelReq requests built on it. (The PutReq request is made by style sheets, PutReqBuilder.h.)
#pragma once

#include "plugin/protocol/TXmlTivraMsg.h"

#include <string>

namespace quendel {

/// A TIVRA request: Request with its product attributes and a Header naming the message.
class TXmlTivraReq : public TXmlTivraMsg
{
public:
    /// Keeps at most the first 32 characters of client.
    TXmlTivraReq(std::string productName, std::string type, std::string subType,
                 const std::string& client);
    ~TXmlTivraReq() override;

    /// Adds Request under the root with the attributes product_version and product_name, in
    /// that order. Returns the new node, or null.
    virtual TXmlNode CreateElmRequest(const std::string& productVersion);

    /// Adds Header under request and under it Type (attribute version, text the type), SubType
    /// and, only when the client is not empty, Client. Stops at the first failure.
    virtual bool CreateElmHeader(TXmlNode request, const std::string& typeVersion);

    const std::string& Client() const { return m_client; }

    /// Longest client text kept, in characters.
    static constexpr std::size_t kMaxClientLength = 32;

protected:
    std::string m_client;
};

/// An MssRaCom request ("Kavisto", "MssRaCom", no client) of the derived class's sub type.
class TXmlRaMssReq : public TXmlTivraReq
{
public:
    explicit TXmlRaMssReq(std::string subType);
    ~TXmlRaMssReq() override;

    /// Builds the skeleton: TIVRA/Request, its Header with AnswerFormat/Language, an empty Body.
    /// Returns 0 or a ProtocolCode (1130, 1134, 1144, 1133).
    virtual int CreateCmd(const std::string& productVersion, const std::string& typeVersion,
                          const std::string& language);

protected:
    /// CreateCmd ("1.00", "1", language), then ReqId under Body.
    int CreateCmdWithReqId(const std::string& language, const std::string& requestId);
};

/// The GetReq request; declared utf-8.
class TXmlRaMssReqGetReq : public TXmlRaMssReq
{
public:
    TXmlRaMssReqGetReq();
    /// The skeleton and Body/ReqId. 0 or a ProtocolCode.
    int CreateCmdGetReq(const std::string& language, const std::string& requestId);
};

/// The CancelReq request; declared utf-8.
class TXmlRaMssReqCancelReq : public TXmlRaMssReq
{
public:
    TXmlRaMssReqCancelReq();
    /// The skeleton and Body/ReqId. 0 or a ProtocolCode.
    int CreateCmdCancelReq(const std::string& language, const std::string& requestId);
};

} // namespace quendel
