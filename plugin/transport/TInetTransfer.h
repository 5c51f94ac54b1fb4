// TInetTransfer: one HTTP(S) POST with its retries, credentials and certificate questions, on
// libcurl: the request line and headers, the time-outs, up to three sends with their retry rules,
// the questions to the operator, and the negative transfer codes below; a failed exchange leaves
// a transfer error number (12001 and up) as the last platform error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <exception>
#include <new>

#include "platform/LastError.h"
#include "platform/OpenSslHandles.h"
#include "plugin/common/OperatorPrompts.h"
#include "plugin/transport/CurlHandles.h"
#include "plugin/transport/TExchangeSession.h"
#include "plugin/transport/TInetSettings.h"
#include "plugin/transport/TTransferWatch.h"

namespace quendel {

class TOperatorCertificate;

// Transfer codes of Connect, SendRequest and ReadAnswer.
constexpr int INET_OK = 0;
constexpr int INET_ERR_SEND = -1;         ///< a send error that HandleSendError does not handle
constexpr int INET_ERR_HTTP_STATUS = -3;  ///< the server answered with a status from 400 to 505
constexpr int INET_ERR_HANDLES = -4;      ///< Connect with open handles, or send without connection
constexpr int INET_ERR_OPEN_REQUEST = -5; ///< the request could not be prepared
constexpr int INET_ERR_SEND_FAILED = -6;  ///< retries used up, credentials cancelled
constexpr int INET_ERR_READ = -7;         ///< reading the answer failed
constexpr int INET_ERR_CONTENT_TYPE = -8; ///< the answer's Content-Type lacks the required text
constexpr int INET_ERR_CLIENT_CERT = -9;  ///< the server wants a client certificate, none given
constexpr int INET_ERR_URL_EMPTY = -10;   ///< the URL is empty
constexpr int INET_ERR_URL = -11;         ///< unparsable URL, no host, or not http/https
constexpr int INET_ERR_OPEN = -12;        ///< the client library could not be opened
constexpr int INET_ERR_CONNECT = -13;     ///< the connection object could not be made
constexpr int INET_ERR_ATTEMPT_CONNECT = -14; ///< no network available
constexpr int INET_ERR_CANCELLED = -15;       ///< the operator refused the server certificate
constexpr int INET_ERR_ABORTED = -16;         ///< the operator stopped the exchange

/// The server certificate as the last handshake saw it, with the checks it failed.
struct TServerCertificateInfo
{
    std::string subject;
    std::string issuer;
    std::string notBefore;
    std::string notAfter;
    std::string sha256; ///< fingerprint, upper-case hex pairs separated by ':'
    int64_t notAfterTime = 0; ///< end of the validity, seconds since 1970 (UTC)
    /// OpenSSL verification errors (X509_V_ERR_*) that were not accepted.
    std::vector<int> errors;
};

/// What one send of an exchange saw, for a caller that needs more than the transfer code.
struct TSendFacts
{
    long proxyStatus = 0;   ///< the proxy's answer to CONNECT; 0 without a tunnel
    std::string tlsVersion; ///< e.g. "TLSv1.3"; empty when no handshake was completed
    std::string tlsCipher;
    /// The server certificate of a completed handshake (without `errors`).
    TServerCertificateInfo peerCertificate;
    /// The server certificate of a handshake that failed its checks, with the failed checks.
    TServerCertificateInfo failedCertificate;
    bool clientCertificateAsked = false;
    bool clientCertificateOffered = false;
    long httpStatus = 0; ///< 0 when no answer arrived
    std::string contentType;
    std::string date;        ///< the answer's Date header
    std::string errorDetail; ///< why a send got no answer (libcurl's words)
};

/// Told of every send of an exchange, on the thread that runs it.
class ITransferObserver
{
public:
    virtual ~ITransferObserver() = default;
    virtual void OnSend(const TSendFacts& facts) = 0;
};

/// A failed send as a value: the WinINet number (0: no failure) and the words of libcurl or of the
/// transfer's watch for it.
struct TTransferFailure
{
    uint32_t code = 0;
    std::string text;

