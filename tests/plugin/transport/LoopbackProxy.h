// A small HTTP CONNECT proxy on loopback for the transfer tests: it tunnels to the target named in
// CONNECT, optionally demands a Basic login (407 otherwise), and records what it was asked.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tools/mss-simulator/SimHttp.h"

class TLoopbackProxy
{
public:
    /// A login the proxy demands (none when the user is empty).
    TLoopbackProxy(std::string user = {}, std::string password = {})
        : m_user(std::move(user)), m_password(std::move(password))
    {
    }

    ~TLoopbackProxy() { Stop(); }

    uint16_t Start()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listen, 16) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0)
            return 0;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Accept(); });
        return m_port;
    }

    void Stop()
    {
        if (!m_thread.joinable())
            return;
        char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &byte, 1);
        m_thread.join();
        for (std::thread& worker : m_workers)
            worker.join();
        ::close(m_listen);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }

    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

    struct Request
    {
        std::string target;    ///< host:port of CONNECT
        std::string loginUser; ///< user of Proxy-Authorization, if any
        bool tunnelled = false;
    };

    std::vector<Request> Requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void Accept()
    {
        for (;;) {
            pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents != 0)
                return;
            if ((fds[0].revents & POLLIN) == 0)
                continue;
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                m_workers.emplace_back([this, fd] { Serve(fd); });
        }
    }

    static bool SendAll(int fd, const std::string& data)
    {
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    void Serve(int client)
    {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(fds, 2, 10000) <= 0 || fds[1].revents != 0) {
                ::close(client);
                return;
            }
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ::close(client);
                return;
            }
            head.append(buffer, static_cast<size_t>(n));
        }
        msssim::HttpRequest request;
        Request record;
        const size_t end = head.find("\r\n\r\n");
        if (!msssim::ParseHttpHead(std::string_view(head).substr(0, end), request) ||
            request.method != "CONNECT") {
            SendAll(client, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
            ::close(client);
            return;
        }
        record.target = request.target;
        std::string login;
        const std::string authorization = request.Header("Proxy-Authorization");
        if (authorization.rfind("Basic ", 0) == 0 &&
            msssim::DecodeBase64(authorization.substr(6), login))
            record.loginUser = login.substr(0, login.find(':'));
        if (!m_user.empty() && login != m_user + ":" + m_password) {
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(record);
            }
            SendAll(client, "HTTP/1.1 407 Proxy Authentication Required\r\n"
                            "Proxy-Authenticate: Basic realm=\"test proxy\"\r\n"
                            "Content-Length: 0\r\nConnection: close\r\n\r\n");
            ::close(client);
            return;
        }
        const size_t colon = request.target.rfind(':');
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(std::stoi(request.target.substr(colon + 1))));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // loopback only
        int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (server < 0 ||
            ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            SendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
            ::close(client);
            if (server >= 0)
                ::close(server);
            return;
        }
        record.tunnelled = true;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(record);
        }
        SendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n");
        if (end + 4 < head.size())
            SendAll(server, head.substr(end + 4));
        Relay(client, server);
        ::close(server);
        ::close(client);
    }

    void Relay(int a, int b)
    {
        char buffer[16384];
        for (;;) {
            pollfd fds[3] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(fds, 3, 30000) <= 0 || fds[2].revents != 0)
                return;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].revents == 0)
                    continue;
                ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0 || !SendAll(i == 0 ? b : a, std::string(buffer, static_cast<size_t>(n))))
                    return;
            }
        }
    }

    std::string m_user;
    std::string m_password;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_thread;
    std::list<std::thread> m_workers;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};
