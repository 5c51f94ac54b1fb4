// Owners of libcurl's C handles, so that nothing is freed by hand after a call that can fail.
#pragma once

#include "platform/CHandle.h"

#include <curl/curl.h>

namespace quendel {

/// An easy handle: one HTTP exchange with its options.
using TCurlEasy = TCHandle<CURL, curl_easy_cleanup>;
/// A multi handle: runs transfers without blocking, driven by its owner.
using TCurlMulti = TCHandle<CURLM, curl_multi_cleanup>;
/// A share handle: connections and TLS sessions kept for the exchanges that use it.
using TCurlShare = TCHandle<CURLSH, curl_share_cleanup>;
/// A URL handle: a URL taken apart.
using TCurlUrl = TCHandle<CURLU, curl_url_cleanup>;
/// A text that libcurl allocated.
using TCurlText = TCHandle<char, curl_free>;

/// An easy handle added to a multi handle for the lifetime of this object; removing it stops
/// its transfer and closes its connection.
class TCurlMultiEntry
{
public:
    TCurlMultiEntry(CURLM* multi, CURL* easy)
        : m_multi(multi), m_easy(easy), m_added(curl_multi_add_handle(multi, easy) == CURLM_OK)
    {
    }
    ~TCurlMultiEntry()
    {
        if (m_added)
            curl_multi_remove_handle(m_multi, m_easy);
    }
    TCurlMultiEntry(const TCurlMultiEntry&) = delete;
    TCurlMultiEntry& operator=(const TCurlMultiEntry&) = delete;

    bool Added() const { return m_added; }

    /// True when the transfer has ended; `result` is then its outcome.
    bool Finished(CURLcode& result) const
    {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
                result = message->data.result;
                return true;
            }
        }
        return false;
    }

private:
    CURLM* m_multi;
    CURL* m_easy;
    bool m_added;
};

/// A list of header lines (curl_slist); empty until the first Append.
class TCurlHeaderList
{
public:
    /// Appends one line; false (the list unchanged) when memory runs out.
    bool Append(const char* line)
    {
        curl_slist* grown = curl_slist_append(m_list.get(), line);
        if (grown == nullptr)
            return false;
        (void)m_list.release(); // the head returned owns every line, the old ones too
        m_list.reset(grown);
        return true;
    }
    curl_slist* Get() const { return m_list.get(); }
    void Reset() { m_list.reset(); }

private:
    TCHandle<curl_slist, curl_slist_free_all> m_list;
};

/// libcurl's process-wide initialisation, done once; false when it failed.
bool CurlGlobalReady();

} // namespace quendel
