// The small part of HTTP that the simulator speaks: one request per connection (HTTP/1.0 or
// 1.1, body by Content-Length), one answer, then the connection closes.
#pragma once

#include "platform/AsciiText.h"

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace msssim {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest
{
    std::string method;
    std::string target;
    std::string version; ///< "HTTP/1.0" or "HTTP/1.1"
    HttpHeaders headers;
    std::string body;

    /// Value of the first header with that name (case-insensitive); empty when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
};

/// Parses the request line and header lines (the head without the blank line that ends it).
/// False for anything that is not a well-formed HTTP/1.x request head.
bool ParseHttpHead(std::string_view head, HttpRequest& request);

/// Reads a Content-Length value: -1 when absent, -2 when malformed.
long long ContentLength(const HttpRequest& request);

/// The standard reason phrase of a status ("Unknown" for others).
const char* ReasonPhrase(int status);

/// A complete answer with Content-Length and "Connection: close", or "Connection: keep-alive"
/// when `keepAlive`.
std::string BuildHttpResponse(const std::string& version, int status, const HttpHeaders& headers,
                              const std::string& body, bool keepAlive = false);

/// True when the client asked to keep the connection open after the answer: HTTP/1.1 without
/// "Connection: close", or HTTP/1.0 with "Connection: keep-alive".
bool WantsKeepAlive(const HttpRequest& request);

/// The time in the form of an HTTP Date header (IMF-fixdate, GMT).
std::string HttpDate(std::chrono::system_clock::time_point time);

/// Decodes standard base64; false on invalid input.
bool DecodeBase64(std::string_view text, std::string& out);

} // namespace msssim
