#include "check/TConnectionCheck.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include "check/CheckTexts.h"
#include "platform/AsciiText.h"
#include "platform/FileDescriptor.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/OpenSslHandles.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/MessageBoxes.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/protocol/TRaMssClient.h"
#include "plugin/transport/CertificateWarning.h"
#include "plugin/transport/ConnectionErrors.h"
#include "plugin/transport/TInetTransfer.h"
#include "plugin/transport/TOperatorCertificate.h"
#include "plugin/transport/TTrustStores.h"

namespace quendel::check {

namespace {

constexpr int kClockToleranceSeconds = 5 * 60;
constexpr int kExpiryWarningDays = 30;
constexpr int kDaySeconds = 24 * 60 * 60;

const char* const kUrlKey = "PLUGINS/RAPLUGIN_KAVISTO_MSS_URL";
const char* const kTimeoutKey = "HTTP/TIMEOUT";
const char* const kCaFileKey = "HTTP/CAFILE";
const char* const kProxyKey = "HTTP/PROXY";
const char* const kProxyUserKey = "HTTP/PROXYUSER";
const char* const kProxyPasswordKey = "HTTP/PROXYPASSWORD";
const char* const kServerUserKey = "HTTP/SERVERUSER";
const char* const kServerPasswordKey = "HTTP/SERVERPASSWORD";
const char* const kIgnoreErrorsKey = "OPTIONS/OPT_IGNORE_INETSECURITY_ERRS";

/// One address of a resolved name.
struct TAddress
{
    sockaddr_storage address{};
    socklen_t length = 0;
    std::string text;
};

/// A host and port, as the URL or the proxy text names them.
struct TEndpoint
{
    std::string host; ///< without the brackets of an IPv6 address
    uint16_t port = 0;

    std::string Text() const
    {
        return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
               std::to_string(port);
    }
};

enum class TTcpOutcome
{
    Connected,
    Refused,
    TimedOut,
    Failed,
};

struct TTcpResult
{
    TTcpOutcome outcome = TTcpOutcome::Failed;
    std::string address; ///< the address connected to
    std::string error;
};

/// The proxy the exchange goes through, and where its settings come from.
struct TProxy
{
    std::string text;           ///< as given; empty: no proxy
    std::string source;         ///< the setting or environment variable that names it
    std::vector<std::string> loginSettings; ///< where its login is set
    std::string user;
    TEndpoint endpoint;
};

/// Collects what every send of an exchange saw.
class TSendRecorder : public ITransferObserver
{
public:
    void OnSend(const TSendFacts& facts) override { sends.push_back(facts); }
    std::vector<TSendFacts> sends;
};

/// One GetReq exchange through the plug-in's client.
struct TExchange
{
    bool ran = false;
    int result = 0;
    std::string errorText;
    TTivraAnswerInfo answerInfo;
    TGetReqResult state;
    std::vector<TSendFacts> sends;

    bool ClientCertificateAsked() const
    {
        return std::any_of(sends.begin(), sends.end(),
                           [](const TSendFacts& s) { return s.clientCertificateAsked; });
    }
    bool ClientCertificateOffered() const
    {
        return std::any_of(sends.begin(), sends.end(),
                           [](const TSendFacts& s) { return s.clientCertificateOffered; });
    }
    const TSendFacts* LastAnswered() const
    {
        for (auto it = sends.rbegin(); it != sends.rend(); ++it) {
            if (it->httpStatus > 0)
                return &*it;
        }
        return nullptr;
    }
    const TSendFacts* FirstWith(bool (*wanted)(const TSendFacts&)) const
    {
        for (const TSendFacts& send : sends) {
            if (wanted(send))
                return &send;
        }
        return nullptr;
    }
    bool HadStatus(long status) const
    {
        return std::any_of(sends.begin(), sends.end(),
                           [&](const TSendFacts& s) { return s.httpStatus == status; });
    }
    long ProxyStatus() const
    {
        for (auto it = sends.rbegin(); it != sends.rend(); ++it) {
            if (it->proxyStatus != 0)
                return it->proxyStatus;
        }
        return 0;
    }
};

std::string StripBrackets(const std::string& host)
{
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

bool IsAddressLiteral(const std::string& host)
{
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

std::vector<TAddress> Resolve(const TEndpoint& endpoint, std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int code = ::getaddrinfo(endpoint.host.c_str(), std::to_string(endpoint.port).c_str(),
                                   &hints, &list);
    std::vector<TAddress> addresses;
    if (code != 0) {
        error = ::gai_strerror(code);
        return addresses;
    }
    for (addrinfo* item = list; item != nullptr; item = item->ai_next) {
        TAddress address;
        std::memcpy(&address.address, item->ai_addr, item->ai_addrlen);
        address.length = item->ai_addrlen;
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw =
            item->ai_family == AF_INET6
                ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(item->ai_addr)->sin6_addr)
                : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(item->ai_addr)->sin_addr);
        ::inet_ntop(item->ai_family, raw, text, sizeof text);
        address.text = text;
        const bool seen = std::any_of(addresses.begin(), addresses.end(),
                                      [&](const TAddress& a) { return a.text == address.text; });
        if (!seen)
            addresses.push_back(address);
    }
    ::freeaddrinfo(list);
    return addresses;
}

/// Connects to one address within `timeoutMs`; 0 or the errno of the failure (ETIMEDOUT when the
/// time ran out).
int ConnectOne(const TAddress& address, int timeoutMs)
{
    TFileDescriptor socket(
        ::socket(address.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.Get() < 0)
        return errno;
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address.address),
                  address.length) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return errno;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return ETIMEDOUT;
        pollfd fd{socket.Get(), POLLOUT, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return errno;
        if (ready == 0)
            return ETIMEDOUT;
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length);
        return error;
    }
}

