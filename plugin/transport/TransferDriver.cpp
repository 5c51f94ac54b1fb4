#include "plugin/transport/TransferDriver.h"

#include "plugin/transport/CurlHandles.h"
#include "plugin/transport/TExchangeEngine.h"

namespace quendel {

namespace {

/// Longest wait on the sockets before `keepGoing` is asked again.
constexpr int CHECK_INTERVAL_MS = 100;

class TBlockingTransferDriver : public ITransferDriver
{
public:
    CURLcode Perform(CURL* easy, const TKeepGoing& keepGoing) override
    {
        TCurlMulti multi(curl_multi_init());
        if (!multi)
            return CURLE_OUT_OF_MEMORY;
        TCurlMultiEntry entry(multi.get(), easy);
        if (!entry.Added())
            return CURLE_FAILED_INIT;
        // On the engine's thread the operator's stop ends the wait on the sockets at once.
        CURLM* handle = multi.get();
        const TEngineStopHook wake([handle] { curl_multi_wakeup(handle); });
        bool stirred = false;
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
                return CURLE_FAILED_INIT;
            CURLcode result = CURLE_OK;
            if (entry.Finished(result))
                return result;
            if (!keepGoing(stirred))
                return CURLE_ABORTED_BY_CALLBACK;
            int ready = 0;
            curl_multi_poll(multi.get(), nullptr, 0, CHECK_INTERVAL_MS, &ready);
            stirred = ready > 0;
        }
    }
};

} // namespace

ITransferDriver& TransferDriver()
{
    static TBlockingTransferDriver driver;
    return driver;
}

} // namespace quendel
