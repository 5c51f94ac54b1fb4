// The libcurl session of an HTTPS exchange: connection, request, send with its retries and the
// answer. The TLS checks are in TInetTransferTls.cpp, the operator's questions in
// TInetTransferPrompts.cpp.
#include "plugin/transport/TInetTransfer.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>

#include <cerrno>
#include <sys/stat.h>

#include "platform/AsciiText.h"
#include "platform/LastError.h"
#include "plugin/common/Log.h"
#include "plugin/transport/ConnectionErrors.h"
#include "plugin/transport/TExchangeEngine.h"
#include "plugin/transport/TTrustStores.h"
#include "plugin/transport/TInetTransferTls.h"
#include "plugin/transport/TransferDriver.h"

namespace quendel {

bool CurlGlobalReady()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

namespace {

/// Answers larger than this are cut off and count as a failed read.
constexpr size_t kMaxAnswer = 16u * 1024u * 1024u;
constexpr int kMaxSends = 3;


std::string UrlPart(CURLU* url, CURLUPart part)
{
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK)
        return {};
    TCurlText owner(value);
    return value != nullptr ? std::string(value) : std::string();
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// The auth schemes to offer for a challenge: Basic alone when that is all the server offered
/// (answered at once, as a browser does), else let libcurl pick the strongest.
long AuthSchemesFor(const std::string& challenges)
{
    if (challenges.empty())
        return CURLAUTH_ANY;
    size_t pos = 0;
    while (pos < challenges.size()) {
        size_t end = challenges.find('\n', pos);
        if (end == std::string::npos)
            end = challenges.size();
        if (!StartsWithNoCaseAscii(std::string_view(challenges).substr(pos, end - pos), "Basic"))
            return CURLAUTH_ANY;
        pos = end + 1;
    }
    return CURLAUTH_BASIC;
}

/// Makes a failure the thread's last platform error, with its text as the detail.
void SetLastError(const TTransferFailure& failure)
{
    SetLastPlatformError(failure.code);
    if (!failure.text.empty())
        SetLastPlatformErrorDetail(failure.text);
}

/// The certificate-check error that best names a failed handshake, as a WinINet number.
uint32_t MainCertificateError(const std::vector<int>& errors)
{
    static const uint32_t order[] = {ERROR_INTERNET_SEC_CERT_REVOKED,
                                     ERROR_INTERNET_SEC_INVALID_CERT,
                                     ERROR_INTERNET_INVALID_CA,
                                     ERROR_INTERNET_SEC_CERT_CN_INVALID,
                                     ERROR_INTERNET_SEC_CERT_DATE_INVALID,
                                     ERROR_INTERNET_SEC_CERT_REV_FAILED};
    for (uint32_t wanted : order) {
        for (int error : errors) {
            if (WinInetErrorFromVerify(error) == wanted)
                return wanted;
        }
    }
    return 0;
}

} // namespace

/// libcurl's callbacks of the transfer itself, with access to its state. Each runs its body
/// through TInetTransfer::Guarded: no exception crosses libcurl.
struct TInetTransferCallbacks
{
    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<TInetTransfer*>(user);
        return t->Guarded(size_t{0}, [&] { return TakeHeaderLine(t, data, size * count); });
    }