/// Tries the addresses in order until one connects, within the time-out the plug-in uses.
TTcpResult ConnectTcp(const std::vector<TAddress>& addresses, int timeoutSeconds)
{
    const int timeoutMs = std::max(1, std::min(timeoutSeconds, 24 * 3600)) * 1000;
    TTcpResult result;
    bool allRefused = !addresses.empty();
    bool timedOut = false;
    for (const TAddress& address : addresses) {
        const int error = ConnectOne(address, timeoutMs);
        if (error == 0) {
            result.outcome = TTcpOutcome::Connected;
            result.address = address.text;
            return result;
        }
        allRefused = allRefused && error == ECONNREFUSED;
        timedOut = timedOut || error == ETIMEDOUT;
        result.error = std::strerror(error);
    }
    result.outcome = allRefused ? TTcpOutcome::Refused
                     : timedOut ? TTcpOutcome::TimedOut
                                : TTcpOutcome::Failed;
    return result;
}

/// Host and port of a proxy text: an optional scheme and login are dropped; the port defaults to
/// 1080, as libcurl's does.
TEndpoint ProxyEndpoint(std::string text)
{
    const size_t scheme = text.find("://");
    if (scheme != std::string::npos)
        text = text.substr(scheme + 3);
    const size_t at = text.rfind('@');
    if (at != std::string::npos)
        text = text.substr(at + 1);
    const size_t slash = text.find('/');
    if (slash != std::string::npos)
        text.resize(slash);
    TEndpoint endpoint;
    endpoint.port = 1080;
    std::string port;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        endpoint.host = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos && close + 1 < text.size() && text[close + 1] == ':')
            port = text.substr(close + 2);
    } else {
        const size_t colon = text.rfind(':');
        endpoint.host = text.substr(0, colon);
        if (colon != std::string::npos)
            port = text.substr(colon + 1);
    }
    const long number = port.empty() ? 0 : std::strtol(port.c_str(), nullptr, 10);
    if (number > 0 && number < 65536)
        endpoint.port = static_cast<uint16_t>(number);
    return endpoint;
}

/// The user of a proxy text's login ("scheme://user:password@host"); empty without one.
std::string ProxyTextUser(const std::string& text)
{
    const size_t scheme = text.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t at = text.rfind('@');
    if (at == std::string::npos || at < start)
        return {};
    const std::string login = text.substr(start, at - start);
    return login.substr(0, login.find(':'));
}

/// The proxy that the system's settings give libcurl for a host: the environment variables, as
/// libcurl reads them.
TProxy SystemProxy(const std::string& host, bool secure)
{
    TProxy proxy;
    if (const char* noProxy = std::getenv("no_proxy") ?: std::getenv("NO_PROXY")) {
        std::string list = noProxy;
        size_t pos = 0;
        while (pos <= list.size()) {
            size_t end = list.find(',', pos);
            if (end == std::string::npos)
                end = list.size();
            std::string entry = list.substr(pos, end - pos);
            entry.erase(0, entry.find_first_not_of(' '));
            entry.erase(entry.find_last_not_of(' ') + 1);
            if (!entry.empty() && entry.front() == '.')
                entry.erase(0, 1);
            if (entry == "*" ||
                (!entry.empty() && (EqualsNoCaseAscii(host, entry) ||
                                    (host.size() > entry.size() &&
                                     host[host.size() - entry.size() - 1] == '.' &&
                                     EqualsNoCaseAscii(host.substr(host.size() - entry.size()),
                                                       entry)))))
                return proxy;
            pos = end + 1;
        }
    }
    const std::vector<const char*> names =
        secure ? std::vector<const char*>{"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}
               : std::vector<const char*>{"http_proxy", "all_proxy", "ALL_PROXY"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            proxy.text = value;
            proxy.source = name;
            proxy.loginSettings = {name};
            proxy.user = ProxyTextUser(proxy.text);
            return proxy;
        }
    }
    return proxy;
}

