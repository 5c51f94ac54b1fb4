// The reactivation run: the operator types the service request number, the
// plug-in writes its own request-data file, the processing dialog follows the request, and the
// RA certificate request is written for the host.
#include "plugin/workflow/MssRunSettings.h"

#include "platform/Encoding.h"
#include "platform/Files.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/FileUtils.h"
#include "plugin/common/HostWindow.h"
#include "plugin/common/Log.h"
#include "plugin/common/MessageBoxes.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/common/TextUtils.h"
#include "plugin/protocol/AdditionalData.h"
#include "plugin/ui/DialogRunner.h"
#include "plugin/ui/QtDialogParent.h"
#include "plugin/workflow/RequestDataFile.h"
#include "plugin/workflow/TDlgRequestNumber.h"
#include "plugin/workflow/WaitForRequest.h"

namespace quendel {

namespace {

constexpr std::size_t PASSWORD_LENGTH = 8;

// Steps of one reactivation run up to the written RA request; the caller cleans up.
int RunReactivationSteps(const TMssRunSettings& settings, const std::u16string& dataFile,
                         const std::string& outputPath, std::string& requestNumber,
                         std::string& errorText)
{
    if (settings.demoMode)
        LogText("demo mode is on, works offline!!!");
    if (settings.raCertType.empty())
        return RC_CONFIG;

    {
        TDlgRequestNumber dialog(PluginDialogParent());
        if (RunPluginDialog(dialog) != QDialog::Accepted)
            return RC_CANCELLED;
        requestNumber = dialog.RequestNumber();
    }

    ShowHostStatus(LoadPluginString(IDS_STATUS_IN_PROGRESS));
    // A file that cannot be written fails to load when the RA request is built (109).
    WriteAdditionalData(dataFile, RandomText(PASSWORD_LENGTH));
    return WaitForRequest(settings, requestNumber, {}, {}, dataFile, outputPath, errorText);
}

} // namespace

int RunReactivation(const TMssRunSettings& settings, const std::string& outputPath,
                    std::string& errorText)
{
    const std::u16string dataFile = MakeRequestDataFile();
    std::string requestNumber;
    int result = RunReactivationSteps(settings, dataFile, outputPath, requestNumber, errorText);

    if (FileExists(dataFile))
        RemoveFile(WideToMb(dataFile));
    ClearHostStatus();
    if (result == RC_REQUEST_NOT_FOUND) {
        ShowInfoBox(FormatPluginString(IDS_REACTIVATION_NOT_READY, requestNumber));
        result = RC_CANCELLED;
    }
    return result;
}

} // namespace quendel
