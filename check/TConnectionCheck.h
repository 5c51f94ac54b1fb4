// TConnectionCheck: the administrator's connection check. It takes the plug-in's connection
// settings as the plug-in reads them and follows the road of one exchange step by step, with the
// plug-in's own transport and message code: configuration, name resolution, proxy, TCP, TLS,
// client certificate, HTTP, the MSS server's own answer, and the server's clock.
//
// The check writes nothing to the server: its one command is a GetReq for a request number that
// cannot exist, which an MSS server answers with an error of its own.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "check/CheckReport.h"
#include "platform/Profile.h"
#include "plugin/transport/TInetSettings.h"

namespace quendel::check {

/// A configuration file as it was found.
struct TCheckFile
{
    std::string path; ///< empty: there is no such file (no shared file for this host path)
    ProfileFileState state = ProfileFileState::Missing;
    uint64_t size = 0;
};

/// What the check runs on.
struct TCheckInput
{
    std::string configPath; ///< the host's configuration file
    int language = 0;       ///< CHECK_LANG_CZECH or CHECK_LANG_ENGLISH
    TCheckFile hostFile;
    TCheckFile sharedFile;
    TInetSettings inet; ///< the connection settings as the plug-in reads them
    /// The operator certificate and its key (PEM files); empty when none is configured.
    std::string certificateFile;
    std::string keyFile;
};

/// The request number of the check's GetReq: no server hands out such a number.
constexpr const char* CHECK_REQUEST_ID = "0-quendel-check-no-such-request";

class TConnectionCheck
{
public:
    using TClock = std::function<std::time_t()>;

    explicit TConnectionCheck(TCheckInput input);

    /// The clock the server's Date and the certificates' validity are compared with (default:
    /// the system clock).
    void SetClock(TClock clock) { m_clock = std::move(clock); }

    /// Runs every step in order and returns the report. Blocks for up to a few times TIMEOUT;
    /// call it off the GUI thread. Shows nothing and asks nothing.
    TCheckReport Run();

private:
    TCheckInput m_input;
    TClock m_clock;
};

} // namespace quendel::check