/// True when the file is a regular file within the plug-in's size limit that holds at least one
/// PEM certificate. Read as the plug-in reads it: a FIFO or device is never opened.
bool HoldsPemCertificate(const std::string& path)
{
    std::string pem;
    if (ReadRegularFile(path, MAX_CA_FILE_BYTES, pem) != RegularFileState::Read)
        return false;
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    X509Ptr certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    ERR_clear_error();
    return certificate != nullptr;
}

/// The content of a certificate or key file; empty when it is no regular file of at most 1 MiB.
std::string ReadWholeFile(const std::string& path)
{
    std::string text;
    if (ReadRegularFile(path, std::size_t{1} << 20, text) != RegularFileState::Read)
        text.clear();
    return text;
}

std::string DateText(std::time_t time)
{
    std::tm parts{};
    ::gmtime_r(&time, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

/// The first line of a text, and the other non-empty lines.
void SplitLines(const std::string& text, std::string& first, std::vector<std::string>& rest)
{
    size_t pos = 0;
    bool isFirst = true;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty()) {
            if (isFirst)
                first = line;
            else
                rest.push_back(line);
            isFirst = false;
        }
        pos = end + 1;
    }
}

/// One run of the check.
class TCheckRun
{
public:
    TCheckRun(const TCheckInput& input, std::time_t now)
        : m_in(input), m_lang(input.language), m_now(now), m_report(input.language, input.configPath)
    {
    }

    TCheckReport Run();

private:
    std::string Text(TCheckText id, std::initializer_list<std::string> arguments = {}) const
    {
        return FormatCheckText(id, m_lang, arguments);
    }
    void SkipRest(TCheckStepId from);
    static void Fail(TCheckStep& step, std::string cause, std::vector<std::string> settings)
    {
        step.status = TCheckStatus::Failed;
        step.cause = std::move(cause);
        step.settings = std::move(settings);
    }

    bool Configuration();
    bool ResolveServer();
    bool ProxyReachable(TCheckStep& step);
    bool Tcp(TCheckStep& proxyStep);
    bool Tls();
    /// `serverReached`: the handshake got as far as the server's certificate request.
    bool ClientCertificate(bool serverReached);
    bool Http();
    void Application();
    void Clock();

    TExchange RunExchange(const TInetSettings& settings) const;
    /// The configured settings with strict certificate checks, so that every failed check shows.
    TInetSettings WithStrictChecks() const
    {
        TInetSettings settings = m_in.inet;
        settings.strictSecurity = 1;
        return settings;
    }
    const TExchange& Used() const { return m_relaxedExchange.ran ? m_relaxedExchange : m_exchange; }
    std::string FileLine(const TCheckFile& file) const;
    void DescribeServerCertificate(const TServerCertificateInfo& info, TCheckStep& step) const;

    const TCheckInput& m_in;
    int m_lang;
    std::time_t m_now;
    TCheckReport m_report;

    TEndpoint m_server;
    bool m_secure = false;
    std::string m_path;
    TProxy m_proxy;
    std::vector<TAddress> m_addresses;
    std::unique_ptr<TOperatorCertificate> m_certificate;
    std::string m_certificateSubject;
    bool m_certificateUsable = false;
    bool m_caFileUnusable = false; ///< the configuration step found CAFILE unusable
    TExchange m_exchange;        ///< with strict certificate checks, whatever is configured
    TExchange m_relaxedExchange; ///< with the configured checks, when they are relaxed and needed
};

std::string TCheckRun::FileLine(const TCheckFile& file) const
{
    switch (file.state) {
    case ProfileFileState::Read:
        return Text(TCheckText::FileRead, {std::to_string(file.size)});
    case ProfileFileState::Missing:
        return Text(TCheckText::FileMissing);
    case ProfileFileState::NotRegular:
        return Text(TCheckText::FileNotRegular);
    case ProfileFileState::TooLarge:
        return Text(TCheckText::FileTooLarge);
    case ProfileFileState::Unreadable:
        break;
    }
    return Text(TCheckText::FileUnreadable);
}

void TCheckRun::SkipRest(TCheckStepId from)
{
    for (int id = static_cast<int>(from); id <= static_cast<int>(TCheckStepId::Clock); ++id) {
        TCheckStep& step = m_report.Add(static_cast<TCheckStepId>(id));
        step.status = TCheckStatus::Skipped;
        step.cause = Text(TCheckText::NotRunEarlierFailure);
    }
}

