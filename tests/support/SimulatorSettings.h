// Transport settings that reach a test's MSS simulator directly over TLS, trusting its CA through
// the CA file.
#pragma once

#include "plugin/transport/TInetSettings.h"
#include "tools/mss-simulator/MssSimulator.h"

namespace testsupport {

inline quendel::TInetSettings DirectSettings(const msssim::MssSimulator& server, int timeout)
{
    quendel::TInetSettings settings;
    settings.url = server.Url();
    settings.caFile = server.CaCertificateFile();
    settings.accessType = quendel::INET_ACCESS_DIRECT;
    settings.timeout = timeout;
    return settings;
}

} // namespace testsupport
