/*
 * Reads TIVRA answer documents: ProcessAnswer loads the bytes, ProcessElmAnswer checks the Answer
 * envelope and fills m_info, and each MssRaCom command class then reads its own Body/OK children
 * from the same loaded document. Header and Body are read in that order, and the expected names
 * are compared only after the Body says "ok". Every command's ProcessAnswer first clears
 * m_errorDetail, then sets it on the failures it finds itself, and ends in LogAnswerResult. The
 * result is therefore logged with the detail of this answer only.
 */
#include "plugin/protocol/TXmlTivraAnsw.h"

#include "plugin/common/Log.h"
#include "plugin/common/TextUtils.h"
#include "plugin/protocol/ProtocolCodes.h"

#include <charconv>
#include <utility>

namespace quendel {

namespace {

// A decimal integer at the start of text (leading blanks, optional sign, digits); 0 when there
// is none or it does not fit.
int ParseDecimal(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' ||
                               text[i] == '\n' || text[i] == '\v' || text[i] == '\f')) {
        ++i;
    }
    // std::from_chars does not take a leading '+', so it is skipped here: " +42" gives 42. A '-'
    // is left for from_chars to read, so "-7" gives -7.
    if (i < text.size() && text[i] == '+') {
        ++i;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    (void)end;
    // from_chars stops at the first non-digit, so "12abc" gives 12. An overflowing value such as
    // "99999999999" reports an error and gives 0.
    return error == std::errc() ? value : 0;
}

} // namespace

bool TTivraAnswerInfo::IsEmpty() const
{
    // True only for the state Clear leaves behind, where every text is empty and both numbers are
    // 0.
    return product_version.empty() && product_name.empty() && type.empty() && sub_type.empty() &&
           ok == 0 && error_code == 0 && error_message.empty();
}

std::string TTivraAnswerInfo::ServerErrorText() const
{
    // Code 7 with message "denied" gives "7: denied". An answer without Error data gives "0: ".
    return std::to_string(error_code) + ": " + error_message;
}

TXmlTivraAnsw::TXmlTivraAnsw(std::string productName, std::string type, std::string subType)
    : TXmlTivraMsg(std::move(productName), std::move(type), std::move(subType))
{
}

TXmlTivraAnsw::~TXmlTivraAnsw() = default;

int TXmlTivraAnsw::ProcessAnswer(const TXmlBytes& answer)
{
    // When loading fails, m_info is not cleared (that happens in ProcessElmAnswer), so it still
    // holds the previous answer's values.
    if (!LoadXml(answer)) {
        return ProtocolCode::NotXml;
    }
    return ProcessElmAnswer();
}

int TXmlTivraAnsw::ProcessElmAnswer()
{
    // Clearing first keeps values of an earlier answer from surviving into a failed or partial
    // reading.
    m_info.Clear();
    const TXmlNode answer = GetElmNode("/TIVRA/Answer");
    if (!answer) {
        return ProtocolCode::NoAnswer;
    }
    // A missing attribute gives the same code as a missing Answer element.
    if (!GetElmAttr("product_version", m_info.product_version, answer) ||
        !GetElmAttr("product_name", m_info.product_name, answer)) {
        return ProtocolCode::NoAnswer;
    }
    int code = ProcessElmAnswerHeader(answer);
    if (code != ProtocolCode::Ok) {
        return code;
    }
    code = ProcessElmAnswerBodyStatus(answer);
    if (code != ProtocolCode::Ok) {
        return code;
    }
    // Names are checked only for "ok" answers, so an "error" answer sent under other names still
    // passes and its error text can be reported. The comparisons ignore case, so "kavisto" matches
    // "Kavisto". The first mismatch, in the order product, type, sub type, decides the code.
    if (m_info.ok == 1) {
        if (!EqualsNoCase(m_productName, m_info.product_name)) {
            LogText("TXmlTivraAnsw::ProcessElmAnswer(): product_name not match: %s!=%s",
                    m_productName.c_str(), m_info.product_name.c_str());
            return ProtocolCode::ProductMismatch;
        }
        if (!EqualsNoCase(m_type, m_info.type)) {
            LogText("TXmlTivraAnsw::ProcessElmAnswer(): type not match: %s!=%s", m_type.c_str(),
                    m_info.type.c_str());
            return ProtocolCode::TypeMismatch;
        }
        if (!EqualsNoCase(m_subType, m_info.sub_type)) {
            LogText("TXmlTivraAnsw::ProcessElmAnswer(): sub_type not match: %s!=%s",
                    m_subType.c_str(), m_info.sub_type.c_str());
            return ProtocolCode::SubTypeMismatch;
        }
    }
    return ProtocolCode::Ok;
}

