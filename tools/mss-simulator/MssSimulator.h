// MssSimulator: an MSS server on a loopback port for tests, the host's demo mode and operator
// training. It serves MssRaCom PutReq, GetReq and CancelReq over HTTPS (or plain HTTP) from its
// own thread, so a client may block in a synchronous exchange on any thread while it answers.
//
//   msssim::MssSimulator sim;              // options: see MssSimulatorOptions
//   uint16_t port = sim.Start();           // 0 = a free port; returns 0 on failure
//   sim.Url();                             // https://127.0.0.1:<port>/mss
//   sim.CaCertificateFile();               // PEM of the CA that signed the server certificate
//   sim.AddFault(msssim::Fault::Status(500).For("GetReq"));
//   sim.Requests();                        // what it received
//   sim.Stop();
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/mss-simulator/SimHttp.h"
#include "tools/mss-simulator/SimProtocol.h"

namespace msssim {

/// The server certificate made at start.
enum class CertificateProfile
{
    Valid,   ///< CN localhost, names localhost, 127.0.0.1 and ::1, valid from an hour ago for a year
    Expired, ///< as Valid but its validity ended yesterday
    WrongName, ///< valid, but only for the name mss.invalid
    ExpiresSoon, ///< as Valid but its validity ends in ten days
};

/// One injected fault. It hits the next `times` requests whose command matches.
struct Fault
{
    enum class Kind
    {
        HttpStatus, ///< answer with `httpStatus` (401 and 407 carry a Basic challenge)
        Delay,      ///< wait `delay` before the normal answer (given up when the client leaves)
        CloseConnection, ///< read the request, then close without answering
        ResetConnection, ///< read the request, then reset the connection
        MalformedAnswer, ///< status 200 with `body` (default: cut-off XML)
        TruncatedAnswer, ///< the normal answer, cut in half, with the full Content-Length
        ErrorAnswer,     ///< a status "error" envelope with `errorCode` and `errorMessage`
        Hang,            ///< read the request, then answer nothing until the client leaves
        TrickleAnswer,   ///< the normal answer, status line first, one byte every `delay`
        PausedAnswer,    ///< silence for `delay`, the first `bytes` bytes of the normal answer,
                         ///< silence for `delay` again, then the rest
        EndlessAnswer,   ///< status 200 and `size` bytes of filler (0: without end) as fast as
                         ///< the client reads them; never well-formed XML
    };

    Kind kind = Kind::HttpStatus;
    std::string command;  ///< only requests with this SubType; empty: every request
    int times = 1;        ///< requests it hits; -1: every matching request from now on
    int httpStatus = 500; ///< for HttpStatus
    std::chrono::milliseconds delay{0}; ///< for Delay; the pause between bytes for TrickleAnswer
    std::size_t bytes = 0;              ///< for PausedAnswer
    int errorCode = 0;
    std::string errorMessage;
    std::string body;
    HttpHeaders headers; ///< extra answer headers (HttpStatus, MalformedAnswer)
    std::uint64_t size = 0; ///< for EndlessAnswer: bytes of the body (with Content-Length)