TCheckReport TCheckRun::Run()
{
    SetPluginLanguage(m_lang == CHECK_LANG_ENGLISH ? PLUGIN_LANG_ENGLISH : PLUGIN_LANG_CZECH);
    if (!Configuration()) {
        SkipRest(TCheckStepId::Resolve);
        return m_report;
    }
    if (!ResolveServer()) {
        SkipRest(TCheckStepId::Proxy);
        return m_report;
    }
    TCheckStep proxyStep;
    proxyStep.id = TCheckStepId::Proxy;
    if (!ProxyReachable(proxyStep)) {
        m_report.Add(TCheckStepId::Proxy) = proxyStep;
        SkipRest(TCheckStepId::Tcp);
        return m_report;
    }
    if (!Tcp(proxyStep)) {
        SkipRest(TCheckStepId::Tls);
        return m_report;
    }
    const bool tlsPassed = Tls();
    const bool clientPassed = ClientCertificate(tlsPassed);
    if (!tlsPassed || !clientPassed) {
        SkipRest(TCheckStepId::Http);
        return m_report;
    }
    if (!Http()) {
        m_report.Add(TCheckStepId::Application) = TCheckStep{
            TCheckStepId::Application, TCheckStatus::Skipped,
            Text(TCheckText::NotRunEarlierFailure), {}, {}};
        Clock();
        return m_report;
    }
    Application();
    Clock();
    return m_report;
}

bool TCheckRun::Configuration()
{
    TCheckStep& step = m_report.Add(TCheckStepId::Configuration);
    const TInetSettings& inet = m_in.inet;
    step.details.push_back(Text(TCheckText::HostFile, {m_in.hostFile.path, FileLine(m_in.hostFile)}));
    if (!m_in.sharedFile.path.empty())
        step.details.push_back(
            Text(TCheckText::SharedFile, {m_in.sharedFile.path, FileLine(m_in.sharedFile)}));
    step.details.push_back(Text(TCheckText::ValueUrl, {MaskUrlPassword(inet.url)}));
    step.details.push_back(Text(TCheckText::ValueTimeout, {std::to_string(inet.timeout)}));
    step.details.push_back(inet.caFile.empty() ? Text(TCheckText::ValueCaSystem)
                                               : Text(TCheckText::ValueCaFile, {inet.caFile}));

    std::vector<std::string> problems;
    std::vector<std::string> settings;
    bool failed = false;
    bool usable = true;
    if (m_in.hostFile.state != ProfileFileState::Read) {
        problems.push_back(Text(TCheckText::HostFileNotRead, {m_in.hostFile.path}));
        settings.push_back(m_in.configPath);
        failed = true;
    }

    // The URL as the plug-in's transfer splits it.
    TInetTransfer transfer(PluginPrompts());
    transfer.url = inet.url;
    const int urlResult = transfer.Connect();
    transfer.CloseHandles();
    if (urlResult == INET_ERR_URL_EMPTY || urlResult == INET_ERR_URL) {
        problems.push_back(urlResult == INET_ERR_URL_EMPTY
                               ? Text(TCheckText::UrlEmpty)
                               : Text(TCheckText::UrlInvalid, {MaskUrlPassword(inet.url)}));
        settings.push_back(kUrlKey);
        failed = true;
        usable = false;
    } else {
        m_server.host = StripBrackets(transfer.Host());
        m_server.port = transfer.Port();
        m_secure = transfer.Secure();
        m_path = transfer.Path().empty() ? "/" : transfer.Path();
    }

    if (inet.accessType == INET_ACCESS_PROXY) {
        m_proxy.text = ProxyForScheme(inet.proxy, m_secure);
        m_proxy.source = kProxyKey;
        m_proxy.loginSettings = {kProxyUserKey, kProxyPasswordKey};
        m_proxy.user = inet.proxyUser;
    } else if (inet.accessType == INET_ACCESS_PRECONFIG && usable) {
        m_proxy = SystemProxy(m_server.host, m_secure);
    }
    if (!m_proxy.text.empty())
        m_proxy.endpoint = ProxyEndpoint(m_proxy.text);
    if (inet.accessType == INET_ACCESS_PROXY && !m_proxy.text.empty())
        step.details.push_back(Text(TCheckText::ValueProxyNamed,
                                    {MaskUrlPassword(m_proxy.text),
                                     inet.proxyUser.empty() ? Text(TCheckText::ValueNone)
                                                            : inet.proxyUser}));
    else if (inet.accessType == INET_ACCESS_PRECONFIG && !m_proxy.text.empty())
        step.details.push_back(Text(TCheckText::ValueProxySystem,
                                    {MaskUrlPassword(m_proxy.text), m_proxy.source}));
    else if (inet.accessType == INET_ACCESS_PRECONFIG)
        step.details.push_back(Text(TCheckText::ValueProxySystemNone));
    else
        step.details.push_back(Text(TCheckText::ValueProxyDirect));

    step.details.push_back(Text(TCheckText::ValueClientCertificate,
                                {m_in.certificateFile.empty() ? Text(TCheckText::ValueNone)
                                                              : m_in.certificateFile}));
    step.details.push_back(
        Text(TCheckText::ValueIgnoreErrors, {inet.strictSecurity == 0 ? "1" : "0"}));

    if (!inet.caFile.empty() && !HoldsPemCertificate(inet.caFile)) {
        m_caFileUnusable = true;
        problems.push_back(Text(TCheckText::CaFileUnusable, {inet.caFile}));
        settings.push_back(kCaFileKey);
        failed = true;
    }
    if (usable && !m_secure) {
        problems.push_back(Text(TCheckText::UrlNotEncrypted));
        settings.push_back(kUrlKey);
    }

    if (problems.empty()) {
        step.status = TCheckStatus::Ok;
        step.cause = Text(TCheckText::ConfigRead);
    } else {
        step.status = failed ? TCheckStatus::Failed : TCheckStatus::Warning;
        for (const std::string& problem : problems)
            step.cause += (step.cause.empty() ? "" : " ") + problem;
        step.settings = settings;
    }
    return usable;
}

