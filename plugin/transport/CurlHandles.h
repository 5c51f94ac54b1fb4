// Owners of libcurl's C handles, so that nothing is freed by hand after a call that can fail.
#pragma once

#include <memory>

#include <curl/curl.h>

namespace quendel {

struct TCurlEasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
/// An easy handle: one HTTP exchange with its options.
using TCurlEasy = std::unique_ptr<CURL, TCurlEasyDeleter>;

/// A list of header lines (curl_slist); empty until the first Append.
class TCurlHeaderList
{
public:
    TCurlHeaderList() = default;
    ~TCurlHeaderList() { Reset(); }
    TCurlHeaderList(const TCurlHeaderList&) = delete;
    TCurlHeaderList& operator=(const TCurlHeaderList&) = delete;

    /// Appends one line; false (the list unchanged) when memory runs out.
    bool Append(const char* line)
    {
        curl_slist* grown = curl_slist_append(m_list, line);
        if (grown == nullptr)
            return false;
        m_list = grown;
        return true;
    }
    curl_slist* Get() const { return m_list; }
    void Reset()
    {
        curl_slist_free_all(m_list);
        m_list = nullptr;
    }

private:
    curl_slist* m_list = nullptr;
};

/// libcurl's process-wide initialisation, done once; false when it failed.
bool CurlGlobalReady();

} // namespace quendel