    static size_t TakeHeaderLine(TInetTransfer* t, char* data, size_t length)
    {
        std::string_view line(data, length);
        if (StartsWithNoCaseAscii(line, "HTTP/")) {
            // A new answer (after a 100 or an authentication round): forget the previous one.
            t->m_headersComplete = false;
            t->m_received.clear();
            t->m_pendingServerChallenge.clear();
            t->m_pendingProxyChallenge.clear();
            size_t space = line.find(' ');
            t->m_statusSeen =
                space == std::string_view::npos
                    ? 0
                    : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
        } else if (line == "\r\n" || line == "\n") {
            if (t->m_statusSeen >= 200)
                t->m_headersComplete = true;
        } else {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.remove_suffix(1);
            auto value = [&](std::string_view name) -> std::string_view {
                std::string_view rest = line.substr(name.size());
                while (!rest.empty() && rest.front() == ' ')
                    rest.remove_prefix(1);
                return rest;
            };
            if (StartsWithNoCaseAscii(line, "WWW-Authenticate:"))
                (t->m_pendingServerChallenge += value("WWW-Authenticate:")) += '\n';
            else if (StartsWithNoCaseAscii(line, "Date:"))
                t->m_facts.date = value("Date:");
            else if (StartsWithNoCaseAscii(line, "Proxy-Authenticate:"))
                (t->m_pendingProxyChallenge += value("Proxy-Authenticate:")) += '\n';
        }
        return length;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<TInetTransfer*>(user);
        const size_t length = size * count;
        return t->Guarded(size_t{0}, [&]() -> size_t {
            if (t->m_received.size() + length > kMaxAnswer) {
                t->m_tooLarge = true;
                return 0; // libcurl ends the transfer with CURLE_WRITE_ERROR
            }
            t->m_received.append(data, length);
            return length;
        });
    }

    /// Feeds the bytes moved to the watch; a reached limit or the operator's stop ends the send.
    static int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                          curl_off_t ulnow)
    {
        (void)dltotal;
        (void)ultotal;
        auto* t = static_cast<TInetTransfer*>(user);
        return t->Guarded(1, [&] {
            t->m_watch.Moved(NowMs(), static_cast<int64_t>(dlnow + ulnow));
            return t->KeepGoing(false) ? 0 : 1;
        });
    }
};

TInetTransfer::TInetTransfer(IOperatorPrompts& prompts) : m_prompts(prompts) {}

TInetTransfer::~TInetTransfer()
{
    CloseHandles();
}

bool TInetTransfer::AttemptConnect()
{
    return CurlGlobalReady();
}

void TInetTransfer::CloseRequest()
{
    m_headers.Reset();
    if (m_curl)
        curl_easy_setopt(m_curl.get(), CURLOPT_HTTPHEADER, nullptr);
    m_requestOpen = false;
}

void TInetTransfer::CloseHandles()
{
    CloseRequest();
    m_connected = false;
    m_curl.reset();
}

std::string ProxyForScheme(const std::string& proxy, bool secure)
{
    // The proxy text may name one proxy for all ("host:port") or one per scheme
    // ("http=host:port https=host:port"), separated by blanks or semicolons.
    const std::string wanted = secure ? "https" : "http";
    std::string general;
    size_t pos = 0;
    while (pos < proxy.size()) {
        size_t end = proxy.find_first_of(" ;\t", pos);
        if (end == std::string::npos)
            end = proxy.size();
        std::string entry = proxy.substr(pos, end - pos);
        pos = end + 1;
        if (entry.empty())
            continue;
        size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            if (general.empty())
                general = entry;
        } else if (EqualsNoCaseAscii(std::string_view(entry).substr(0, equals), wanted)) {
            return entry.substr(equals + 1);
        }
    }
    return general;
}

std::string TInetTransfer::ProxyForScheme() const
{
    return quendel::ProxyForScheme(proxy, m_secure);
}