int TXmlTivraAnsw::ProcessElmAnswerHeader(TXmlNode answer)
{
    // The path is relative to answer, so only the Header of this Answer is found.
    const TXmlNode header = GetElmNode("Header", answer);
    if (!header) {
        return ProtocolCode::NoHeader;
    }
    // Both texts are required. If Type is found and SubType is missing, m_info.type stays filled
    // while NoHeader is returned.
    if (!GetElmData("Type", m_info.type, header) ||
        !GetElmData("SubType", m_info.sub_type, header)) {
        return ProtocolCode::NoHeader;
    }
    return ProtocolCode::Ok;
}

int TXmlTivraAnsw::ProcessElmAnswerBodyStatus(TXmlNode answer)
{
    const TXmlNode body = GetElmNode("Body", answer);
    if (!body) {
        return ProtocolCode::NoBodyStatus;
    }
    std::string status;
    if (!GetElmAttr("status", status, body)) {
        return ProtocolCode::NoBodyStatus;
    }
    // The status comparison ignores case, so "OK" and "Ok" also count as ok.
    if (EqualsNoCase(status, "ok")) {
        m_info.ok = 1;
        return ProtocolCode::Ok;
    }
    if (EqualsNoCase(status, "error")) {
        m_info.ok = 0;
        const TXmlNode error = GetElmNode("Error", body);
        // An "error" status without an Error element fails, even though its Code and Message are
        // optional.
        if (!error) {
            return ProtocolCode::NoError;
        }
        // Absent or unreadable values stay 0 and empty.
        if (const TXmlNode codeNode = GetElmNode("Code", error)) {
            m_info.error_code = ParseDecimal(NodeText(codeNode));
        }
        if (const TXmlNode messageNode = GetElmNode("Message", error)) {
            m_info.error_message = NodeText(messageNode);
        }
        return ProtocolCode::Ok;
    }
    // Any other status, including an empty one, leaves ok at 0 from Clear.
    LogText("TXmlTivraAnsw::ProcessElmAnswerBodyStatus(): unknown status: %s", status.c_str());
    return ProtocolCode::UnknownStatus;
}

int TXmlTivraAnsw::LogAnswerResult(const char* className, int code)
{
    // m_errorDetail is empty here for envelope failures, because the command cleared it before
    // processing. Returning the code unchanged lets callers end with "return
    // LogAnswerResult(...)".
    if (code != ProtocolCode::Ok) {
        LogText("%s::ProcessAnswer(): xml_error %d %s", className, code, m_errorDetail.c_str());
    }
    return code;
}

// Only the sub type varies among the MssRaCom answers; the product name and type are fixed here.
TXmlRaMssAnsw::TXmlRaMssAnsw(std::string subType)
    : TXmlTivraAnsw(MSSRACOM_PRODUCT_NAME, MSSRACOM_TYPE, std::move(subType))
{
}

TXmlRaMssAnsw::~TXmlRaMssAnsw() = default;

namespace {

// Text of the child `name` of parent into out; false (out unchanged) when there is no such child.
bool ReadChild(TXml& document, TXmlNode parent, const char* name, std::string& out)
{
    const TXmlNode child = document.GetElmNode(name, parent);
    if (!child) {
        return false;
    }
    // NodeText is called on TXml directly; out is written only after the child is found.
    out = TXml::NodeText(child);
    return true;
}

} // namespace

TXmlRaMssAnswPutReq::TXmlRaMssAnswPutReq() : TXmlRaMssAnsw(SUBTYPE_PUTREQ) {}