bool TCheckRun::ResolveServer()
{
    TCheckStep& step = m_report.Add(TCheckStepId::Resolve);
    if (IsAddressLiteral(m_server.host)) {
        step.status = TCheckStatus::Ok;
        step.cause = Text(TCheckText::AddressLiteral, {m_server.host});
        std::string error;
        m_addresses = Resolve(m_server, error);
        return true;
    }
    std::string error;
    m_addresses = Resolve(m_server, error);
    if (m_addresses.empty()) {
        if (!m_proxy.text.empty()) {
            // The proxy resolves the name of a tunnel's target; this computer need not.
            step.status = TCheckStatus::Ok;
            step.cause = Text(TCheckText::ResolvedByProxy, {m_server.host, error});
            return true;
        }
        Fail(step, Text(TCheckText::ResolveFailed, {m_server.host, error}), {kUrlKey});
        return false;
    }
    std::string list;
    for (const TAddress& address : m_addresses)
        list += (list.empty() ? "" : ", ") + address.text;
    step.status = TCheckStatus::Ok;
    step.cause = Text(TCheckText::ResolvedAddresses, {m_server.host, list});
    return true;
}

bool TCheckRun::ProxyReachable(TCheckStep& step)
{
    if (m_proxy.text.empty()) {
        step.status = TCheckStatus::Skipped;
        step.cause = Text(TCheckText::ProxyNotUsed);
        return true;
    }
    std::string error;
    const std::vector<TAddress> addresses = Resolve(m_proxy.endpoint, error);
    const TTcpResult tcp = addresses.empty() ? TTcpResult{TTcpOutcome::Failed, {}, error}
                                             : ConnectTcp(addresses, m_in.inet.timeout);
    if (tcp.outcome != TTcpOutcome::Connected) {
        Fail(step, Text(TCheckText::ProxyUnreachable, {m_proxy.endpoint.Text(), tcp.error}),
             {m_proxy.source});
        return false;
    }
    step.status = TCheckStatus::Ok;
    step.cause = Text(TCheckText::ProxyNotTried, {m_proxy.endpoint.Text()});
    return true;
}

TExchange TCheckRun::RunExchange(const TInetSettings& settings) const
{
    TSendRecorder recorder;
    TInetSettings observed = settings;
    observed.observer = &recorder;
    TExchange exchange;
    TRaMssClient client;
    exchange.result = client.GetReq(observed, CHECK_REQUEST_ID, PluginLanguageCode(),
                                    m_certificate.get(), exchange.state, exchange.errorText);
    exchange.answerInfo = client.LastAnswerInfo();
    exchange.sends = std::move(recorder.sends);
    exchange.ran = true;
    return exchange;
}