int TInetTransfer::Connect()
{
    if (m_curl || m_connected || m_requestOpen)
        return INET_ERR_HANDLES;
    if (url.empty())
        return INET_ERR_URL_EMPTY;

    // Split the URL into scheme, host, port and path.
    TCurlUrl parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(),
                                CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        SetLastPlatformError(ERROR_INTERNET_INVALID_URL);
        return INET_ERR_URL;
    }
    const std::string scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
    const std::string host = UrlPart(parsed.get(), CURLUPART_HOST);
    // libcurl reads "https:///x" as host x; the URL names no host.
    const size_t authority = url.find("://");
    if (host.empty() || (authority != std::string::npos && url.size() > authority + 3 &&
                         url[authority + 3] == '/')) {
        SetLastPlatformError(ERROR_INTERNET_INVALID_URL);
        return INET_ERR_URL;
    }
    if (EqualsNoCaseAscii(scheme, "http")) {
        m_secure = false;
    } else if (EqualsNoCaseAscii(scheme, "https")) {
        m_secure = true;
    } else {
        SetLastPlatformError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return INET_ERR_URL;
    }
    m_host = host;
    m_path = UrlPart(parsed.get(), CURLUPART_PATH);
    const std::string query = UrlPart(parsed.get(), CURLUPART_QUERY);
    if (!query.empty())
        m_path += "?" + query;
    const std::string port = UrlPart(parsed.get(), CURLUPART_PORT);
    m_port = static_cast<uint16_t>(port.empty() ? (m_secure ? 443 : 80) : std::stoi(port));

    if (m_secure && strictSecurity != 0 && !CheckCaFile())
        return INET_ERR_CONNECT;

    if (!AttemptConnect()) {
        SetLastPlatformError(ERROR_INTERNET_CANNOT_CONNECT);
        return INET_ERR_ATTEMPT_CONNECT;
    }

    // The client handle: user agent, proxy, time-outs.
    m_curl.reset(curl_easy_init());
    if (!m_curl) {
        SetLastPlatformError(ERROR_NOT_ENOUGH_MEMORY);
        return INET_ERR_OPEN;
    }
    CURL* curl = m_curl.get();
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    if (accessType == INET_ACCESS_PROXY) {
        curl_easy_setopt(curl, CURLOPT_PROXY, ProxyForScheme().c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, ""); // no bypass list
    } else if (accessType == INET_ACCESS_DIRECT) {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }
    // INET_ACCESS_PRECONFIG: libcurl follows the system's proxy settings, which on this platform
    // are the environment variables https_proxy, http_proxy, all_proxy and no_proxy.
    const long timeoutMs =
        timeout <= 0 ? 1000L : static_cast<long>(std::min(timeout, INT_MAX / 1000)) * 1000L;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::max(timeoutMs, 1000L));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, TInetTransferCallbacks::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_errorBuffer);

    // The connection.
    m_connected = true;
    if (accessType == INET_ACCESS_PROXY)
        ApplyProxyCredentials();
    return INET_OK;
}

bool TInetTransfer::CheckCaFile()
{
    if (caFile.empty())
        return true;
    // Looked at as the configuration files are: a regular file within a limit, so that a FIFO or
    // a device named by mistake fails at once instead of hanging the exchange. The trust store
    // reads it the same way (TTrustStores), never blocking, in case it changes in between.
    struct stat info
    {
    };
    std::string problem;
    uint32_t error = ERROR_INVALID_DATA;
    if (::stat(caFile.c_str(), &info) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        problem = missing ? "does not exist" : "cannot be read";
        error = missing ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    } else if (!S_ISREG(info.st_mode)) {
        problem = "is not a regular file";
    } else if (static_cast<uint64_t>(info.st_size) > MAX_CA_FILE_BYTES) {
        problem = "is larger than " + std::to_string(MAX_CA_FILE_BYTES / (1024 * 1024)) + " MiB";
    }
    if (problem.empty())
        return true;
    const std::string detail = "CAFILE '" + caFile + "' " + problem;
    LogText("TInetTransfer: %s", detail.c_str());
    SetLastPlatformError(error);
    SetLastPlatformErrorDetail(detail);
    return false;
}

