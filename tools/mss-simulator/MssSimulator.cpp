/*
 * Runs an HTTP or HTTPS test server on one IPv4 port that answers POST requests through an
 * MssService, and misbehaves on demand through queued Fault entries. Start builds the TLS context
 * and binds, then starts an accept thread. Each accepted connection gets its own thread, which
 * reads requests in turn and hands each to HandleRequest. HandleRequest records the request, takes
 * the first matching fault, and either answers normally or applies that fault. One mutex guards
 * the service, faults, records, counters and connection list, and a pipe written once by Stop
 * wakes every poll so threads can be joined.
 */
#include "tools/mss-simulator/MssSimulator.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "platform/FileDescriptor.h"
#include "tools/mss-simulator/SimCertificates.h"

namespace msssim {

// Answers with `status` and `body`. HandleRequest replaces an empty body with the reason phrase
// and adds a Basic challenge header for 401 and 407.
Fault Fault::Status(int status, std::string body)
{
    Fault fault;
    fault.kind = Kind::HttpStatus;
    fault.httpStatus = status;
    fault.body = std::move(body);
    return fault;
}

// The normal answer follows after `delay`, unless the client sends or closes first, or the server
// stops.
Fault Fault::Delayed(std::chrono::milliseconds delay)
{
    Fault fault;
    fault.kind = Kind::Delay;
    fault.delay = delay;
    return fault;
}

// No answer: right after the request, the connection is shut down with a FIN.
Fault Fault::Close()
{
    Fault fault;
    fault.kind = Kind::CloseConnection;
    return fault;
}

// No answer: the socket is closed with an RST.
Fault Fault::Reset()
{
    Fault fault;
    fault.kind = Kind::ResetConnection;
    return fault;
}

// A 200 with XML content type and `body`. An empty body is replaced by a cut-off TIVRA document.
Fault Fault::Malformed(std::string body)
{
    Fault fault;
    fault.kind = Kind::MalformedAnswer;
    fault.body = std::move(body);
    return fault;
}

// The service still handles the request, but only the head and about the first half of the body
// are sent.
Fault Fault::Truncated()
{
    Fault fault;
    fault.kind = Kind::TruncatedAnswer;
    return fault;
}

// A 200 whose body is MssService's error answer for the request's command, with `code` and
// `message`.
Fault Fault::Error(int code, std::string message)
{
    Fault fault;
    fault.kind = Kind::ErrorAnswer;
    fault.errorCode = code;
    fault.errorMessage = std::move(message);
    return fault;
}

// Neither answers nor closes until the client sends or leaves or the server stops. The wait is
// capped at 24 hours.
Fault Fault::Hung()
{
    Fault fault;
    fault.kind = Kind::Hang;
    return fault;
}

// Sends the normal answer one byte at a time and waits `interval` after each byte.
Fault Fault::Trickled(std::chrono::milliseconds interval)
{
    Fault fault;
    fault.kind = Kind::TrickleAnswer;
    fault.delay = interval;
    return fault;
}

// Waits `pause`, sends the first `firstBytes` bytes of the normal answer, waits `pause` again,
// then sends the rest.
Fault Fault::Paused(std::chrono::milliseconds pause, std::size_t firstBytes)
{
    Fault fault;
    fault.kind = Kind::PausedAnswer;
    fault.delay = pause;
    fault.bytes = firstBytes;
    return fault;
}

// A 200 of filler XML. A `bytes` of 0 sends no Content-Length and keeps going until the client
// stops reading or the server stops. Any other value sends exactly that many body bytes.
Fault Fault::Endless(std::uint64_t bytes)
{
    Fault fault;
    fault.kind = Kind::EndlessAnswer;
    fault.size = bytes;
    return fault;
}

// Limits the fault to requests whose command equals `commandName`; an empty name matches every
// request. It returns *this so calls chain, as in Fault::Close().For(name).Times(2).
Fault& Fault::For(std::string commandName)
{
    command = std::move(commandName);
    return *this;
}

// The fault is removed after `count` matching requests. A count of zero or less keeps it for every
// match.
Fault& Fault::Times(int count)
{
    times = count;
    return *this;
}

namespace {

// A head still missing its blank line once more than this is buffered is answered with 431. Reads
// come in 4096-byte pieces, so up to 4095 more bytes can arrive before the check.
constexpr size_t kMaxHead = 64 * 1024;
// A body whose Content-Length is above this gets 413 before any of it is read.
constexpr size_t kMaxBody = 1024 * 1024;

/// SIGPIPE from writing to a connection the client closed must not end the process: the
/// server's threads block it and get EPIPE instead.
void BlockSigpipe()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Drains this thread's OpenSSL error queue, oldest first, into one text joined by "; ". It is
// empty when the queue holds nothing.
std::string OpenSslErrorText()
{
    std::string text;
    while (unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty())
            text += "; ";
        text += buffer;
    }
    return text;
}

/// One accepted connection, plain or TLS. The descriptor belongs to the server, which may cut it
/// from another thread; the channel closes it through `closeFd`.
class Channel
{
public:
    // Takes ownership of `ssl`, which is null on plain connections. `closeFd` is called by both
    // Reset and the destructor, so it must tolerate a second call.
    Channel(int fd, SSL* ssl, std::function<void()> closeFd)
        : m_fd(fd), m_ssl(ssl), m_closeFd(std::move(closeFd))
    {
    }
    // The SSL object is freed before its descriptor is closed.
    ~Channel()
    {
        m_ssl.reset();
        m_closeFd();
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    /// Reads some bytes; 0 at the end of the stream or on error.
    size_t Read(char* buffer, size_t size)
    {
        // SSL_read reports both closure and errors as 0 or less, and both map to 0.
        if (m_ssl) {
            int n = SSL_read(m_ssl.get(), buffer, static_cast<int>(size));
            return n > 0 ? static_cast<size_t>(n) : 0;
        }
        for (;;) {
            // A receive timeout (SO_RCVTIMEO, set in Serve) makes recv fail, which also maps to 0.
            // An idle client therefore looks like one that left.
            ssize_t n = ::recv(m_fd, buffer, size, 0);
            if (n < 0 && errno == EINTR)
                continue;
            return n > 0 ? static_cast<size_t>(n) : 0;
        }
    }

    // Loops until all of `data` is written, since a write may take only part of it. It returns
    // false on the first failed write, with part of the data possibly already sent.
    bool Write(const std::string& data)
    {
        size_t done = 0;
        while (done < data.size()) {
            if (m_ssl) {
                int n = SSL_write(m_ssl.get(), data.data() + done,
                                  static_cast<int>(data.size() - done));
                if (n <= 0)
                    return false;
                done += static_cast<size_t>(n);
            } else {
                // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising
                // SIGPIPE.
                ssize_t n = ::send(m_fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                done += static_cast<size_t>(n);
            }
        }
        return true;
    }

    /// Orderly close: TLS close_notify, then FIN.
    void Close()
    {
        // SSL_shutdown sends close_notify without waiting for the peer's. Shutting only the write
        // side keeps reading possible until the descriptor is closed.
        if (m_ssl)
            SSL_shutdown(m_ssl.get());
        ::shutdown(m_fd, SHUT_WR);
    }

    /// Abortive close: RST instead of FIN.
    void Reset()
    {
        // Linger on with a zero timeout makes the following close send RST and drop unsent data.
        linger hard{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        // Later, the destructor's call finds fd -1 in CloseConnectionFd and does nothing.
        m_ssl.reset();
        m_closeFd();
    }

    int Fd() const { return m_fd; }
    SSL* Ssl() const { return m_ssl.get(); }

private:
    int m_fd;
    SslPtr m_ssl;
    std::function<void()> m_closeFd;
};

// Strips the query, so "/x?a=1" gives "/x". A target without '?' is returned whole.
std::string PathOf(const std::string& target)
{
    size_t query = target.find('?');
    return query == std::string::npos ? target : target.substr(0, query);
}

// Accepts any client certificate chain. With SSL_VERIFY_FAIL_IF_NO_PEER_CERT, a certificate must
// still be sent.
int VerifyAnyClient(int /*preverifyOk*/, X509_STORE_CTX* /*ctx*/)
{
    return 1;
}

/// Restricts `ctx` to TLS 1.2 with finite-field Diffie-Hellman in the group of the PEM file
/// `path`; false with `error` when the file or the settings are refused.
bool UseFiniteFieldGroup(SSL_CTX* ctx, const std::string& path, std::string& error)
{
    const BioPtr bio(BIO_new_file(path.c_str(), "r"));
    EvpPkeyPtr group(bio ? PEM_read_bio_Parameters(bio.get(), nullptr) : nullptr);
    if (!group) {
        error = "cannot read Diffie-Hellman parameters from " + path + ": " + OpenSslErrorText();
        return false;
    }
    // TLS 1.3 ignores the cipher list and picks its own key-exchange groups, so capping at TLS 1.2
    // keeps DHE in use. Automatic DH is turned off so that the file's group is the one offered.
    if (SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_cipher_list(ctx, "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384") != 1 ||
        SSL_CTX_set_dh_auto(ctx, 0) != 1 || SSL_CTX_set0_tmp_dh_pkey(ctx, group.get()) != 1) {
        error = "cannot use the Diffie-Hellman parameters of " + path + ": " + OpenSslErrorText();
        return false;
    }
    group.release(); // the context owns it now
    return true;
}

} // namespace

// Holds all state behind MssSimulator. It is shared by the caller, the accept thread and the
// connection threads.
class MssSimulator::Impl
{
public:
    // m_options is declared before m_service, so it is already moved in when m_service is built
    // from m_options.service.
    explicit Impl(MssSimulatorOptions options)
        : m_options(std::move(options)), m_service(m_options.service)
    {
    }

    // Only a CA file inside the simulator's own temporary folder is removed. A caOutFile chosen by
    // the caller stays.
    ~Impl()
    {
        Stop();
        if (!m_tempDir.empty()) {
            ::unlink(m_caFile.c_str());
            ::rmdir(m_tempDir.c_str());
        }
    }

    uint16_t Start(uint16_t port);
    void Stop();
    bool MakeTls();
    void AcceptLoop();
    // One accepted connection and its thread. The unique_ptr in m_connections keeps its address
    // stable for the thread's lambda.
    struct Connection
    {
        std::thread thread;
        // Set last by the thread, after its descriptor is closed, so joining a done thread returns
        // at once.
        std::atomic<bool> done{false};
        int fd = -1; // guarded by m_mutex; -1 once closed
    };

    void Serve(Connection& connection);
    void CloseConnectionFd(Connection& connection);
    /// Answers one request; true when the connection stays open for the next one.
    bool HandleRequest(Channel& channel, HttpRequest& http);
    bool WaitWhileClientStays(Channel& channel, std::chrono::milliseconds delay);
    void SendEndlessAnswer(Channel& channel, const HttpRequest& http, const std::string& line,
                           std::uint64_t size);
    void Log(const std::string& line) const
    {
        if (m_options.log)
            m_options.log(line);
    }

    MssSimulatorOptions m_options;
    mutable std::mutex m_mutex; // service, faults, records, connections
    // Notified after each counted handshake failure, for WaitForHandshakeFailures.
    mutable std::condition_variable m_handshakeFailed;
    MssService m_service;
    std::list<Fault> m_faults;
    std::vector<ReceivedRequest> m_requests;
    // Counts every accepted connection, including those whose handshake fails.
    int m_connectionCount = 0;
    int m_handshakeFailures = 0;
    int m_resumedHandshakes = 0;
    std::list<std::unique_ptr<Connection>> m_connections;

    // Issued on the first TLS start without certificate files and kept across restarts. It stays
    // null when certificate files are given.
    KeyedCertificate m_ca;
    SslCtxPtr m_ctx;
    std::string m_caFile;
    std::string m_tempDir;
    std::string m_lastError;

    TFileDescriptor m_listen;
    // The read end is polled by the accept loop and by each WaitWhileClientStays; Stop writes to
    // the write end once.
    int m_wake[2] = {-1, -1};
    std::thread m_acceptThread;
    std::atomic<bool> m_running{false};
    uint16_t m_port = 0;
};

bool MssSimulator::Impl::MakeTls()
{
    std::string error;
    KeyedCertificate server;
    // With certificate files, that same file is reported as the CA file. No CA is created, so
    // client certificates can be neither issued nor checked against one.
    if (!m_options.certificateFile.empty()) {
        server = LoadKeyedCertificate(m_options.certificateFile, m_options.keyFile, error);
        if (!server.certificate) {
            m_lastError = error;
            return false;
        }
        m_caFile = m_options.certificateFile;
    } else {
        // The CA is made once per simulator. Later starts reuse it and issue only a new server
        // certificate.
        if (!m_ca.certificate) {
            CertificateSpec caSpec;
            caSpec.commonName = "MSS Simulator Test CA";
            caSpec.isCa = true;
            caSpec.notAfter = std::chrono::hours(24 * 3650);
            m_ca = IssueCertificate(caSpec, nullptr, error);
            if (!m_ca.certificate) {
                m_lastError = error;
                return false;
            }
        }
        CertificateSpec spec;
        spec.serverAuth = true;
        if (!m_options.dhParametersFile.empty())
            spec.rsaBits = 2048;
        // WrongName uses a name that does not match localhost. Otherwise the certificate covers
        // localhost and both loopback addresses.
        if (m_options.certificateProfile == CertificateProfile::WrongName) {
            spec.commonName = "mss.invalid";
            spec.dnsNames = {"mss.invalid"};
        } else {
            spec.commonName = "localhost";
            spec.dnsNames = {"localhost"};
            spec.ipAddresses = {"127.0.0.1", "::1"};
        }
        spec.notAfter = std::chrono::hours(24 * 365);
        // Validity is 365 days by default, a window that ended 24 hours ago for Expired, and 10
        // days for ExpiresSoon.
        if (m_options.certificateProfile == CertificateProfile::Expired) {
            spec.notBefore = std::chrono::hours(-48);
            spec.notAfter = std::chrono::hours(-24);
        } else if (m_options.certificateProfile == CertificateProfile::ExpiresSoon) {
            spec.notAfter = std::chrono::hours(24 * 10);
        }
        server = IssueCertificate(spec, &m_ca, error);
        if (!server.certificate) {
            m_lastError = error;
            return false;
        }
        std::string pem = CertificatePem(m_ca.certificate.get());
        // Without caOutFile, the CA goes into a folder under /tmp. The folder is made once, reused
        // on restart, and removed by the destructor.
        if (m_options.caOutFile.empty() && m_tempDir.empty()) {
            char pattern[] = "/tmp/mss-simulator-XXXXXX";
            if (::mkdtemp(pattern) == nullptr) {
                m_lastError =
                    std::string("cannot create a temporary folder: ") + std::strerror(errno);
                return false;
            }
            m_tempDir = pattern;
        }
        m_caFile = m_options.caOutFile.empty() ? m_tempDir + "/ca.pem" : m_options.caOutFile;
        if (pem.empty() || !WritePrivateFile(m_caFile, pem)) {
            m_lastError = "cannot write the CA certificate to " + m_caFile;
            return false;
        }
    }

    m_ctx.reset(SSL_CTX_new(TLS_server_method()));
    // Clients must use at least TLS 1.2, and the key is checked against the certificate before the
    // context is used.
    if (!m_ctx || SSL_CTX_set_min_proto_version(m_ctx.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate(m_ctx.get(), server.certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(m_ctx.get(), server.key.get()) != 1 ||
        SSL_CTX_check_private_key(m_ctx.get()) != 1) {
        m_lastError = "cannot set up TLS: " + OpenSslErrorText();
        return false;
    }
    if (!m_options.dhParametersFile.empty() &&
        !UseFiniteFieldGroup(m_ctx.get(), m_options.dhParametersFile, m_lastError))
        return false;
    // Sends the CA after the server certificate. The context takes ownership of the copy.
    if (m_ca.certificate)
        SSL_CTX_add_extra_chain_cert(m_ctx.get(), X509_dup(m_ca.certificate.get()));
    // Server-side resumption needs a session ID context once peer verification is on; sizeof - 1
    // leaves out the terminating zero. Without resumption, tickets are turned off too, so every
    // handshake is a full one.
    if (m_options.resumeTlsSessions) {
        static const unsigned char context[] = "mss-simulator";
        SSL_CTX_set_session_id_context(m_ctx.get(), context, sizeof context - 1);
        SSL_CTX_set_session_cache_mode(m_ctx.get(), SSL_SESS_CACHE_SERVER);
    } else {
        SSL_CTX_set_session_cache_mode(m_ctx.get(), SSL_SESS_CACHE_OFF);
        SSL_CTX_set_num_tickets(m_ctx.get(), 0);
    }
    if (m_options.requireClientCertificate) {
        int mode = SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
        // Real verification needs the generated CA in the store. Otherwise any client certificate
        // passes, but one is still required.
        if (m_options.verifyClientCertificate && m_ca.certificate) {
            X509_STORE_add_cert(SSL_CTX_get_cert_store(m_ctx.get()), m_ca.certificate.get());
            SSL_CTX_set_verify(m_ctx.get(), mode, nullptr);
        } else {
            SSL_CTX_set_verify(m_ctx.get(), mode, VerifyAnyClient);
        }
        // Advertises the CA's name in the certificate request. On success the context owns the
        // list; on failure both are freed here.
        if (m_ca.certificate) {
            STACK_OF(X509_NAME)* names = sk_X509_NAME_new_null();
            X509_NAME* name = X509_NAME_dup(X509_get_subject_name(m_ca.certificate.get()));
            if (names != nullptr && name != nullptr && sk_X509_NAME_push(names, name) > 0)
                SSL_CTX_set_client_CA_list(m_ctx.get(), names);
            else {
                X509_NAME_free(name);
                sk_X509_NAME_free(names);
            }
        }
    }
    return true;
}

uint16_t MssSimulator::Impl::Start(uint16_t port)
{
    // A second Start returns the running port without binding again.
    if (m_running)
        return m_port;
    m_lastError.clear();
    // Every failure returns 0, with the reason in m_lastError.
    if (m_options.tls && !MakeTls())
        return 0;

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Only IPv4 addresses are accepted, so "::1" is refused here.
    if (::inet_pton(AF_INET, m_options.bindAddress.c_str(), &address.sin_addr) != 1) {
        m_lastError = "not an IPv4 address: " + m_options.bindAddress;
        return 0;
    }
    m_listen.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int yes = 1;
    if (m_listen.Get() < 0 ||
        ::setsockopt(m_listen.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        ::bind(m_listen.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen.Get(), 32) != 0) {
        m_lastError = "cannot listen on " + m_options.bindAddress + ":" + std::to_string(port) +
                      ": " + std::strerror(errno);
        m_listen.Reset();
        return 0;
    }
    // With port 0 the kernel picks the port, which is read back here. Start(0) then returns that
    // port.
    socklen_t length = sizeof address;
    ::getsockname(m_listen.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The pipe is non-blocking, so Stop's single write never waits.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_lastError = std::string("cannot create a pipe: ") + std::strerror(errno);
        m_listen.Reset();
        return 0;
    }
    // Set before the thread starts, since AcceptLoop runs only while it is true.
    m_running = true;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return m_port;
}

void MssSimulator::Impl::Stop()
{
    if (!m_running)
        return;
    m_running = false;
    // The byte is never read: the pipe stays readable and wakes every waiting thread.
    char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(m_wake[1], &byte, 1);
    // Once the accept thread is joined, no new connections are added.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::list<std::unique_ptr<Connection>> connections;
    {
        // shutdown wakes threads blocked in a read or write. Each descriptor is closed by its own
        // thread.
        std::lock_guard lock(m_mutex);
        for (auto& connection : m_connections) {
            if (connection->fd >= 0)
                ::shutdown(connection->fd, SHUT_RDWR);
        }
        // Joined outside the lock, because each finishing thread takes m_mutex in
        // CloseConnectionFd.
        connections.swap(m_connections);
    }
    for (auto& connection : connections) {
        if (connection->thread.joinable())
            connection->thread.join();
    }
    m_listen.Reset();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    m_wake[0] = m_wake[1] = -1;
}

void MssSimulator::Impl::AcceptLoop()
{
    BlockSigpipe();
    while (m_running) {
        pollfd fds[2] = {{m_listen.Get(), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // Waits with no timeout for a connection or for Stop's byte.
        int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll error or the wake pipe ends the loop, and Stop handles the live connections.
        if (ready < 0 || (fds[1].revents & POLLIN) != 0)
            break;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        int fd = ::accept4(m_listen.Get(), nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is skipped and the loop goes on.
        if (fd < 0)
            continue;
        // Finished threads are reaped only when a new connection arrives. Stop joins whatever
        // remains.
        std::lock_guard lock(m_mutex);
        // Reap the connections that are finished.
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if ((*it)->done) {
                (*it)->thread.join();
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
        ++m_connectionCount;
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        Connection* raw = connection.get();
        // The thread closes its descriptor before marking itself done.
        connection->thread = std::thread([this, raw] {
            BlockSigpipe();
            Serve(*raw);
            CloseConnectionFd(*raw);
            raw->done = true;
        });
        m_connections.push_back(std::move(connection));
    }
}

// Both the channel and the thread's lambda call this. The lock and the -1 make every later call do
// nothing, and keep Stop from shutting a descriptor number already reused.
void MssSimulator::Impl::CloseConnectionFd(Connection& connection)
{
    std::lock_guard lock(m_mutex);
    if (connection.fd >= 0)
        ::close(connection.fd);
    connection.fd = -1;
}

void MssSimulator::Impl::Serve(Connection& connection)
{
    int fd = connection.fd;
    timeval timeout{};
    // ioTimeout in milliseconds is split into seconds and microseconds: 2500 ms gives 2 s and
    // 500000 µs. It bounds each read and write, not the whole request.
    timeout.tv_sec = static_cast<time_t>(m_options.ioTimeout.count() / 1000);
    timeout.tv_usec = static_cast<suseconds_t>((m_options.ioTimeout.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // With Nagle off, each small write, such as a trickled byte, goes out at once.
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);

    SSL* ssl = nullptr;
    if (m_ctx) {
        ssl = SSL_new(m_ctx.get());
        // Without an SSL object, the thread's lambda closes the descriptor.
        if (ssl == nullptr)
            return;
        SSL_set_fd(ssl, fd);
    }
    // From here on the channel owns `ssl` and closes the descriptor when it goes out of scope.
    Channel channel(fd, ssl, [this, &connection] { CloseConnectionFd(connection); });
    // A failed handshake is counted and waiters are woken, then the connection is dropped without
    // any answer.
    if (ssl != nullptr && SSL_accept(ssl) != 1) {
        std::string error = OpenSslErrorText();
        {
            std::lock_guard lock(m_mutex);
            ++m_handshakeFailures;
        }
        m_handshakeFailed.notify_all();
        Log("TLS handshake failed: " + error);
        return;
    }
    // Counts handshakes that resumed a cached session.
    if (ssl != nullptr && SSL_session_reused(ssl) == 1) {
        std::lock_guard lock(m_mutex);
        ++m_resumedHandshakes;
    }

    // Requests follow one another on the connection while the client asks to keep it open.
    std::string data;
    char buffer[4096];
    for (;;) {
        size_t headEnd;
        // Bytes already read past the previous request are searched first, so a pipelined request
        // is not lost.
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            if (data.size() > kMaxHead) {
                channel.Write(BuildHttpResponse("HTTP/1.0", 431, {}, ""));
                channel.Close();
                return;
            }
            size_t n = channel.Read(buffer, sizeof buffer);
            if (n == 0)
                return; // the client left (or was idle too long) before sending a request
            data.append(buffer, n);
        }
        HttpRequest http;
        // The answer says HTTP/1.0 because the request's own version is not known yet.
        if (!ParseHttpHead(std::string_view(data).substr(0, headEnd), http)) {
            channel.Write(BuildHttpResponse("HTTP/1.0", 400, {}, ""));
            channel.Close();
            return;
        }
        long long length = ContentLength(http);
        // ContentLength gives -2 for an invalid length, answered with 400. It gives -1 when there
        // is no length, which a POST may not omit (411).
        if (length == -2 || (length == -1 && http.method == "POST")) {
            channel.Write(BuildHttpResponse(http.version, length == -2 ? 400 : 411, {}, ""));
            channel.Close();
            return;
        }
        if (length > static_cast<long long>(kMaxBody)) {
            channel.Write(BuildHttpResponse(http.version, 413, {}, ""));
            channel.Close();
            return;
        }
        // The part of `data` after the blank line may already hold the body, and even the next
        // request.
        http.body = data.substr(headEnd + 4);
        size_t wanted = length > 0 ? static_cast<size_t>(length) : 0;
        while (http.body.size() < wanted) {
            // Reads no further than the body needs, so the next request stays out of this one.
            size_t n = channel.Read(buffer, std::min(sizeof buffer, wanted - http.body.size()));
            if (n == 0)
                return; // cut off before the whole body arrived
            http.body.append(buffer, n);
        }
        // Whatever followed the body is kept as the start of the next turn.
        data = http.body.substr(wanted);
        http.body.resize(wanted);
        if (!HandleRequest(channel, http))
            return;
    }
}

// Returns true once `delay` passes with nothing from the client. It returns false at once when the
// client sends data or closes (both make the socket readable), when poll fails, or when Stop
// writes to the wake pipe.
bool MssSimulator::Impl::WaitWhileClientStays(Channel& channel, std::chrono::milliseconds delay)
{
    auto end = std::chrono::steady_clock::now() + delay;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd fds[2] = {{channel.Fd(), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // The remaining time is recomputed after each EINTR, so interruptions do not stretch the
        // wait.
        int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // Anything from the client while it waits for the answer means it gave up.
        if (ready != 0)
            return false;
    }
}

void MssSimulator::Impl::SendEndlessAnswer(Channel& channel, const HttpRequest& http,
                                           const std::string& line, std::uint64_t size)
{
    std::string head = http.version + " 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n";
    // With size 0 no Content-Length is sent, so the body ends only when the connection closes.
    if (size > 0)
        head += "Content-Length: " + std::to_string(size) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // A start that looks like an answer, then filler lines for as long as the client reads.
    const std::string start = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TIVRA>\n";
    std::string block;
    // A block of filler lines just over 64 KiB, built once per answer.
    while (block.size() < 64 * 1024)
        block += "<!-- an answer without end -->\n";
    std::uint64_t sent = 0;
    // The next piece of the body: the start once, then blocks, the last one cut to the size.
    const auto piece = [&]() -> std::string {
        // With size 100, the 47-byte start is sent whole, then 53 bytes are cut from a block, and
        // `sent` reaches exactly 100.
        const std::string& next = sent == 0 ? start : block;
        if (size == 0 || size - sent >= next.size())
            return next;
        return next.substr(0, static_cast<std::size_t>(size - sent));
    };
    bool ok = channel.Write(head);
    // Ends when a write fails, when Stop clears m_running, or when `size` bytes have been sent.
    while (ok && m_running && (size == 0 || sent < size)) {
        const std::string bytes = piece();
        ok = channel.Write(bytes);
        if (ok)
            sent += bytes.size();
    }
    // After a failed write there is no orderly close. The channel's destructor closes the
    // descriptor.
    if (!ok) {
        Log(line + " -> 200 endless, the client left after " + std::to_string(sent) + " bytes");
        return;
    }
    Log(line + " -> 200 with " + std::to_string(sent) + " bytes of filler");
    channel.Close();
}

bool MssSimulator::Impl::HandleRequest(Channel& channel, HttpRequest& http)
{
    ReceivedRequest record;
    record.command = MssService::CommandOf(http.body);
    record.tls = channel.Ssl() != nullptr;
    std::string authorization = http.Header("Authorization");
    std::string login;
    // The part before ':' of the decoded Basic credentials is recorded. `login` keeps the whole
    // decoded text for the password check below.
    if (authorization.rfind("Basic ", 0) == 0 && DecodeBase64(authorization.substr(6), login))
        record.loginUser = login.substr(0, login.find(':'));
    if (channel.Ssl() != nullptr) {
        X509* peer = SSL_get1_peer_certificate(channel.Ssl());
        if (peer != nullptr) {
            record.clientCertificateSubject = NameText(X509_get_subject_name(peer));
            X509_free(peer);
        }
    }
    record.http = http;

    std::optional<Fault> fault;
    {
        std::lock_guard lock(m_mutex);
        // Every request is recorded, including those later refused with 404, 405 or 401.
        m_requests.push_back(record);
        // The first fault, in the order added, whose command is empty or equal to this request's
        // wins. A copy is taken, so erasing the list entry does not affect it.
        for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
            if (!it->command.empty() && it->command != record.command)
                continue;
            fault = *it;
            // A `times` of zero or less never counts down, so the fault stays.
            if (it->times > 0 && --it->times == 0)
                m_faults.erase(it);
            break;
        }
    }
    std::string line =
        http.method + " " + http.target + " " + (record.command.empty() ? "-" : record.command);

    // closeEveryConnection overrides the client's keep-alive request.
    const bool keepAlive = WantsKeepAlive(http) && !m_options.closeEveryConnection;
    // The Date header is shifted by clockOffset, so clients can be shown a server clock that is
    // off.
    const HttpHeaders date{{"Date", HttpDate(std::chrono::system_clock::now() +
                                             m_options.clockOffset)}};
    // A complete answer; the connection stays open when the client asked for that.
    auto answer = [&](int status, HttpHeaders headers, const std::string& body) {
        // Each answer logs, puts Date first and writes. It closes when keep-alive is off or the
        // write failed; its result tells Serve whether to read another request.
        Log(line + " -> " + std::to_string(status));
        headers.insert(headers.begin(), date.begin(), date.end());
        const bool written =
            channel.Write(BuildHttpResponse(http.version, status, headers, body, keepAlive));
        if (!keepAlive || !written)
            channel.Close();
        return keepAlive && written;
    };
    const HttpHeaders xml{{"Content-Type", "text/xml; charset=utf-8"}};

    // plainPage answers every request with a web page. A fault picked above has still used up one
    // of its times.
    if (m_options.plainPage) {
        return answer(200, {{"Content-Type", "text/html; charset=utf-8"}},
                      "<!DOCTYPE html>\n<html><head><title>Welcome</title></head>"
                      "<body><p>It works.</p></body></html>\n");
    }

    if (fault) {
        switch (fault->kind) {
        // Delay waits, then falls through to the normal checks and answer.
        case Fault::Kind::Delay:
            if (!WaitWhileClientStays(channel, fault->delay)) {
                Log(line + " -> client left during the delay");
                return false;
            }
            break; // then the normal answer
        case Fault::Kind::CloseConnection:
            Log(line + " -> closed");
            channel.Close();
            return false;
        case Fault::Kind::ResetConnection:
            Log(line + " -> reset");
            channel.Reset();
            return false;
        // Status faults keep the connection open when keep-alive applies, like any complete
        // answer.
        case Fault::Kind::HttpStatus: {
            HttpHeaders headers = fault->headers;
            if (fault->httpStatus == 401)
                headers.emplace_back("WWW-Authenticate", "Basic realm=\"MSS Simulator\"");
            if (fault->httpStatus == 407)
                headers.emplace_back("Proxy-Authenticate", "Basic realm=\"MSS Simulator\"");
            headers.emplace_back("Content-Type", "text/plain");
            std::string body =
                fault->body.empty() ? std::string(ReasonPhrase(fault->httpStatus)) : fault->body;
            return answer(fault->httpStatus, headers, body);
        }
        case Fault::Kind::MalformedAnswer: {
            HttpHeaders headers = fault->headers;
            headers.insert(headers.end(), xml.begin(), xml.end());
            return answer(
                200, headers,
                fault->body.empty()
                    ? "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TIVRA><Answer product_na"
                    : fault->body);
        }
        case Fault::Kind::ErrorAnswer:
            return answer(
                200, xml,
                MssService::ErrorAnswer(record.command, fault->errorCode, fault->errorMessage));
        // Returning false ends the connection, and the channel's destructor closes the descriptor.
        case Fault::Kind::Hang:
            // Until the client gives up or the server stops.
            WaitWhileClientStays(channel, std::chrono::hours(24));
            Log(line + " -> hung until the client left");
            return false;
        case Fault::Kind::EndlessAnswer:
            SendEndlessAnswer(channel, http, line, fault->size);
            return false;
        case Fault::Kind::TruncatedAnswer:
        // These three need the real answer, so they act after the service has handled the request.
        case Fault::Kind::TrickleAnswer:
        case Fault::Kind::PausedAnswer:
            break; // below, after the normal answer is made
        }
    }

    // The method, path and login checks come after the faults, so a fault applies even to a
    // request these checks would refuse.
    if (http.method != "POST") {
        return answer(405, {{"Allow", "POST"}}, "");
    }
    if (PathOf(http.target) != m_options.path) {
        return answer(404, {{"Content-Type", "text/plain"}}, "Not Found");
    }
    // The decoded credentials must equal loginUser:loginPassword exactly. An empty loginUser turns
    // the check off.
    if (!m_options.loginUser.empty() &&
        login != m_options.loginUser + ":" + m_options.loginPassword) {
        return answer(401, {{"WWW-Authenticate", "Basic realm=\"MSS Simulator\""}}, "Unauthorized");
    }
    ServiceAnswer result;
    {
        std::lock_guard lock(m_mutex);
        // The service runs under m_mutex, as do Seed, SetRequestStates and the look-ups called
        // from the caller's thread.
        result = m_service.Handle(http.body, std::chrono::steady_clock::now());
    }
    if (fault && fault->kind == Fault::Kind::TruncatedAnswer) {
        std::string full = BuildHttpResponse(http.version, 200, xml, result.body);
        // Keeps the head and the body minus its last half rounded down. A 101-byte body keeps 51
        // bytes, while Content-Length still says 101.
        size_t cut = full.size() - result.body.size() / 2;
        Log(line + " -> 200 truncated");
        channel.Write(full.substr(0, cut));
        channel.Close();
        return false;
    }
    if (fault && fault->kind == Fault::Kind::TrickleAnswer) {
        const std::string full = BuildHttpResponse(http.version, 200, xml, result.body);
        // Each byte is its own write followed by a wait. A 300-byte answer at 100 ms per byte
        // takes about 30 seconds, unless the client sends or closes first.
        for (char byte : full) {
            if (!channel.Write(std::string(1, byte)) ||
                !WaitWhileClientStays(channel, fault->delay)) {
                Log(line + " -> 200 trickled until the client left");
                return false;
            }
        }
        Log(line + " -> 200 trickled");
        channel.Close();
        return false;
    }
    if (fault && fault->kind == Fault::Kind::PausedAnswer) {
        const std::string full = BuildHttpResponse(http.version, 200, xml, result.body);
        // firstBytes is capped at the answer's length. Past that, the second write sends nothing.
        const std::size_t first = std::min(fault->bytes, full.size());
        if (!WaitWhileClientStays(channel, fault->delay) || !channel.Write(full.substr(0, first)) ||
            !WaitWhileClientStays(channel, fault->delay)) {
            Log(line + " -> 200 paused until the client left");
            return false;
        }
        Log(line + " -> 200 paused");
        channel.Write(full.substr(first));
        channel.Close();
        return false;
    }
    return answer(200, xml, result.body);
}

MssSimulator::MssSimulator(MssSimulatorOptions options)
    : m_impl(std::make_unique<Impl>(std::move(options)))
{
}

MssSimulator::~MssSimulator() = default;

uint16_t MssSimulator::Start(uint16_t port)
{
    return m_impl->Start(port);
}

void MssSimulator::Stop()
{
    m_impl->Stop();
}

// Read without the lock, since m_running is atomic.
bool MssSimulator::IsRunning() const
{
    return m_impl->m_running;
}

uint16_t MssSimulator::Port() const
{
    return m_impl->m_port;
}

std::string MssSimulator::Url(const std::string& host) const
{
    std::string name = host.empty() ? m_impl->m_options.bindAddress : host;
    if (name == "0.0.0.0")
        name = "127.0.0.1";
    return std::string(m_impl->m_options.tls ? "https://" : "http://") + name + ":" +
           std::to_string(m_impl->m_port) + m_impl->m_options.path;
}

// Empty until a TLS start. After that it is either the given certificate file or the written CA
// PEM.
std::string MssSimulator::CaCertificateFile() const
{
    return m_impl->m_caFile;
}

std::string MssSimulator::LastError() const
{
    return m_impl->m_lastError;
}

// Works only with the simulator's own CA, which exists only after a TLS Start without certificate
// files. Otherwise it returns false and writes the reason to *error when error is not null.
bool MssSimulator::IssueClientCertificate(const std::string& certificateFile,
                                          const std::string& keyFile, const std::string& commonName,
                                          std::string* error) const
{
    std::string text;
    if (!m_impl->m_ca.certificate) {
        text = "the simulator has no CA of its own (start it without certificate files)";
    } else {
        CertificateSpec spec;
        spec.commonName = commonName;
        spec.clientAuth = true;
        KeyedCertificate client = IssueCertificate(spec, &m_impl->m_ca, text);
        if (client.certificate) {
            if (WritePrivateFile(certificateFile, CertificatePem(client.certificate.get())) &&
                WritePrivateFile(keyFile, PrivateKeyPem(client.key.get())))
                return true;
            text = "cannot write " + certificateFile + " or " + keyFile;
        }
    }
    if (error != nullptr)
        *error = text;
    return false;
}

// Faults are tried in the order added. A fault added while requests run applies from the next
// request that takes the lock.
void MssSimulator::AddFault(Fault fault)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_faults.push_back(std::move(fault));
}

void MssSimulator::ClearFaults()
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_faults.clear();
}

// Returns a copy, so the caller can read it while requests go on.
std::vector<ReceivedRequest> MssSimulator::Requests() const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_requests;
}

void MssSimulator::ClearRequests()
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_requests.clear();
}

int MssSimulator::ConnectionCount() const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_connectionCount;
}

int MssSimulator::HandshakeFailures() const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_handshakeFailures;
}

int MssSimulator::ResumedHandshakes() const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_resumedHandshakes;
}

// Waits until at least `count` handshakes have failed or `timeout` passes. It returns the count at
// that moment, which is below `count` on timeout.
int MssSimulator::WaitForHandshakeFailures(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_impl->m_mutex);
    m_impl->m_handshakeFailed.wait_for(lock, timeout,
                                       [&] { return m_impl->m_handshakeFailures >= count; });
    return m_impl->m_handshakeFailures;
}

// Takes m_mutex, like HandleRequest does around Handle, so the service is never used by two
// threads at once.
void MssSimulator::SeedServiceRequest(const ServiceRequestSeed& seed)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_service.Seed(seed);
}

bool MssSimulator::SetRequestStates(const std::string& reqId, std::vector<std::string> states)
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_service.SetRequestStates(reqId, std::move(states));
}

std::optional<RequestInfo> MssSimulator::FindRequest(const std::string& reqId) const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_service.Find(reqId);
}

std::vector<RequestInfo> MssSimulator::KnownRequests() const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_service.Requests();
}

} // namespace msssim