bool TCheckRun::Tcp(TCheckStep& proxyStep)
{
    // The operator certificate, loaded as the host hands it to the plug-in.
    if (!m_in.certificateFile.empty()) {
        m_certificate = std::make_unique<TOperatorCertificate>(
            ReadWholeFile(m_in.certificateFile), ReadWholeFile(m_in.keyFile));
    }

    TCheckStep tcpStep;
    tcpStep.id = TCheckStepId::Tcp;
    bool passed = true;
    if (m_proxy.text.empty()) {
        const TTcpResult tcp = ConnectTcp(m_addresses, m_in.inet.timeout);
        const std::string target = m_server.Text();
        switch (tcp.outcome) {
        case TTcpOutcome::Connected:
            tcpStep.status = TCheckStatus::Ok;
            tcpStep.cause = Text(TCheckText::TcpConnected,
                                 {TEndpoint{tcp.address, m_server.port}.Text()});
            break;
        case TTcpOutcome::Refused:
            Fail(tcpStep, Text(TCheckText::TcpRefused, {target}), {kUrlKey});
            break;
        case TTcpOutcome::TimedOut:
            Fail(tcpStep, Text(TCheckText::TcpTimedOut, {target, std::to_string(m_in.inet.timeout)}),
                 {kUrlKey, kTimeoutKey});
            break;
        case TTcpOutcome::Failed:
            Fail(tcpStep, Text(TCheckText::TcpFailed, {target, tcp.error}), {kUrlKey});
            break;
        }
        passed = tcp.outcome == TTcpOutcome::Connected;
        m_report.Add(TCheckStepId::Proxy) = proxyStep;
        m_report.Add(TCheckStepId::Tcp) = tcpStep;
        if (passed)
            m_exchange = RunExchange(WithStrictChecks());
        return passed;
    }

    // Through a proxy the exchange itself tells whether the tunnel was accepted.
    m_exchange = RunExchange(WithStrictChecks());
    const long status = m_exchange.ProxyStatus();
    const std::string proxyText = m_proxy.endpoint.Text();
    if (status == 407) {
        Fail(proxyStep,
             m_proxy.user.empty() ? Text(TCheckText::ProxyWantsLogin, {proxyText})
                                  : Text(TCheckText::ProxyRefusedLogin, {proxyText, m_proxy.user}),
             m_proxy.loginSettings);
    } else if (status >= 200 && status < 300) {
        proxyStep.cause = Text(TCheckText::ProxyTunnelAccepted, {proxyText, m_server.Text()});
        tcpStep.status = TCheckStatus::Ok;
        tcpStep.cause = Text(TCheckText::TcpThroughProxy, {m_server.Text()});
    } else if (status == 502 || status == 503 || status == 504) {
        proxyStep.cause = Text(TCheckText::ProxyTunnelAccepted, {proxyText, m_server.Text()});
        Fail(tcpStep, Text(TCheckText::TcpProxyCannotReach, {m_server.Text(), std::to_string(status)}),
             {kUrlKey});
    } else {
        Fail(proxyStep,
             Text(TCheckText::ProxyRefusedTunnel,
                  {proxyText, m_server.Text(), status == 0 ? "-" : std::to_string(status)}),
             {m_proxy.source});
    }
    passed = proxyStep.status != TCheckStatus::Failed && tcpStep.status == TCheckStatus::Ok;
    if (!passed && tcpStep.status != TCheckStatus::Failed)
        tcpStep.cause = Text(TCheckText::NotRunEarlierFailure);
    m_report.Add(TCheckStepId::Proxy) = proxyStep;
    m_report.Add(TCheckStepId::Tcp) = tcpStep;
    return passed;
}

void TCheckRun::DescribeServerCertificate(const TServerCertificateInfo& info, TCheckStep& step) const
{
    step.details.push_back(Text(TCheckText::TlsCertificateSubject, {info.subject}));
    step.details.push_back(Text(TCheckText::TlsCertificateIssuer, {info.issuer}));
    step.details.push_back(Text(TCheckText::TlsCertificateValidity, {info.notBefore, info.notAfter}));
    step.details.push_back(Text(TCheckText::TlsCertificateFingerprint, {info.sha256}));
}