bool TInetTransfer::OpenRequest()
{
    CURL* curl = m_curl.get();
    m_requestUrl = std::string(m_secure ? "https://" : "http://") + m_host + ":" +
                   std::to_string(m_port) + (m_path.empty() ? "/" : m_path);
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, m_requestUrl.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    if (!ok) {
        SetLastPlatformError(ERROR_INTERNET_INVALID_URL);
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    if (m_verb == "POST")
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
    else
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, m_verb.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    CURLSH* share = m_session != nullptr ? m_session->Attach(*this, m_clientCertificate) : nullptr;
    if (share != nullptr && curl_easy_setopt(curl, CURLOPT_SHARE, share) == CURLE_OK) {
        // The run's connection and TLS session are used again when the server kept them.
        m_tlsOwner = &m_session->TlsOwner();
    } else {
        // Every send connects anew and nothing is kept between exchanges.
        m_tlsOwner = &m_ownTlsOwner;
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    }
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, TInetTransferCallbacks::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TInetTransferCallbacks::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);

    m_relaxed = strictSecurity == 0;
    if (m_relaxed) {
        // Certificate errors ignored, as configured (OPT_IGNORE_INETSECURITY_ERRS).
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    } else {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    }
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
    if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, TInetTransferTls::OnSslContext) ==
        CURLE_OK) {
        // OnSslContext checks the name itself so that a mismatch can be shown and accepted.
        if (!m_relaxed)
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
        // The system's trust store is read through its hashed folder, one certificate when it is
        // needed, instead of parsing the whole bundle file for every connection.
        curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    } else if (!m_relaxed && !caFile.empty()) {
        // A TLS library without the context hook: the CA file replaces the system's store.
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    }

    // Configured server credentials answer the server's first challenge; a refused login leads
    // to the credentials dialog.
    if (!serverUser.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, serverUser.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, serverPassword.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    m_headers.Reset();
    m_requestOpen = true;
    return true;
}

int TInetTransfer::AddHeader(const std::string& name, long value)
{
    return AddHeader(name, std::to_string(value));
}

int TInetTransfer::AddHeader(const std::string& name, const std::string& value)
{
    if (!m_requestOpen)
        return 0;
    const std::string line = name + ": " + value;
    return m_headers.Append(line.c_str()) ? 1 : 0;
}

void TInetTransfer::SetContentType(const std::string& contentType)
{
    m_contentType = contentType;
}

void TInetTransfer::SetAnswerContentType(const std::string& contentType)
{
    m_answerContentType = contentType;
}

void TInetTransfer::SetVerb(const std::string& verb)
{
    m_verb = verb;
}

void TInetTransfer::SetClientCertificate(const TOperatorCertificate* certificate)
{
    m_clientCertificate = certificate;
}

void TInetTransfer::SetExchangeSession(TExchangeSession* session)
{
    m_session = session;
}

void TInetTransfer::ApplyServerCredentials()
{
    CURL* curl = m_curl.get();
    curl_easy_setopt(curl, CURLOPT_USERNAME, serverUser.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, serverPassword.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, AuthSchemesFor(m_serverChallenge));
}

void TInetTransfer::ApplyProxyCredentials()
{
    CURL* curl = m_curl.get();
    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYAUTH, AuthSchemesFor(m_proxyChallenge));
}

uint32_t TInetTransfer::FailureError(CURLcode code) const
{
    return WinInetErrorFromCurl(code, m_clientCertAsked,
                                MainCertificateError(m_serverCertificate.errors), m_timedOut);
}

void TInetTransfer::CallbackFailed(uint32_t error, const char* detail) noexcept
{
    // The first failure is the one that counts; its text is best effort when memory is short.
    if (m_callbackFailure)
        return;
    m_callbackFailure.code = error;
    try {
        m_callbackFailure.text = detail;
    } catch (...) {
        m_callbackFailure.text.clear();
    }
}

bool TInetTransfer::KeepGoing(bool stirred)
{
    // On the engine's thread the operator's stop reaches the transfer here.
    if (EngineStopRequested())
        m_aborted = true;
    const int64_t now = NowMs();
    if (stirred)
        m_watch.Stirred(now);
    return !m_aborted && m_watch.Check(now) == TTransferWatch::Verdict::Running;
}

