// The exchanges of one run that may share a connection: the next exchange reuses the connection
// the last one left open, or resumes its TLS session, when the server kept them. One exchange at
// a time; the object may pass between threads between exchanges.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "plugin/transport/CurlHandles.h"

namespace quendel {

class TInetTransfer;
class TOperatorCertificate;
struct TInetSettings;

/// Who the TLS callbacks of a connection report to: the transfer that is using the connection
/// now, null between exchanges. A kept connection outlives the transfer that opened it.
struct TTlsOwner
{
    TInetTransfer* transfer = nullptr;
};

class TExchangeSession
{
public:
    TExchangeSession();
    /// Closes the kept connection.
    ~TExchangeSession();
    TExchangeSession(const TExchangeSession&) = delete;
    TExchangeSession& operator=(const TExchangeSession&) = delete;

    /// Forgets the kept connection and TLS sessions; the next exchange connects anew.
    void Reset();

    /// For the transfer: the share to attach to an exchange with `settings` and `certificate`.
    /// A change of either since the last exchange starts afresh first. Null when the share
    /// cannot be made (the exchange then runs on its own connection).
    CURLSH* Attach(const TInetSettings& settings, const TOperatorCertificate* certificate);
    /// The slot the TLS callbacks of the session's connections read.
    TTlsOwner& TlsOwner() { return m_tlsOwner; }

private:
    static void Lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* user);
    static void Unlock(CURL* handle, curl_lock_data data, void* user);

    std::recursive_mutex m_shareMutex; // libcurl's own locking of the share
    std::array<unsigned char, 32> m_settingsHash{};
    bool m_hasSettings = false;
    TTlsOwner m_tlsOwner;
    /// Last: its connections (and their TLS contexts that point at m_tlsOwner) go first.
    TCurlShare m_share;
};

} // namespace quendel