bool TCheckRun::Tls()
{
    TCheckStep& step = m_report.Add(TCheckStepId::Tls);
    if (!m_secure) {
        step.status = TCheckStatus::Skipped;
        step.cause = Text(TCheckText::TlsNotUsed);
        return true;
    }
    const std::string store = m_in.inet.caFile.empty()
                                  ? Text(TCheckText::ValueCaSystem)
                                  : Text(TCheckText::ValueCaFile, {m_in.inet.caFile});
    const TSendFacts* refused = m_exchange.FirstWith(
        [](const TSendFacts& s) { return !s.failedCertificate.errors.empty(); });
    if (refused != nullptr) {
        const TServerCertificateInfo& info = refused->failedCertificate;
        std::vector<uint32_t> kinds;
        for (int error : info.errors) {
            const uint32_t kind = WinInetErrorFromVerify(error);
            if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
                kinds.push_back(kind);
        }
        for (uint32_t kind : kinds) {
            std::string cause;
            std::vector<std::string> settings;
            if (kind == ERROR_INTERNET_INVALID_CA) {
                cause = Text(TCheckText::TlsUnknownCa, {store});
                settings = {kCaFileKey};
            } else if (kind == ERROR_INTERNET_SEC_CERT_CN_INVALID) {
                cause = Text(TCheckText::TlsWrongName, {m_server.host});
                settings = {kUrlKey};
            } else if (kind == ERROR_INTERNET_SEC_CERT_DATE_INVALID) {
                cause = Text(TCheckText::TlsDates, {info.notBefore, info.notAfter});
                settings = {Text(TCheckText::SettingServerCertificate), Text(TCheckText::SettingClock)};
            } else {
                cause = Text(TCheckText::TlsOtherDefect);
                settings = {Text(TCheckText::SettingServerCertificate)};
            }
            step.cause += (step.cause.empty() ? "" : " ") + cause;
            for (const std::string& setting : settings) {
                if (std::find(step.settings.begin(), step.settings.end(), setting) ==
                    step.settings.end())
                    step.settings.push_back(setting);
            }
        }
        DescribeServerCertificate(info, step);
        if (m_in.inet.strictSecurity == 0) {
            // The plug-in goes on without the checks: so does the check, to test the rest.
            step.status = TCheckStatus::Warning;
            step.details.push_back(Text(TCheckText::TlsIgnoredByOption));
            step.settings.push_back(kIgnoreErrorsKey);
            m_relaxedExchange = RunExchange(m_in.inet);
            return true;
        }
        step.status = TCheckStatus::Failed;
        step.details.push_back(Text(TCheckText::TlsOperatorWouldBeAsked));
        return false;
    }

    const TSendFacts* done =
        m_exchange.FirstWith([](const TSendFacts& s) { return !s.tlsVersion.empty(); });
    if (done != nullptr) {
        const TServerCertificateInfo& info = done->peerCertificate;
        step.status = TCheckStatus::Ok;
        step.cause = Text(TCheckText::TlsOk, {done->tlsVersion, done->tlsCipher, m_server.host});
        step.details.push_back(m_in.inet.caFile.empty()
                                   ? Text(TCheckText::TlsChainSystem)
                                   : Text(TCheckText::TlsChainCaFile, {m_in.inet.caFile}));
        DescribeServerCertificate(info, step);
        const long long left = static_cast<long long>(info.notAfterTime) - m_now;
        if (left < static_cast<long long>(kExpiryWarningDays) * kDaySeconds) {
            step.status = TCheckStatus::Warning;
            step.cause += " " + Text(TCheckText::TlsExpiresSoon,
                                     {info.notAfter, std::to_string(left / kDaySeconds)});
            step.settings = {Text(TCheckText::SettingServerCertificate)};
        }
        return true;
    }

    // No completed handshake: a server certificate that passed its checks means the handshake
    // stopped later, at the client certificate (the next step tells).
    const TSendFacts* verified = m_exchange.FirstWith([](const TSendFacts& s) {
        return !s.failedCertificate.sha256.empty() && s.clientCertificateAsked;
    });
    if (verified != nullptr) {
        step.status = TCheckStatus::Ok;
        step.cause = m_in.inet.caFile.empty()
                         ? Text(TCheckText::TlsChainSystem)
                         : Text(TCheckText::TlsChainCaFile, {m_in.inet.caFile});
        DescribeServerCertificate(verified->failedCertificate, step);
        return true;
    }
    const std::string detail =
        m_exchange.sends.empty() ? m_exchange.errorText : m_exchange.sends.back().errorDetail;
    // The transport refuses an unusable CA file before it connects: that setting is the cause.
    Fail(step, Text(TCheckText::TlsHandshakeFailed, {detail}),
         {m_caFileUnusable ? kCaFileKey : kUrlKey});
    return false;
}

bool TCheckRun::ClientCertificate(bool serverReached)
{
    TCheckStep& step = m_report.Add(TCheckStepId::ClientCertificate);
    const std::vector<std::string> settings = {Text(TCheckText::SettingClientCertificate)};

    // What this computer can tell of the configured certificate.
    std::string localProblem;
    if (!m_in.certificateFile.empty()) {
        X509Ptr cert = m_certificate->Certificate();
        EvpPkeyPtr key = m_certificate->PrivateKey();
        TServerCertificateInfo info;
        DescribeCertificate(cert.get(), info);
        m_certificateSubject = info.subject;
        if (!cert) {
            localProblem = Text(TCheckText::ClientCannotLoad, {m_in.certificateFile});
        } else if (!key) {
            localProblem = Text(TCheckText::ClientKeyCannotLoad, {m_in.keyFile});
        } else if (X509_check_private_key(cert.get(), key.get()) != 1) {
            localProblem = Text(TCheckText::ClientKeyMismatch, {m_in.keyFile, m_in.certificateFile});
        } else {
            std::time_t now = m_now;
            if (X509_cmp_time(X509_get0_notBefore(cert.get()), &now) > 0 ||
                X509_cmp_time(X509_get0_notAfter(cert.get()), &now) < 0)
                localProblem = Text(TCheckText::ClientNotValid,
                                    {info.subject, info.notBefore, info.notAfter});
        }
        ERR_clear_error();
        m_certificateUsable = localProblem.empty();
    }
    if (!localProblem.empty()) {
        Fail(step, localProblem, settings);
        return false;
    }
    if (!serverReached) {
        step.status = TCheckStatus::Skipped;
        step.cause = Text(TCheckText::NotRunEarlierFailure);
        return true;
    }
    const TExchange& exchange = Used();
    if (!exchange.ClientCertificateAsked()) {
        step.status = TCheckStatus::Ok;
        step.cause = m_in.certificateFile.empty()
                         ? Text(TCheckText::ClientNoneNotAsked)
                         : Text(TCheckText::ClientNotAsked, {m_certificateSubject});
        return true;
    }
    if (!exchange.ClientCertificateOffered()) {
        Fail(step, Text(TCheckText::ClientMissing), settings);
        return false;
    }
    if (exchange.LastAnswered() == nullptr) {
        const std::string detail =
            exchange.sends.empty() ? std::string() : exchange.sends.back().errorDetail;
        Fail(step, Text(TCheckText::ClientRefused, {m_certificateSubject, detail}), settings);
        return false;
    }
    step.status = TCheckStatus::Ok;
    step.cause = Text(TCheckText::ClientAccepted, {m_certificateSubject});
    return true;
}