TTransferFailure TInetTransfer::Send()
{
    m_received.clear();
    m_headersComplete = false;
    m_statusSeen = 0;
    m_tooLarge = false;
    m_pendingServerChallenge.clear();
    m_pendingProxyChallenge.clear();
    m_clientCertAsked = false;
    m_clientCertOffered = false;
    m_timedOut = false;
    m_serverCertificate = TServerCertificateInfo();
    m_callbackFailure = TTransferFailure();
    m_clientCertUnusable = false;
    m_errorBuffer[0] = '\0';
    m_answer.clear();
    m_answerFailure = TTransferFailure();
    m_facts = TSendFacts();

    m_watch.StartSend(NowMs());
    m_tlsOwner->transfer = this;
    const CURLcode code =
        TransferDriver().Perform(m_curl.get(), [this](bool stirred) { return KeepGoing(stirred); });
    m_tlsOwner->transfer = nullptr;
    m_watch.EndSend(NowMs());
    m_timedOut = m_watch.Reached() != TTransferWatch::Verdict::Running;
    if (m_clientCertUnusable)
        LogText("TInetTransfer: the operator certificate or its key cannot be used");
    if (m_clientCertAsked)
        LogDebug("TInetTransfer: the server asked for a client certificate, %s",
                 m_clientCertOffered ? "the operator's was offered" : "none was offered");
    m_serverChallenge = m_pendingServerChallenge;
    m_proxyChallenge = m_pendingProxyChallenge;
    std::string detail = m_errorBuffer[0] != '\0' ? m_errorBuffer : curl_easy_strerror(code);
    if (m_timedOut)
        detail = m_watch.Describe(m_watch.Reached());
    if (m_aborted)
        detail = "stopped by the operator";

    if (observer != nullptr)
        TellObserver(detail);

    if (m_callbackFailure) {
        // A callback failed (memory ran out while the answer arrived, ...): the exchange fails
        // as a read when the answer had begun, else as a send.
        if (m_headersComplete) {
            m_received.clear();
            m_answerFailure = m_callbackFailure;
            return {};
        }
        LogDebug("TInetTransfer::SendRequest() send failed: %u (%s)", m_callbackFailure.code,
                 m_callbackFailure.text.c_str());
        return m_callbackFailure;
    }
    if (m_headersComplete) {
        // An answer arrived; a failure after its headers is a failure to read the body.
        m_answer = std::move(m_received);
        if (code != CURLE_OK) {
            m_answerFailure =
                m_tooLarge ? TTransferFailure{ERROR_INTERNET_CONNECTION_ABORTED, "answer too large"}
                           : TTransferFailure{FailureError(code), detail};
        }
        return {};
    }
    long connectCode = 0;
    curl_easy_getinfo(m_curl.get(), CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (code != CURLE_OK && connectCode >= 400) {
        // The proxy refused the tunnel: its status stands for the answer.
        m_statusSeen = connectCode;
        return {};
    }
    const uint32_t error = FailureError(code == CURLE_OK ? CURLE_WEIRD_SERVER_REPLY : code);
    LogDebug("TInetTransfer::SendRequest() send failed: %u (%s)", error, detail.c_str());
    return {error, detail};
}

void TInetTransfer::TellObserver(const std::string& detail)
{
    CURL* curl = m_curl.get();
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &m_facts.proxyStatus);
    m_facts.failedCertificate = m_serverCertificate;
    m_facts.clientCertificateAsked = m_clientCertAsked;
    m_facts.clientCertificateOffered = m_clientCertOffered;
    if (m_headersComplete) {
        m_facts.httpStatus = m_statusSeen;
        char* type = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
            m_facts.contentType = type;
    } else {
        m_facts.errorDetail = detail;
    }
    observer->OnSend(m_facts);
}

int TInetTransfer::SendRequest(const std::vector<char>& request, std::vector<char>& response,
                               bool relaxUnknownCa)
{
    (void)relaxUnknownCa; // see the header: certificate errors are never relaxed silently
    TTransferFailure failure;
    const int result = Exchange(request, response, failure);
    if (failure)
        SetLastError(failure);
    return result;
}

