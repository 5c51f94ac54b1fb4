// The activation run: the form program collects the client's data, PutReq
// submits it, the processing dialog follows the request, and the RA certificate request is
// written for the host.
#include "plugin/workflow/MssRunSettings.h"

#include "platform/Encoding.h"
#include "platform/Files.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/FileUtils.h"
#include "plugin/common/HostWindow.h"
#include "plugin/common/Log.h"
#include "plugin/common/MessageBoxes.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/protocol/PutReqBuilder.h"
#include "plugin/protocol/TRaMssClient.h"
#include "plugin/ui/QtEngineWaiter.h"
#include "plugin/workflow/FormProgram.h"
#include "plugin/workflow/RequestDataFile.h"
#include "plugin/workflow/WaitForRequest.h"

#include <chrono>

namespace quendel {

namespace {

/// Server error code of a PutReq for a client whose application is already activated.
constexpr int SERVER_ERROR_ALREADY_ACTIVATED = 164;
/// Pause before each PutReq, so the host shows the sending status first.
constexpr std::chrono::milliseconds PUTREQ_PAUSE{250};

// Steps of one activation run up to the written RA request; the caller cleans up.
int RunActivationSteps(const TMssRunSettings& settings, const std::u16string& dataFile,
                       const std::string& outputPath, std::string& errorText)
{
    if (settings.demoMode)
        LogText("demo mode is on, works offline!!!");
    if (settings.mssCertType.empty() || settings.systemName.empty() || settings.raCertType.empty())
        return RC_CONFIG;
    // Without a data file the form program has nowhere to write, and its missing output would
    // read as the operator's cancel.
    if (dataFile.empty()) {
        LogText("GetRequest: the request-data file cannot be created");
        return RC_REQUEST_FAILED;
    }

    ShowHostStatus(LoadPluginString(IDS_STATUS_IN_PROGRESS));
    if (const int result = GetData(settings.formProgramDir, settings.formProgram, dataFile))
        return result;

    const TPutReqSettings putReqSettings{PluginLanguageCode(), settings.mssCertType,
                                         settings.systemName};
    bool forceCreate = false;
    TPutReqResult answer;
    std::string applicationIdentity;
    for (;;) {
        ShowHostStatus(LoadPluginString(IDS_STATUS_SENDING));
        PauseWithEvents(PUTREQ_PAUSE);

        TXmlBytes request;
        if (!CreateCmdPutReq(dataFile, forceCreate, putReqSettings, applicationIdentity, request))
            return RC_REQUEST_FAILED;

        answer = TPutReqResult();
        // A text left from a refused first submission must not explain a later failure.
        errorText.clear();
        TRaMssClient client;
        const int code =
            client.PutReq(settings.inet, request, settings.operatorCertificate, answer, errorText);
        ClearHostStatus();

        const TTivraAnswerInfo& info = client.LastAnswerInfo();
        if (code == RC_SERVER_REFUSED && info.error_code == SERVER_ERROR_ALREADY_ACTIVATED) {
            LogText("APP_ID %s", applicationIdentity.c_str());
            const std::string question =
                FormatPluginString(IDS_ASK_REPEATED_ACTIVATION, applicationIdentity,
                                   applicationIdentity, info.ServerErrorText());
            if (AskQuestion(question) != IDYES)
                return RC_CANCELLED;
            forceCreate = true;
            continue;
        }
        if (code != RC_OK)
            return code;
        LogText("MSS_ID %s, USER_ID %s, APP_ID %s", answer.ReqId.c_str(), answer.ID.c_str(),
                applicationIdentity.c_str());
        break;
    }

    ShowHostStatus(LoadPluginString(IDS_STATUS_IN_PROGRESS));
    return WaitForRequest(settings, answer.ReqId, answer.ID, answer.LoginPass, dataFile, outputPath,
                          errorText);
}

} // namespace

int RunActivation(const TMssRunSettings& settings, const std::string& outputPath,
                  std::string& errorText)
{
    const std::u16string dataFile = MakeRequestDataFile();
    const int result = RunActivationSteps(settings, dataFile, outputPath, errorText);

    if (FileExists(dataFile))
        RemoveFile(WideToMb(dataFile));
    ClearHostStatus();
    if (result == RC_OK)
        ShowInfoBox(LoadPluginString(IDS_CONFIRM_SECURITY_ID));
    return result;
}

} // namespace quendel