bool TCheckRun::Http()
{
    TCheckStep& step = m_report.Add(TCheckStepId::Http);
    const TExchange& exchange = Used();
    const TSendFacts* answer = exchange.LastAnswered();
    if (answer == nullptr) {
        std::string first;
        SplitLines(exchange.errorText, first, step.details);
        Fail(step, Text(TCheckText::AppExchangeFailed, {first}), {kUrlKey});
        return false;
    }
    const long status = answer->httpStatus;
    if (status == 401) {
        Fail(step,
             m_in.inet.serverUser.empty()
                 ? Text(TCheckText::HttpWantsLogin)
                 : Text(TCheckText::HttpRefusedLogin, {m_in.inet.serverUser}),
             {kServerUserKey, kServerPasswordKey});
        return false;
    }
    if (status == 404) {
        Fail(step, Text(TCheckText::HttpNotFound, {m_path}), {kUrlKey});
        return false;
    }
    if (status >= 300) {
        Fail(step, Text(TCheckText::HttpStatusFailed, {std::to_string(status)}), {kUrlKey});
        return false;
    }
    step.status = TCheckStatus::Ok;
    step.cause = Text(TCheckText::HttpStatusOk,
                      {std::to_string(status), answer->contentType.empty() ? "-" : answer->contentType});
    if (exchange.HadStatus(401))
        step.details.push_back(Text(TCheckText::HttpLoginAccepted, {m_in.inet.serverUser}));
    std::string type = answer->contentType;
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (type.find("xml") == std::string::npos) {
        step.status = TCheckStatus::Warning;
        step.details.push_back(
            Text(TCheckText::HttpContentTypeOdd, {answer->contentType.empty() ? "-" : answer->contentType}));
        step.settings = {kUrlKey};
    }
    return true;
}

void TCheckRun::Application()
{
    TCheckStep& step = m_report.Add(TCheckStepId::Application);
    const TExchange& exchange = Used();
    step.details.push_back(Text(TCheckText::AppQuestion, {CHECK_REQUEST_ID}));
    if (exchange.result == RC_SERVER_REFUSED) {
        step.status = TCheckStatus::Ok;
        step.cause = Text(TCheckText::AppServerAnswered, {exchange.answerInfo.ServerErrorText()});
        return;
    }
    if (exchange.result == RC_OK) {
        step.status = TCheckStatus::Warning;
        step.cause = Text(TCheckText::AppNoError, {exchange.state.State});
        step.settings = {kUrlKey};
        return;
    }
    std::string first;
    SplitLines(exchange.errorText, first, step.details);
    Fail(step,
         Text(exchange.result == RC_ANSWER_FAILED ? TCheckText::AppNotMss
                                                  : TCheckText::AppExchangeFailed,
              {first}),
         {kUrlKey});
}

void TCheckRun::Clock()
{
    TCheckStep& step = m_report.Add(TCheckStepId::Clock);
    const TSendFacts* answer = Used().LastAnswered();
    const std::time_t server =
        answer == nullptr || answer->date.empty() ? -1 : curl_getdate(answer->date.c_str(), nullptr);
    if (server < 0) {
        step.status = TCheckStatus::Skipped;
        step.cause = Text(TCheckText::ClockNoDate);
        return;
    }
    const long long difference = static_cast<long long>(server) - m_now;
    if (difference > kClockToleranceSeconds || difference < -kClockToleranceSeconds) {
        step.status = TCheckStatus::Warning;
        step.cause = Text(TCheckText::ClockOff, {DateText(server), std::to_string(difference / 60)});
        step.settings = {Text(TCheckText::SettingClock)};
        return;
    }
    step.status = TCheckStatus::Ok;
    step.cause = Text(TCheckText::ClockOk, {DateText(server), std::to_string(difference)});
}

} // namespace

TConnectionCheck::TConnectionCheck(TCheckInput input)
    : m_input(std::move(input)), m_clock([] { return std::time(nullptr); })
{
}

TCheckReport TConnectionCheck::Run()
{
    TCheckRun run(m_input, m_clock());
    return run.Run();
}

} // namespace quendel::check
