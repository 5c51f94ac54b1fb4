// Answer documents: the checks applied to every TIVRA answer's envelope, and the answer reading
// of the three MssRaCom commands. Answers come from outside; they are loaded with TXml's hardened
// parser, and any input yields a result code.
#pragma once

#include "plugin/protocol/TXmlTivraMsg.h"

#include <string>

namespace quendel {

/// The envelope values of one answer.
struct TTivraAnswerInfo
{
    std::string product_version; ///< attribute product_version of Answer
    std::string product_name;    ///< attribute product_name of Answer
    std::string type;            ///< text of Answer/Header/Type
    std::string sub_type;        ///< text of Answer/Header/SubType
    int ok = 0;                  ///< 1 when the status of Answer/Body is "ok"
    int error_code = 0;          ///< Answer/Body/Error/Code as a decimal integer
    std::string error_message;   ///< Answer/Body/Error/Message

    void Clear() { *this = TTivraAnswerInfo(); }
    bool IsEmpty() const;
    /// The server error text: error_code in decimal, ": " and error_message.
    std::string ServerErrorText() const;
};

/// A TIVRA answer and its envelope checks.
class TXmlTivraAnsw : public TXmlTivraMsg
{
public:
    TXmlTivraAnsw(std::string productName, std::string type, std::string subType);
    ~TXmlTivraAnsw() override;

    /// Loads the bytes (1132 when they are not a loadable document), then ProcessElmAnswer.
    virtual int ProcessAnswer(const TXmlBytes& answer);
    /// Clears the answer info and checks the envelope: Answer and its attributes, Header, Body
    /// status and, only with status ok, the expected names. 0 or a ProtocolCode.
    virtual int ProcessElmAnswer();
    /// Header/Type and Header/SubType of answer (1136).
    virtual int ProcessElmAnswerHeader(TXmlNode answer);
    /// Body/@status (1137, 1140) and, with status "error", Body/Error (1139).
    virtual int ProcessElmAnswerBodyStatus(TXmlNode answer);

    /// A copy of the envelope values of the last processed answer.
    TTivraAnswerInfo AnswerInfo() const { return m_info; }
    /// The server error text of the last answer (error code, ": ", message).
    std::string ServerErrorText() const { return m_info.ServerErrorText(); }
    /// What a command's answer reading logged with its last nonzero code: the missing element,
    /// the server error text, or empty for an envelope failure.
    const std::string& ErrorDetail() const { return m_errorDetail; }

protected:
    /// Logs "<prefix>::ProcessAnswer(): xml_error %d %s" for a nonzero code; returns the code.
    int LogAnswerResult(const char* className, int code);

    TTivraAnswerInfo m_info;
    std::string m_errorDetail;
};

/// An MssRaCom answer: expects "Kavisto", "MssRaCom" and the derived class's sub type.
class TXmlRaMssAnsw : public TXmlTivraAnsw
{
public:
    explicit TXmlRaMssAnsw(std::string subType);
    ~TXmlRaMssAnsw() override;
};

/// The data of a successful PutReq answer.
struct TPutReqResult
{
    std::string ID;        ///< user ID that the client types into the mobile application
    std::string LoginPass; ///< one-time password for the mobile application
    std::string ReqId;     ///< identifier of the request on the MSS server
};

/// The data of a GetReq answer (all emptied at the start of every answer processing).
struct TGetReqResult
{
    std::string State;   ///< every successful answer
    std::string Request; ///< the PKCS#10 text, only in state STATE_SREQUIREMENT_WAIT_FOR_CA_ID
    std::string Code;    ///< only in state STATE_SREQUIREMENT_EXCUTED_ERROR
    std::string Message; ///< only in state STATE_SREQUIREMENT_EXCUTED_ERROR
};

/// Request states of GetReq, in the order a request passes them.
inline constexpr const char* STATE_WAIT_FOR_PUBLIC_KEY = "STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY";
inline constexpr const char* STATE_WAIT_FOR_SIGN_REQUEST =
    "STATE_SREQUIREMENT_WAIT_FOR_SIGN_REQUEST";
inline constexpr const char* STATE_WAIT_FOR_CA_ID = "STATE_SREQUIREMENT_WAIT_FOR_CA_ID";
inline constexpr const char* STATE_WAIT_FOR_CERT = "STATE_SREQUIREMENT_WAIT_FOR_CERT";
inline constexpr const char* STATE_EXCUTED_OK = "STATE_SREQUIREMENT_EXCUTED_OK";
inline constexpr const char* STATE_EXCUTED_ERROR = "STATE_SREQUIREMENT_EXCUTED_ERROR";
/// Prefix of the waiting states.
inline constexpr const char* STATE_WAIT_PREFIX = "STATE_SREQUIREMENT_WAIT_";

class TXmlRaMssAnswPutReq : public TXmlRaMssAnsw
{
public:
    TXmlRaMssAnswPutReq();
    using TXmlTivraAnsw::ProcessAnswer;
    /// The envelope, then OK/ID, OK/LoginPass, OK/ReqId in this order (the first missing one
    /// ends the reading with 1161); status "error" gives 1120. 0 or a ProtocolCode.
    int ProcessAnswer(const TXmlBytes& answer, TPutReqResult& result);
};

class TXmlRaMssAnswGetReq : public TXmlRaMssAnsw
{
public:
    TXmlRaMssAnswGetReq();
    using TXmlTivraAnsw::ProcessAnswer;
    /// The envelope, then OK/State and what the state carries (Request in WAIT_FOR_CA_ID; Code
    /// and Message in EXCUTED_ERROR); status "error" gives 1120. 0 or a ProtocolCode.
    int ProcessAnswer(const TXmlBytes& answer, TGetReqResult& result);
};

class TXmlRaMssAnswCancelReq : public TXmlRaMssAnsw
{
public:
    TXmlRaMssAnswCancelReq();
    /// The envelope, then OK must exist (its content is not read); status "error" gives 1120.
    int ProcessAnswer(const TXmlBytes& answer) override;
};

} // namespace quendel