int TInetTransfer::Exchange(const std::vector<char>& request, std::vector<char>& response,
                            TTransferFailure& failure)
{
    if (!m_connected)
        return INET_ERR_HANDLES;
    if (!m_requestOpen && !OpenRequest()) {
        failure = {ERROR_INTERNET_INVALID_URL, {}};
        return INET_ERR_OPEN_REQUEST;
    }

    m_httpStatus = 400;
    int result = INET_ERR_SEND_FAILED;
    bool headersOk = AddHeader("Accept", "*/*") != 0 &&
                     AddHeader("Content-Length", static_cast<long>(request.size())) != 0;
    if (headersOk && !m_contentType.empty())
        headersOk = AddHeader("Content-Type", m_contentType) != 0;
    // HTTP/1.0 sends no Expect; the empty value keeps libcurl from adding one in any case.
    headersOk = headersOk && m_headers.Append("Expect:");
    // Within a session the connection is asked to stay open for the next exchange.
    if (m_tlsOwner != &m_ownTlsOwner)
        headersOk = headersOk && m_headers.Append("Connection: Keep-Alive");
    if (!headersOk) {
        failure = {ERROR_NOT_ENOUGH_MEMORY, {}};
        CloseRequest();
        return INET_ERR_OPEN_REQUEST;
    }
    CURL* curl = m_curl.get();
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_headers.Get());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size()));

    m_serverAuthEntered = false;
    m_proxyAuthEntered = false;
    m_sendCount = 0;
    m_aborted = false;
    m_usedCertificateException = false;
    m_watch = TTransferWatch(timeout);
    bool credentialsRefused = false;
    while (m_sendCount < kMaxSends) {
        if (m_aborted)
            break;
        ++m_sendCount;
        const TTransferFailure sent = Send();
        if (m_aborted)
            break;
        if (!sent) {
            const unsigned status = static_cast<unsigned>(m_statusSeen);
            m_httpStatus = status;
            if (status == 401 || status == 407) {
                m_answer.clear(); // read and dropped
                const bool again = status == 401 ? HandleServerAuth() : HandleProxyAuth();
                credentialsRefused = again;
                if (again)
                    continue;
                failure = {ERROR_CANCELLED, {}};
                break;
            }
            if (status >= 400 && status <= 505) {
                m_answer.clear();
                result = INET_ERR_HTTP_STATUS;
                break;
            }
            if (!m_answerContentType.empty()) {
                char* type = nullptr;
                if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK ||
                    type == nullptr) {
                    failure = {ERROR_HTTP_HEADER_NOT_FOUND, {}};
                    return result;
                }
                if (std::strstr(type, m_answerContentType.c_str()) == nullptr)
                    return INET_ERR_CONTENT_TYPE;
            }
            return TakeAnswer(response, failure);
        }
        // A failed send stays the exchange's failure unless a later step replaces it.
        failure = sent;
        credentialsRefused = false;
        if (sent.code == ERROR_INTERNET_CANNOT_CONNECT ||
            sent.code == ERROR_INTERNET_CONNECTION_ABORTED ||
            sent.code == ERROR_INTERNET_CONNECTION_RESET ||
            sent.code == ERROR_HTTP_INVALID_SERVER_RESPONSE)
            continue;
        const int handled = HandleSendError(sent.code);
        if (handled != 0) {
            result = handled;
            CloseRequest();
            break;
        }
    }
    if (m_aborted) {
        // Stopped by the operator, possibly while a dialog of this exchange was open.
        CloseRequest();
        failure = {ERROR_INTERNET_OPERATION_CANCELLED, {}};
        return INET_ERR_ABORTED;
    }
    if (credentialsRefused && result == INET_ERR_SEND_FAILED) {
        // The sends ran out on a login the server or proxy kept refusing.
        failure = {ERROR_INTERNET_INCORRECT_PASSWORD, {}};
    }
    return result;
}

int TInetTransfer::TakeAnswer(std::vector<char>& buffer, TTransferFailure& failure)
{
    int result = INET_OK;
    if (!m_requestOpen) {
        failure = {ERROR_INVALID_HANDLE, {}};
        result = INET_ERR_READ;
    } else {
        buffer.insert(buffer.end(), m_answer.begin(), m_answer.end());
        if (m_answerFailure) {
            failure = m_answerFailure;
            result = INET_ERR_READ;
        }
    }
    m_answer.clear();
    LogDebug("TInetTransfer::ReadAnswer() response: %ld, length: %ld", static_cast<long>(result),
             static_cast<long>(buffer.size()));
    return result;
}

int TInetTransfer::ReadAnswer(std::vector<char>& buffer)
{
    TTransferFailure failure;
    const int result = TakeAnswer(buffer, failure);
    if (failure)
        SetLastError(failure);
    return result;
}

} // namespace quendel