    explicit operator bool() const { return code != 0; }
};

class TInetTransfer : public TInetSettings
{
public:
    /// `prompts` answers the certificate warning and the credentials questions of the exchanges
    /// (not owned; it must outlive the transfer).
    explicit TInetTransfer(IOperatorPrompts& prompts);
    virtual ~TInetTransfer();

    TInetTransfer(const TInetTransfer&) = delete;
    TInetTransfer& operator=(const TInetTransfer&) = delete;

    /// True when the client library is ready (there is no separate dial-up step on this platform).
    virtual bool AttemptConnect();
    /// Closes the request, the connection and the client handle, in this order.
    virtual void CloseHandles();
    /// Checks and splits the URL, looks at the CA file (one that is not a regular file within its
    /// limit gives INET_ERR_CONNECT with the last platform error naming CAFILE), opens the client
    /// with the time-outs and proxy settings. 0 or a transfer code.
    virtual int Connect();
    /// Adds "name: value" to the open request; 0 when no request is open, else 1 (0 when memory
    /// runs out).
    virtual int AddHeader(const std::string& name, long value);
    virtual int AddHeader(const std::string& name, const std::string& value);
    /// Posts `request` (up to three sends) and reads the answer into `response`. 0 or a transfer
    /// code; the last failure of the exchange, if any, becomes the thread's last platform error.
    /// `relaxUnknownCa` is accepted for the caller's sake but not honoured: with strict security an
    /// unknown CA goes to the certificate warning like every other certificate error. The sends run
    /// through TransferDriver() within the limits of TTransferWatch (a limit reached fails like a
    /// time-out, 12002); on the exchange engine's thread a stop of the work
    /// (EngineStopRequested) ends them with INET_ERR_ABORTED. An exception in a callback ends the
    /// exchange as a failed send or read with its error (8 when memory ran out).
    virtual int SendRequest(const std::vector<char>& request, std::vector<char>& response,
                            bool relaxUnknownCa);
    virtual void SetContentType(const std::string& contentType);
    virtual void SetAnswerContentType(const std::string& contentType);
    void SetVerb(const std::string& verb);
    /// The operator's certificate, offered when the server asks for one (not owned; may be null).
    void SetClientCertificate(const TOperatorCertificate* certificate);
    /// The run's session whose kept connection this exchange may use and leave open (not owned;
    /// null: a connection of its own, closed at the end). Set before Connect.
    void SetExchangeSession(TExchangeSession* session);
    /// True when the last send passed a certificate check only because the operator accepted
    /// the certificate; a connection that needed that is not kept for the next exchange.
    bool UsedCertificateException() const { return m_usedCertificateException; }

    /// Moves the body of the last answer into `buffer` (appending). 0 or INET_ERR_READ.
    int ReadAnswer(std::vector<char>& buffer);

    unsigned HttpStatus() const { return m_httpStatus; }
    bool Secure() const { return m_secure; }
    const std::string& Host() const { return m_host; }
    const std::string& Path() const { return m_path; }
    uint16_t Port() const { return m_port; }
    /// The server certificate of the last handshake that failed its checks (empty otherwise).
    const TServerCertificateInfo& ServerCertificate() const { return m_serverCertificate; }
    /// Sends made by the last SendRequest.
    int SendCount() const { return m_sendCount; }

protected:
    /// What to do after a send failed with `error` (a WinINet number): 0 sends again, anything else
    /// is the result.
    virtual int HandleSendError(uint32_t error);
    /// After a 401: true sends again with credentials, false ends the exchange as cancelled by the
    /// operator (ERROR_CANCELLED).
    virtual bool HandleServerAuth();
    /// After a 407: the same for the proxy.
    virtual bool HandleProxyAuth();

private:
    friend struct TInetTransferCallbacks;
    friend class TInetTransferTls;

