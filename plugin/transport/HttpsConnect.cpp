#include "plugin/transport/HttpsConnect.h"

#include <cstdio>
#include <memory>

#include "platform/Files.h"
#include "platform/LastError.h"
#include "plugin/common/FileUtils.h"
#include "plugin/common/Log.h"
#include "plugin/common/MessageBoxes.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/transport/ConnectionErrors.h"
#include "plugin/transport/TExchangeEngine.h"
#include "plugin/transport/TExchangeSession.h"
#include "plugin/transport/TInetTransfer.h"
#include "plugin/transport/TOperatorCertificate.h"

namespace quendel {

namespace {

constexpr unsigned kLastDumpNumber = 65534;

bool IsNameEnd(char c)
{
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// The dump file of one message (see DumpMessage), whatever the logger's switches say.
std::string WriteDump(const std::string& url, const std::string& name,
                      const std::vector<char>& bytes)
{
    if (url.empty())
        return {};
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
    const bool written = WritePrivateFile(path, masked.data(), masked.size());
    SetLastPlatformError(saved);
    if (!savedDetail.empty())
        SetLastPlatformErrorDetail(savedDetail);
    return written ? path : std::string();
}

/// One exchange as the engine runs it: its own copies of what it reads, since a stopped wait
/// returns before the work has ended, and its results.
struct TExchangeWork
{
    TInetSettings settings;
    std::string command;
    std::vector<char> request;
    std::unique_ptr<TOperatorCertificate> certificate;
    /// The connection kept for the exchanges of a run (not owned; it outlives the work).
    TExchangeSession* session = nullptr;
    bool dumps = false; ///< logging and debug logging were on when the exchange began

    int code = 0;
    std::vector<char> response;
    std::string errorText;
    uint32_t lastError = 0;
    std::string lastErrorDetail;
};

/// The debug log's line for one message: its direction, size and dump file (never its bytes).
void LogMessage(const std::string& command, const char* direction, std::size_t size,
                const std::string& dumpFile)
{
    LogDebug("HttpsConnect() %s %s: %zu bytes, %s%s", command.c_str(), direction, size,
             dumpFile.empty() ? "no dump file" : "dump ", dumpFile.c_str());
}

/// The exchange itself, on the engine's thread.
int Exchange(const TExchangeWork& work, std::vector<char>& response, std::string& errorText)
{
    const TInetSettings& settings = work.settings;
    const std::string& name = work.command;
    const std::string shownUrl = MaskUrlPassword(settings.url);
    LogText("HttpsConnect() connect url: '%s'", shownUrl.c_str());
    SetLastPlatformError(ERROR_SUCCESS);

    if (work.dumps)
        LogMessage(name, "request", work.request.size(),
                   WriteDump(settings.url, name + "_req", work.request));

    // The transfer works on its own copy of the settings (credentials typed into a dialog stay
    // in it and end with it).
    TInetTransfer transfer(PluginPrompts());
    static_cast<TInetSettings&>(transfer) = settings;
    transfer.SetContentType("text/xml");
    transfer.SetAnswerContentType("");
    transfer.SetClientCertificate(work.certificate.get());
    transfer.SetVerb("POST");
    transfer.SetExchangeSession(work.session);

    int result = transfer.Connect();
    if (result == INET_OK) {
        result = transfer.SendRequest(work.request, response, true);
        if (result == INET_OK && work.dumps)
            LogMessage(name, "response", response.size(),
                       WriteDump(settings.url, name + "_res", response));
    }

    const TTransferCodeMapping mapping = MapTransferCode(result);
    // The detail after the message: the platform's description of the error, or the cause
    // that the message itself cannot name.
    const std::string lastError =
        mapping.takesLastError ? LastSystemErrorText(false) : TransferCauseText(result);
    const int pluginCode = mapping.pluginCode;
    if (pluginCode != 0 && pluginCode != RC_CANCELLED) {
        TConnectionTarget target;
        target.url = shownUrl;
        target.host = transfer.Host();
        target.port = transfer.Port();
        target.path = transfer.Path();
        target.httpStatus = transfer.HttpStatus();
        errorText = ConnectionErrorText(pluginCode, target);
    }

    const bool keepConnection = result == INET_OK && !transfer.UsedCertificateException();
    transfer.CloseHandles();
    if (work.session != nullptr && !keepConnection)
        work.session->Reset();
    if (pluginCode == RC_CANCELLED)
        return pluginCode; // the waiting thread reports the stop
    if (!lastError.empty())
        errorText += "\n\n" + lastError;
    if (pluginCode != 0)
        LogText("TInetTransfer:response %d, result %d (%s)", result, pluginCode, errorText.c_str());
    return pluginCode;
}

/// A failure that escaped the exchange (memory ran out outside libcurl's callbacks, ...): a
/// failed send with its error.
int EscapedFailure(uint32_t error, const char* detail, std::string& errorText)
{
    SetLastPlatformError(error);
    SetLastPlatformErrorDetail(detail);
    const TTransferCodeMapping mapping = MapTransferCode(INET_ERR_SEND);
    try {
        errorText = ConnectionErrorText(mapping.pluginCode, TConnectionTarget()) + "\n\n" +
                    LastSystemErrorText(false);
        LogText("HttpsConnect() failed: %s", detail);
    } catch (...) {
        errorText.clear(); // the box falls back to the code's own text
    }
    return mapping.pluginCode;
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

std::string DumpMessage(const std::string& url, const std::string& name,
                        const std::vector<char>& bytes)
{
    if (!TheLog().IsEnabled() || !TheLog().IsDebug())
        return {};
    return WriteDump(url, name, bytes);
}

int HttpsConnect(const TInetSettings& settings, const char* command,
                 const std::vector<char>& request, std::vector<char>& response,
                 const TOperatorCertificate* certificate, std::string& errorText,
                 TExchangeSession* session)
{
    response.clear();
    errorText.clear();
    auto work = std::make_shared<TExchangeWork>();
    work->settings = settings;
    work->command = command != nullptr ? command : "";
    work->request = request;
    work->session = session;
    work->dumps = TheLog().IsEnabled() && TheLog().IsDebug();
    if (certificate != nullptr)
        work->certificate = std::make_unique<TOperatorCertificate>(certificate->CertificatePem(),
                                                                   certificate->PrivateKeyPem());

    const TExchangeEngine::TRunEnd end = ExchangeEngine().Run([work] {
        try {
            work->code = Exchange(*work, work->response, work->errorText);
        } catch (const std::bad_alloc&) {
            work->code = EscapedFailure(ERROR_NOT_ENOUGH_MEMORY, "out of memory", work->errorText);
        } catch (const std::exception& e) {
            work->code = EscapedFailure(ERROR_INTERNET_INTERNAL_ERROR, e.what(), work->errorText);
        }
        work->lastError = LastPlatformError();
        work->lastErrorDetail = LastPlatformErrorDetail();
    });
    if (end == TExchangeEngine::TRunEnd::Done && work->code != RC_CANCELLED) {
        response = std::move(work->response);
        errorText = std::move(work->errorText);
        SetLastPlatformError(work->lastError);
        if (!work->lastErrorDetail.empty())
            SetLastPlatformErrorDetail(work->lastErrorDetail);
        return work->code;
    }
    if (end == TExchangeEngine::TRunEnd::Failed)
        return EscapedFailure(ERROR_INTERNET_INTERNAL_ERROR, "the exchange failed", errorText);
    LogText("HttpsConnect() stopped by the operator");
    SetLastPlatformError(ERROR_INTERNET_OPERATION_CANCELLED);
    return RC_CANCELLED;
}

} // namespace quendel
