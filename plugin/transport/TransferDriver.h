// How a libcurl transfer is run while its caller waits for it: a plain wait on libcurl's sockets
// on the calling thread, which in the plug-in is the exchange engine's (TExchangeEngine.h). There
// the operator's stop of the work ends the wait on the sockets at once.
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
};

/// The driver: the plain wait on libcurl's sockets on the calling thread.
ITransferDriver& TransferDriver();

} // namespace quendel
