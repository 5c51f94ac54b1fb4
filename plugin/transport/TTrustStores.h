// The trust stores of the HTTPS exchanges: one per CA file per process, shared by every
// connection, so that a CA file of many certificates is parsed once and not for every handshake.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <openssl/x509_vfy.h>

#include "platform/OpenSslHandles.h"

namespace quendel {

/// Largest CA file that is read; a bundle of every public CA is a few hundred kilobytes.
constexpr std::size_t MAX_CA_FILE_BYTES = 4u * 1024u * 1024u;

/// A counted reference to a store (X509_STORE_free drops one reference).
using X509StorePtr = TCHandle<X509_STORE, X509_STORE_free>;

class TTrustStores
{
public:
    /// The one cache of the process.
    static TTrustStores& Process();

    /// A new reference to the store that trusts the certificates of `caFile` and those of the
    /// system's hashed folder `systemFolder` (empty: OpenSSL's default places), with the
    /// verification flags of `param`. Built on the first call for that file and built again when
    /// the file's size, modification time or inode changed since. The file is read as the
    /// configuration files are: only a regular file of at most MAX_CA_FILE_BYTES, never blocking
    /// on a FIFO or device. Null when the file cannot be read or holds no certificate; `error`
    /// then says why. Safe to call from any thread.
    X509StorePtr Get(const std::string& caFile, const std::string& systemFolder,
                     const X509_VERIFY_PARAM* param, std::string& error);

    /// Stores built since the process started (for tests and benchmarks).
    int BuildCount() const;

private:
    struct TKey
    {
        long long size = -1;
        long long mtimeNs = 0;
        unsigned long long inode = 0;
        unsigned long long device = 0;
        std::string systemFolder;
        bool operator==(const TKey& other) const = default;
    };
    struct TEntry
    {
        TKey key;
        X509StorePtr store;
    };

    mutable std::mutex m_mutex;
    std::map<std::string, TEntry> m_stores; ///< by CA file path
    int m_builds = 0;
};

} // namespace quendel
