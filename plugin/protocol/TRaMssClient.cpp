/*
 * Each command clears the last refused envelope, then obtains its request bytes: PutReq receives
 * them ready, while GetReq and CancelReq build and serialise their own. It hands the bytes to
 * Exchange with a lambda that runs the matching answer parser. Exchange posts over HTTPS through
 * the client's session and returns a transfer failure code unchanged. Otherwise it maps the
 * parser's ProtocolCode through ReportAnswerError, the only place that fills m_lastAnswerInfo. A
 * build failure goes through ReportBuildError and returns RC_ANSWER_FAILED before any transfer.
 */
#include "plugin/protocol/TRaMssClient.h"

#include "plugin/common/Log.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/protocol/ProtocolCodes.h"
#include "plugin/protocol/TXmlTivraReq.h"
#include "plugin/transport/HttpsConnect.h"

namespace quendel {

template <class Process>
int TRaMssClient::Exchange(const TInetSettings& settings, const char* command,
                           const TXmlBytes& request, const TOperatorCertificate* certificate,
                           TXmlTivraAnsw& answer, Process process, std::string& errorText)
{
    TXmlBytes response;
    const int transfer =
        HttpsConnect(settings, command, request, response, certificate, errorText, m_session);
    // A failed transfer returns before any parsing, so errorText keeps what HttpsConnect set and
    // m_lastAnswerInfo stays cleared.
    if (transfer != 0) {
        return transfer;
    }
    return ReportAnswerError(process(response), answer, errorText, m_lastAnswerInfo);
}

int TRaMssClient::PutReq(const TInetSettings& settings, const TXmlBytes& request,
                         const TOperatorCertificate* certificate, TPutReqResult& result,
                         std::string& errorText)
{
    m_lastAnswerInfo.Clear();
    TXmlRaMssAnswPutReq answer;
    // The lambda captures answer and result by reference. Exchange calls it while both are still
    // alive.
    return Exchange(
        settings, SUBTYPE_PUTREQ, request, certificate, answer,
        [&](const TXmlBytes& response) { return answer.ProcessAnswer(response, result); },
        errorText);
}

int TRaMssClient::GetReq(const TInetSettings& settings, const std::string& requestId,
                         const std::string& language, const TOperatorCertificate* certificate,
                         TGetReqResult& result, std::string& errorText)
{
    m_lastAnswerInfo.Clear();
    // result is reset first, so a failure returns an empty result and never a previous one.
    result = TGetReqResult();
    TXmlRaMssReqGetReq request;
    TXmlBytes bytes;
    if (const int code = request.CreateCmdGetReq(language, requestId); code != ProtocolCode::Ok) {
        return ReportBuildError(code, request, errorText);
    }
    if (!request.SaveToBuffer(bytes)) {
        // RC_ANSWER_FAILED itself is passed as the code. When the document set no LastErrorCode,
        // the detail therefore shows the error word with 122.
        return ReportBuildError(RC_ANSWER_FAILED, request, errorText);
    }
    TXmlRaMssAnswGetReq answer;
    return Exchange(
        settings, SUBTYPE_GETREQ, bytes, certificate, answer,
        [&](const TXmlBytes& response) { return answer.ProcessAnswer(response, result); },
        errorText);
}

int TRaMssClient::CancelReq(const TInetSettings& settings, const std::string& requestId,
                            const std::string& language, const TOperatorCertificate* certificate,
                            std::string& errorText)
{
    m_lastAnswerInfo.Clear();
    TXmlRaMssReqCancelReq request;
    TXmlBytes bytes;
    if (const int code = request.CreateCmdCancelReq(language, requestId);
        code != ProtocolCode::Ok) {
        return ReportBuildError(code, request, errorText);
    }
    if (!request.SaveToBuffer(bytes)) {
        return ReportBuildError(RC_ANSWER_FAILED, request, errorText);
    }
    TXmlRaMssAnswCancelReq answer;
    return Exchange(
        settings, SUBTYPE_CANCELREQ, bytes, certificate, answer,
        [&](const TXmlBytes& response) { return answer.ProcessAnswer(response); }, errorText);
}

} // namespace quendel
