// How a libcurl transfer is run while the caller waits for it.
//
// The plug-in installs its Qt driver (plugin/ui/QtTransferDriver.h) as the default when it starts:
// there the transfer is driven from the event loop of the host's GUI thread, which keeps painting
// and lets the operator stop the exchange. Without it (a program or test without the Qt layer) the
// transfer runs in a plain wait on libcurl's sockets on the calling thread.
#pragma once

#include <functional>

#include <curl/curl.h>

namespace quendel {

class ITransferDriver
{
public:
    virtual ~ITransferDriver() = default;

    /// Asked while a transfer runs; `stirred` tells that its connection was readable or writable
    /// since the last call. False stops the transfer.
    using TKeepGoing = std::function<bool(bool stirred)>;

    /// Runs the transfer of `easy` to its end, as curl_easy_perform does, and returns its result.
    /// `keepGoing` is asked after every step of the transfer and at least every 100 ms; when it
    /// returns false the transfer is stopped at once and the result is
    /// CURLE_ABORTED_BY_CALLBACK.
    virtual CURLcode Perform(CURL* easy, const TKeepGoing& keepGoing) = 0;

    /// Makes a Perform in progress on this thread ask `keepGoing` at once. Called from the
    /// thread's own event handlers while Perform runs; the default waits for the next check.
    virtual void Wake() {}
};

/// The driver in use: the one installed with SetDefaultTransferDriver, else the plain wait.
ITransferDriver& TransferDriver();
/// Sets the default driver (not owned; null for the plain wait).
void SetDefaultTransferDriver(ITransferDriver* driver);
/// The plain wait on libcurl's sockets on the calling thread.
ITransferDriver& BlockingTransferDriver();

} // namespace quendel
