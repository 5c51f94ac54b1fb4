// How the client turns the message layer's codes into the plug-in's result codes and texts.
#include "plugin/common/Catalogue.h"
#include "plugin/common/Log.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/common/TextUtils.h"
#include "plugin/protocol/ProtocolCodes.h"
#include "plugin/protocol/TRaMssClient.h"

namespace quendel {

namespace {

// Only the space character is handed to TrimChars, so tabs and line breaks are not named for
// removal.
std::string TrimBlanks(std::string text)
{
    TrimChars(text, " ");
    return text;
}

// The document's own error summary wins when it has one. Otherwise the bare code is shown: code
// 1135 gives the plug-in's error word, a colon and 1135.
std::string DetailOf(int code, const TXml& document)
{
    if (document.LastErrorCode != 0) {
        return TrimBlanks(ErrorSummary(document));
    }
    return TrimBlanks(LoadPluginString(IDS_STATE_ERROR) + ": " + std::to_string(code));
}

} // namespace

int ReportBuildError(int code, const TXml& document, std::string& errorText)
{
    if (code == ProtocolCode::Ok) {
        return RC_OK;
    }
    errorText = ErrorMessageText(RC_ANSWER_FAILED, false, DetailOf(code, document));
    return RC_ANSWER_FAILED;
}

int ReportAnswerError(int code, const TXmlTivraAnsw& answer, std::string& errorText,
                      TTivraAnswerInfo& lastAnswerInfo)
{
    if (code == ProtocolCode::Ok) {
        return RC_OK;
    }
    // Only a refusal by the server fills lastAnswerInfo. Every other code leaves it as the command
    // cleared it and becomes message 122.
    if (code == ProtocolCode::ServerRefused) {
        lastAnswerInfo = answer.AnswerInfo();
        errorText =
            ErrorMessageText(RC_SERVER_REFUSED, false, TrimBlanks(answer.ServerErrorText()));
        return RC_SERVER_REFUSED;
    }
    return ReportBuildError(code, answer, errorText);
}

} // namespace quendel
