// Connection settings of the HTTPS client, one set per server-backed generator.
#pragma once

#include <string>

namespace quendel {

class ITransferObserver;

/// Access types (the values of the Windows INTERNET_OPEN_TYPE constants).
constexpr int INET_ACCESS_PRECONFIG = 0; ///< the system's preconfigured Internet settings
constexpr int INET_ACCESS_DIRECT = 1;    ///< direct connection
constexpr int INET_ACCESS_PROXY = 3;     ///< through the named proxy

/// Fields in the order of the configuration; the defaults are those of a fresh generator.
struct TInetSettings
{
    int timeout = 180;                                    ///< HTTP/TIMEOUT, seconds
    std::string url;                                      ///< PLUGINS/RAPLUGIN_KAVISTO_MSS_URL
    std::string userAgent = "Mozilla/4.0 (compatible; )"; ///< not configurable
    std::string proxy;          ///< HTTP/PROXY (read only when OPT_USEIEPARAMS is 0)
    std::string proxyUser;      ///< HTTP/PROXYUSER (same condition)
    std::string proxyPassword;  ///< HTTP/PROXYPASSWORD (same condition); secret, never logged
    std::string serverUser;     ///< HTTP/SERVERUSER
    std::string serverPassword; ///< HTTP/SERVERPASSWORD; secret, never logged
    int strictSecurity = 1;     ///< 0 when OPTIONS/OPT_IGNORE_INETSECURITY_ERRS is non-zero
    int accessType = INET_ACCESS_PRECONFIG; ///< INET_ACCESS_* (see OPT_USEIEPARAMS)
    /// HTTP/CAFILE: PEM file of the certification authorities that the server certificate is
    /// checked against; empty uses the system's trust store.
    std::string caFile;
    /// Told what each send of an exchange saw (not owned; null for none). Only the connection
    /// check sets it; the plug-in's flows leave it null.
    ITransferObserver* observer = nullptr;
};

} // namespace quendel