    /// Runs the body of a libcurl or OpenSSL callback: no exception may cross those libraries,
    /// so one ends the send as CallbackFailed and the callback answers `refused`.
    template <typename R, typename Body> R Guarded(R refused, const Body& body) noexcept
    {
        try {
            return body();
        } catch (const std::bad_alloc&) {
            CallbackFailed(ERROR_NOT_ENOUGH_MEMORY, "out of memory");
        } catch (const std::exception& e) {
            CallbackFailed(ERROR_INTERNET_INTERNAL_ERROR, e.what());
        } catch (...) {
            CallbackFailed(ERROR_INTERNET_INTERNAL_ERROR, "unknown exception");
        }
        return refused;
    }
    /// A callback failed: the send ends, and the exchange fails with `error` (the first one).
    void CallbackFailed(uint32_t error, const char* detail) noexcept;
    /// Looks at the CA file (HTTP/CAFILE) without opening it; false with the last platform error
    /// naming the setting when it is not there, not a regular file, or over its limit.
    bool CheckCaFile();
    bool OpenRequest();
    void CloseRequest();
    /// SendRequest without touching the thread's last error: the failure that ends the exchange,
    /// or the last one it recovered from, goes into `failure`.
    int Exchange(const std::vector<char>& request, std::vector<char>& response,
                 TTransferFailure& failure);
    /// One transfer through the driver; no failure when an answer (status line and headers)
    /// arrived.
    TTransferFailure Send();
    /// ReadAnswer with the failure as a value.
    int TakeAnswer(std::vector<char>& buffer, TTransferFailure& failure);
    /// Asked by the driver while a send runs (`stirred`: the connection was readable or
    /// writable): false once the operator stopped the exchange or a limit of the watch was reached.
    bool KeepGoing(bool stirred);
    uint32_t FailureError(CURLcode code) const;
    /// Hands what the send saw (m_facts and the handle's information) to the observer.
    void TellObserver(const std::string& detail);
    void ApplyServerCredentials();
    void ApplyProxyCredentials();
    std::string ProxyForScheme() const;
    int AskCertificate();
    /// Asks the operator for the server login and keeps it; false when refused.
    bool AskServerCredentials();

    IOperatorPrompts& m_prompts;

    // Set by Connect.
    unsigned m_httpStatus = 0;
    bool m_secure = false;
    std::string m_contentType;
    std::string m_answerContentType;
    std::string m_host;
    std::string m_path;
    uint16_t m_port = 0;
    std::string m_verb = "POST";
    const TOperatorCertificate* m_clientCertificate = nullptr;
    TExchangeSession* m_session = nullptr;
    /// What the TLS callbacks read: this transfer's own slot, or the session's.
    TTlsOwner m_ownTlsOwner;
    TTlsOwner* m_tlsOwner = &m_ownTlsOwner;
    bool m_usedCertificateException = false;

    // The "handles": the client (easy handle), the connection and the open request.
    TCurlEasy m_curl;
    bool m_connected = false;
    bool m_requestOpen = false;
    TCurlHeaderList m_headers;
    std::string m_requestUrl;
    bool m_relaxed = false;
    bool m_serverAuthEntered = false;
    bool m_proxyAuthEntered = false;
    std::string m_serverChallenge;
    std::string m_proxyChallenge;
    int m_sendCount = 0;

    // State of one send, filled by libcurl's callbacks.
    std::string m_received;
    bool m_headersComplete = false;
    long m_statusSeen = 0;
    bool m_tooLarge = false;
    std::string m_pendingServerChallenge;
    std::string m_pendingProxyChallenge;
    bool m_clientCertAsked = false;
    bool m_clientCertOffered = false;
    bool m_clientCertUnusable = false;
    TTransferFailure m_callbackFailure;
    bool m_timedOut = false;
    TTransferWatch m_watch{0};
    bool m_aborted = false;
    TServerCertificateInfo m_serverCertificate;
    TSendFacts m_facts; // for the observer
    std::set<std::string> m_acceptedCertificates;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};

    // The answer of the last send: its body, and the failure that cut the body short.
    std::string m_answer;
    TTransferFailure m_answerFailure;
};

/// The proxy for a scheme from the PROXY text, which names one proxy for all ("host:port") or
/// one per scheme ("http=host:port https=host:port", blanks or semicolons between).
std::string ProxyForScheme(const std::string& proxy, bool secure);

} // namespace quendel
