#include "plugin/workflow/WaitForRequest.h"

#include "plugin/common/Catalogue.h"
#include "plugin/common/HostWindow.h"
#include "plugin/common/Log.h"
#include "plugin/common/MessageBoxes.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/protocol/Pkcs10Check.h"
#include "plugin/protocol/RaRequest.h"
#include "plugin/protocol/TRaMssClient.h"
#include "plugin/ui/DialogRunner.h"
#include "plugin/ui/QtDialogParent.h"
#include "plugin/workflow/TDlgProcessing.h"

namespace quendel {

unsigned PollingPeriodMs(int configuredSeconds)
{
    // The configured number as unsigned, as the period has always been read; in 64 bits, so that
    // a large value cannot wrap into a short or an arbitrary period.
    const std::uint64_t milliseconds =
        static_cast<std::uint64_t>(static_cast<unsigned>(configuredSeconds)) * 1000u;
    if (milliseconds > MAX_POLLING_PERIOD_MS) {
        LogText("WaitForRequest: polling period %u s is longer than a day, one day is used",
                static_cast<unsigned>(configuredSeconds));
        return MAX_POLLING_PERIOD_MS;
    }
    return static_cast<unsigned>(milliseconds);
}

int WaitForRequest(const TMssRunSettings& settings, const std::string& requestNumber,
                   const std::string& userId, const std::string& oneTimePassword,
                   const std::u16string& dataFile, const std::string& outputPath,
                   std::string& errorText)
{
    const bool activation = !userId.empty() || !oneTimePassword.empty();
    LogText("WaitForRequest(%s):id=%s", activation ? "activation" : "reactivation",
            requestNumber.c_str());

    TDlgProcessing dialog(PluginDialogParent());
    // The dialog refuses periods below one second and keeps its default then.
    dialog.SetPeriod(PollingPeriodMs(settings.commPeriod));
    dialog.SetConnection(settings.inet, settings.operatorCertificate, PluginLanguageCode());
    if (activation)
        dialog.SetActivationCodes(requestNumber, userId, oneTimePassword);
    else
        dialog.SetReactivation(requestNumber);

    if (RunPluginDialog(dialog) != QDialog::Accepted) {
        if (dialog.GetEndState() == TDlgProcessing::EndState::CancelRequested)
            CancelRequest(requestNumber, settings.inet, settings.operatorCertificate,
                          PluginLanguageCode());
        LogText("processing canceled by the user");
        return RC_CANCELLED;
    }

    errorText = dialog.ErrorText();
    // A connection failure ends the polling only when the operator, asked with its full text,
    // chose to stop: that question was its report.
    if (IsConnectionError(dialog.ResultCode())) {
        LogText("processing ended by the user after failure %d", dialog.ResultCode());
        return RC_FAILURE_SHOWN;
    }
    if (dialog.ResultCode() != RC_OK)
        return dialog.ResultCode();
    if (dialog.GetEndState() == TDlgProcessing::EndState::NotProcessed)
        return RC_REQUEST_NOT_FOUND;

    std::string signedRequest;
    if (!dialog.GetSignedRequest(signedRequest))
        return RC_REQUEST_FAILED;
    // The host gets only a request whose key the device proved to hold, and a strong one.
    if (const int code = CheckSignedRequest(signedRequest, errorText))
        return code;

    TXmlBytes document;
    if (!BuildRARequest(dataFile, settings.generatorId, document))
        return RC_REQUEST_FAILED;

    TPluginData pluginData{{"ReqId", requestNumber}};
    if (!userId.empty())
        pluginData.emplace_back("ID", userId);

    const TRaRequestSettings raSettings{settings.raCertType, settings.payParent};
    if (!FillRARequest(document, signedRequest, pluginData, raSettings, outputPath))
        return RC_REQUEST_FAILED;
    return RC_OK;
}

int CancelRequest(const std::string& requestNumber, const TInetSettings& settings,
                  const TOperatorCertificate* certificate, const std::string& languageCode)
{
    LogText("cancel request '%s'", requestNumber.c_str());
    for (;;) {
        ShowHostStatus(LoadPluginString(IDS_STATUS_CONNECTING));
        std::string error;
        TRaMssClient client;
        const int code =
            client.CancelReq(settings, requestNumber, languageCode, certificate, error);
        ClearHostStatus();
        // Esc during the exchange: the operator gives up the cancellation without a question.
        if (code == RC_CANCELLED) {
            LogText("cancel request '%s' stopped by the operator", requestNumber.c_str());
            return 0;
        }
        if (code == RC_OK) {
            ShowInfoBox(FormatPluginString(IDS_CANCEL_DONE, requestNumber));
            return 1;
        }
        std::string question = FormatPluginString(IDS_ASK_CANCEL_AGAIN, requestNumber);
        if (!error.empty())
            question += "\n\n" + error;
        if (AskQuestion(question) != IDYES)
            return 0;
    }
}

} // namespace quendel