    static Fault Status(int status, std::string body = {});
    static Fault Delayed(std::chrono::milliseconds delay);
    static Fault Close();
    static Fault Reset();
    static Fault Malformed(std::string body = {});
    static Fault Truncated();
    static Fault Error(int code, std::string message);
    static Fault Hung();
    static Fault Trickled(std::chrono::milliseconds interval);
    static Fault Paused(std::chrono::milliseconds pause, std::size_t firstBytes);
    static Fault Endless(std::uint64_t bytes = 0);
    Fault& For(std::string commandName);
    Fault& Times(int count);
};

/// A request as the server received it.
struct ReceivedRequest
{
    HttpRequest http;
    std::string command;                  ///< SubType of the body ("" when unreadable)
    std::string loginUser;                ///< user of a Basic Authorization header
    std::string clientCertificateSubject; ///< subject of the client's certificate, if any
    bool tls = false;
};

struct MssSimulatorOptions
{
    bool tls = true;
    std::string bindAddress = "127.0.0.1";
    /// Path the service answers at; other paths get 404.
    std::string path = "/mss";
    /// Given server certificate and key (PEM). Empty: a CA and a certificate are made at start.
    std::string certificateFile;
    std::string keyFile;
    CertificateProfile certificateProfile = CertificateProfile::Valid;
    /// Where the CA certificate (PEM) is written; empty: a file in a private temporary folder
    /// removed with the simulator.
    std::string caOutFile;
    /// PEM file of finite-field Diffie-Hellman parameters ("DH PARAMETERS"). When set, the
    /// server speaks TLS 1.2 only, with the cipher suites that agree a key in that group and
    /// authenticate with RSA (a made certificate then has an RSA key), so that a client pays for
    /// the size of the group in every handshake.
    std::string dhParametersFile;
    /// Ask for a client certificate and refuse the handshake without one.
    bool requireClientCertificate = false;
    /// With a required client certificate: it must chain to the simulator's CA (else any is taken).
    bool verifyClientCertificate = false;
    /// A required Basic login when the user is not empty (401 otherwise).
    std::string loginUser;
    std::string loginPassword;
    /// Added to the time in the Date header of every answer (a server whose clock is off).
    std::chrono::seconds clockOffset{0};
    /// Answer every request with a plain HTML page (200, text/html): a web server that is not an
    /// MSS server.
    bool plainPage = false;
    /// Protocol behaviour: states, pace, activated CIFs, service requests.
    ServiceSettings service;
    /// Let clients resume their TLS sessions (session cache and tickets); off: every handshake
    /// is a full one.
    bool resumeTlsSessions = false;
    /// Answer only once per connection, even when the client asks to keep it open.
    bool closeEveryConnection = false;
    /// Read and write time-out of a connection (also how long a kept connection may stay idle).
    std::chrono::milliseconds ioTimeout{30000};
    /// Called (on the server's threads) with one line per request, for the console.
    std::function<void(const std::string&)> log;
};

class MssSimulator
{
public:
    explicit MssSimulator(MssSimulatorOptions options = {});
    ~MssSimulator();
    MssSimulator(const MssSimulator&) = delete;
    MssSimulator& operator=(const MssSimulator&) = delete;

    /// Makes the certificates, listens and starts serving. Port 0 takes a free port. Returns the
    /// port, or 0 with LastError() on failure.
    uint16_t Start(uint16_t port = 0);
    /// Stops serving and waits for the server's threads; open connections are cut.
    void Stop();
    bool IsRunning() const;

    uint16_t Port() const;
    /// URL of the service: scheme://host:port/path, host 127.0.0.1 unless given.
    std::string Url(const std::string& host = {}) const;
    /// PEM file of the CA that signed the server certificate (the given certificate when files
    /// were given).
    std::string CaCertificateFile() const;
    std::string LastError() const;

    /// Issues a client certificate signed by the simulator's CA and writes it and its key (PEM).
    bool IssueClientCertificate(const std::string& certificateFile, const std::string& keyFile,
                                const std::string& commonName, std::string* error = nullptr) const;

    void AddFault(Fault fault);
    void ClearFaults();

    std::vector<ReceivedRequest> Requests() const;
    void ClearRequests();
    /// Connections accepted, and TLS handshakes that failed among them.
    int ConnectionCount() const;
    int HandshakeFailures() const;
    /// TLS handshakes that resumed an earlier session.
    int ResumedHandshakes() const;
    /// Waits until at least `count` handshakes have failed or `timeout` has passed, and returns
    /// the number. (The client may learn of a failed handshake before the server has counted it.)
    int WaitForHandshakeFailures(int count, std::chrono::milliseconds timeout) const;

    void SeedServiceRequest(const ServiceRequestSeed& seed);
    bool SetRequestStates(const std::string& reqId, std::vector<std::string> states);
    std::optional<RequestInfo> FindRequest(const std::string& reqId) const;
    std::vector<RequestInfo> KnownRequests() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace msssim
