#include "plugin/transport/HttpsConnect.h"

#include <cstdio>

#include "platform/Files.h"
#include "platform/LastError.h"
#include "plugin/common/FileUtils.h"
#include "plugin/common/Log.h"
#include "plugin/common/MessageBoxes.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/transport/ConnectionErrors.h"
#include "plugin/transport/TExchangeSession.h"
#include "plugin/transport/TInetTransfer.h"

namespace quendel {

namespace {

constexpr unsigned kLastDumpNumber = 65534;

bool IsNameEnd(char c)
{
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::vector<char> MaskLoginPass(const std::vector<char>& bytes)
{
    static constexpr std::string_view open = "<LoginPass";
    static constexpr std::string_view close = "</LoginPass";
    static constexpr std::string_view mask = "********";
    const std::string_view text(bytes.data(), bytes.size());
    std::vector<char> out;
    out.reserve(bytes.size());
    size_t pos = 0;
    for (;;) {
        size_t tag = text.find(open, pos);
        while (tag != std::string_view::npos &&
               (tag + open.size() >= text.size() || !IsNameEnd(text[tag + open.size()])))
            tag = text.find(open, tag + 1);
        if (tag == std::string_view::npos)
            break;
        size_t tagEnd = text.find('>', tag);
        if (tagEnd == std::string_view::npos)
            break;
        out.insert(out.end(), text.begin() + static_cast<long>(pos),
                   text.begin() + static_cast<long>(tagEnd) + 1);
        pos = tagEnd + 1;
        if (text[tagEnd - 1] == '/')
            continue; // <LoginPass/>: nothing inside
        size_t closing = text.find(close, pos);
        // An unterminated element hides everything after its start tag.
        out.insert(out.end(), mask.begin(), mask.end());
        if (closing == std::string_view::npos) {
            pos = text.size();
            break;
        }
        pos = closing;
    }
    out.insert(out.end(), text.begin() + static_cast<long>(pos), text.end());
    return out;
}

void DumpMessage(const std::string& url, const std::string& name, const std::vector<char>& bytes)
{
    if (url.empty() || !TheLog().IsEnabled() || !TheLog().IsDebug())
        return;
    std::string base = name + "_" + MaskUrlPassword(url);
    for (char& c : base) {
        if (c == ':' || c == '/')
            c = '_';
    }
    std::string path;
    for (unsigned i = 0; i <= kLastDumpNumber; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%08x", i);
        path = "log/" + base + "_" + number + ".xml";
        if (!FileExists(path))
            break;
    }
    const uint32_t saved = LastPlatformError();
    const std::string savedDetail = LastPlatformErrorDetail();
    // The request holds the client's name, e-mail and phone: the file is its owner's alone.
    const std::vector<char> masked = MaskLoginPass(bytes);
    WritePrivateFile(path, masked.data(), masked.size());
    SetLastPlatformError(saved);
    if (!savedDetail.empty())
        SetLastPlatformErrorDetail(savedDetail);
}

int HttpsConnect(const TInetSettings& settings, const char* command,
                 const std::vector<char>& request, std::vector<char>& response,
                 const TOperatorCertificate* certificate, std::string& errorText,
                 TExchangeSession* session)
{
    const std::string name = command != nullptr ? command : "";
    const std::string shownUrl = MaskUrlPassword(settings.url);
    LogText("HttpsConnect() connect url: '%s'", shownUrl.c_str());
    response.clear();
    errorText.clear();
    SetLastPlatformError(ERROR_SUCCESS);

    DumpMessage(settings.url, name + "_req", request);
    if (TheLog().IsDebug()) {
        const std::vector<char> masked = MaskLoginPass(request);
        LogHexDump(masked.data(), masked.size(), (name + " request").c_str());
    }

    // The transfer works on its own copy of the settings (credentials typed into a dialog stay
    // in it and end with it).
    TInetTransfer transfer(PluginPrompts());
    static_cast<TInetSettings&>(transfer) = settings;
    transfer.SetContentType("text/xml");
    transfer.SetAnswerContentType("");
    transfer.SetClientCertificate(certificate);
    transfer.SetVerb("POST");
    transfer.SetExchangeSession(session);

    int result = transfer.Connect();
    if (result == INET_OK) {
        result = transfer.SendRequest(request, response, true);
        if (result == INET_OK)
            DumpMessage(settings.url, name + "_res", response);
    }

    const TTransferCodeMapping mapping = MapTransferCode(result);
    // The detail after the message: the platform's description of the error, or the cause
    // that the message itself cannot name.
    const std::string lastError =
        mapping.takesLastError ? LastSystemErrorText(false) : TransferCauseText(result);
    int pluginCode = mapping.pluginCode;
    if (pluginCode == RC_CANCELLED) {
        LogText("HttpsConnect() stopped by the operator");
    } else if (pluginCode != 0) {
        TConnectionTarget target;
        target.url = shownUrl;
        target.host = transfer.Host();
        target.port = transfer.Port();
        target.path = transfer.Path();
        target.httpStatus = transfer.HttpStatus();
        errorText = ConnectionErrorText(pluginCode, target);
    } else if (TheLog().IsDebug()) {
        const std::vector<char> masked = MaskLoginPass(response);
        LogHexDump(masked.data(), masked.size(), (name + " response").c_str());
    }

    const bool keepConnection = result == INET_OK && !transfer.UsedCertificateException();
    transfer.CloseHandles();
    if (session != nullptr && !keepConnection)
        session->Reset();
    if (!lastError.empty())
        errorText += "\n\n" + lastError;
    if (pluginCode != 0 && pluginCode != RC_CANCELLED)
        LogText("TInetTransfer:response %d, result %d (%s)", result, pluginCode, errorText.c_str());
    return pluginCode;
}

} // namespace quendel