int TXmlRaMssAnswPutReq::ProcessAnswer(const TXmlBytes& answer, TPutReqResult& result)
{
    // Cleared first so a detail from an earlier answer is not logged with this one.
    m_errorDetail.clear();
    int code = TXmlTivraAnsw::ProcessAnswer(answer);
    if (code == ProtocolCode::Ok) {
        // The envelope's name checks have already passed when ok is 1.
        if (m_info.ok == 1) {
            const TXmlNode ok = GetElmNode("/TIVRA/Answer/Body/OK");
            if (!ok) {
                code = ProtocolCode::NoOk;
            } else {
                // The children are read in this order and the first missing one stops the loop.
                // result is not reset: if ID is present and LoginPass is missing, result.ID is
                // written, m_errorDetail becomes "LoginPass" and ReqId keeps the caller's value.
                const std::pair<const char*, std::string*> children[] = {
                    {"ID", &result.ID}, {"LoginPass", &result.LoginPass}, {"ReqId", &result.ReqId}};
                for (const auto& [name, field] : children) {
                    if (!ReadChild(*this, ok, name, *field)) {
                        m_errorDetail = name;
                        code = ProtocolCode::MissingOkChild;
                        break;
                    }
                }
            }
        } else {
            // The server's own code and message become the detail, for example "7: denied".
            m_errorDetail = m_info.ServerErrorText();
            code = ProtocolCode::ServerRefused;
        }
    }
    return LogAnswerResult("TXmlRaMssAnswPutReq", code);
}

TXmlRaMssAnswGetReq::TXmlRaMssAnswGetReq() : TXmlRaMssAnsw(SUBTYPE_GETREQ) {}

int TXmlRaMssAnswGetReq::ProcessAnswer(const TXmlBytes& answer, TGetReqResult& result)
{
    m_errorDetail.clear();
    int code = TXmlTivraAnsw::ProcessAnswer(answer);
    // Reset after loading but before any check, so every failure, including a document that is not
    // XML, returns an all-empty result.
    result = TGetReqResult();
    if (code == ProtocolCode::Ok) {
        if (m_info.ok == 1) {
            const TXmlNode ok = GetElmNode("/TIVRA/Answer/Body/OK");
            if (!ok) {
                code = ProtocolCode::NoOk;
            } else if (!ReadChild(*this, ok, "State", result.State)) {
                m_errorDetail = "State";
                code = ProtocolCode::MissingOkChild;
            } else if (EqualsNoCase(result.State, STATE_WAIT_FOR_CA_ID)) {
                if (!ReadChild(*this, ok, "Request", result.Request)) {
                    m_errorDetail = "Request";
                    code = ProtocolCode::MissingOkChild;
                }
            } else if (EqualsNoCase(result.State, STATE_EXCUTED_ERROR)) {
                // Both are read even when the first is missing.
                if (!ReadChild(*this, ok, "Code", result.Code)) {
                    m_errorDetail = "Code";
                    code = ProtocolCode::MissingOkChild;
                }
                // When both children are missing the detail ends as "Message", because this
                // assignment overwrites "Code".
                if (!ReadChild(*this, ok, "Message", result.Message)) {
                    m_errorDetail = "Message";
                    code = ProtocolCode::MissingOkChild;
                }
            }
        } else {
            m_errorDetail = m_info.ServerErrorText();
            code = ProtocolCode::ServerRefused;
        }
    }
    return LogAnswerResult("TXmlRaMssAnswGetReq", code);
}

TXmlRaMssAnswCancelReq::TXmlRaMssAnswCancelReq() : TXmlRaMssAnsw(SUBTYPE_CANCELREQ) {}

// This overrides the virtual single-argument ProcessAnswer, so a call through a TXmlTivraAnsw
// reference reaches this check too.
int TXmlRaMssAnswCancelReq::ProcessAnswer(const TXmlBytes& answer)
{
    m_errorDetail.clear();
    int code = TXmlTivraAnsw::ProcessAnswer(answer);
    if (code == ProtocolCode::Ok) {
        if (m_info.ok == 1) {
            if (!GetElmNode("/TIVRA/Answer/Body/OK")) {
                code = ProtocolCode::NoOk;
            }
        } else {
            m_errorDetail = m_info.ServerErrorText();
            code = ProtocolCode::ServerRefused;
        }
    }
    return LogAnswerResult("TXmlRaMssAnswCancelReq", code);
}

} // namespace quendel
