// One MSS command end to end: build the request, post it over HTTPS, check and read the answer,
// and turn the message layer's codes into the plug-in's result codes and texts.
#pragma once

#include "plugin/protocol/TXmlTivraAnsw.h"
#include "plugin/transport/TInetSettings.h"

#include <string>

namespace quendel {

class TExchangeSession;
class TOperatorCertificate;

/// Runs PutReq, GetReq and CancelReq. Each returns 0 on success, RC_SERVER_REFUSED (121) when
/// the server answered with status "error", RC_ANSWER_FAILED (122) for any other failure of the
/// message layer, and 131 to 140 for a failed transfer; the error text is then set to the
/// operator's message for that code. An exchange the operator stopped (AbortExchange) returns
/// RC_CANCELLED (102) with no text.
class TRaMssClient
{
public:
    /// Posts ready PutReq request bytes (PutReqBuilder.h) and reads the activation codes.
    int PutReq(const TInetSettings& settings, const TXmlBytes& request,
               const TOperatorCertificate* certificate, TPutReqResult& result,
               std::string& errorText);

    /// Asks for the state of request `requestId`; language is the answer language ("cs", "en").
    int GetReq(const TInetSettings& settings, const std::string& requestId,
               const std::string& language, const TOperatorCertificate* certificate,
               TGetReqResult& result, std::string& errorText);

    /// Asks the server to cancel request `requestId`.
    int CancelReq(const TInetSettings& settings, const std::string& requestId,
                  const std::string& language, const TOperatorCertificate* certificate,
                  std::string& errorText);

    /// The envelope of the last answer refused by the server (status "error"); empty after any
    /// other outcome. It is cleared at the start of every command.
    const TTivraAnswerInfo& LastAnswerInfo() const { return m_lastAnswerInfo; }

    /// The run's session that every command of this client passes to its exchange (not owned;
    /// null: each exchange on a connection of its own).
    void SetExchangeSession(TExchangeSession* session) { m_session = session; }

private:
    /// Posts the request and processes the answer with `process` (its ProtocolCode).
    template <class Process>
    int Exchange(const TInetSettings& settings, const char* command, const TXmlBytes& request,
                 const TOperatorCertificate* certificate, TXmlTivraAnsw& answer, Process process,
                 std::string& errorText);

    TTivraAnswerInfo m_lastAnswerInfo;
    TExchangeSession* m_session = nullptr;
};

/// For code 0 returns 0. Otherwise sets errorText to message 122 with the detail (the document's
/// error summary when its LastErrorCode is set, else "Error: <code>" in the plug-in language,
/// blanks trimmed) and returns RC_ANSWER_FAILED.
int ReportBuildError(int code, const TXml& document, std::string& errorText);

/// For code 0 returns 0. For 1120 sets errorText to message 121 with the server error text,
/// copies the answer's envelope into lastAnswerInfo and returns RC_SERVER_REFUSED; any other code
/// is reported as by ReportBuildError (RC_ANSWER_FAILED).
int ReportAnswerError(int code, const TXmlTivraAnsw& answer, std::string& errorText,
                      TTivraAnswerInfo& lastAnswerInfo);

} // namespace quendel
