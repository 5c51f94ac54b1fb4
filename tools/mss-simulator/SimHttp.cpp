/*
 * Parses and builds the small HTTP/1.x messages the simulator exchanges, and supplies helpers for
 * them. ParseHttpHead splits the request line and header lines into an HttpRequest. ContentLength,
 * the header lookups and WantsKeepAlive then read that request, while BuildHttpResponse,
 * ReasonPhrase and HttpDate assemble the answer text. DecodeBase64 is a standalone strict decoder.
 */
#include "tools/mss-simulator/SimHttp.h"

#include "platform/AsciiText.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace msssim {

namespace {

// Checks the token character set of HTTP (letters, digits and the listed punctuation), which
// method names and header names must use; an empty text is never a token.
bool IsToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 &&
            std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace

// Linear search in arrival order, so with repeated headers the first one wins.
std::string HttpRequest::Header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (EqualsNoCaseAscii(key, name))
            return value;
    }
    return {};
}

bool HttpRequest::HasHeader(std::string_view name) const
{
    for (const auto& header : headers) {
        if (EqualsNoCaseAscii(header.first, name))
            return true;
    }
    return false;
}

// The request line must hold exactly two spaces, as in "POST /mss HTTP/1.1"; anything after the
// second space becomes the version, so a third space makes the version check fail. The version
// match is case-sensitive.
bool ParseHttpHead(std::string_view head, HttpRequest& request)
{
    size_t lineEnd = head.find("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    size_t sp1 = line.find(' ');
    size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos)
        return false;
    request.method = std::string(line.substr(0, sp1));
    request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    request.version = std::string(line.substr(sp2 + 1));
    if (!IsToken(request.method) || request.target.empty() ||
        (request.version != "HTTP/1.0" && request.version != "HTTP/1.1"))
        return false;
    request.headers.clear();
    // Each pass takes the text between the current CRLF and the next one, or the rest of the head
    // for the last line; blank lines are skipped rather than ending the loop.
    while (lineEnd != std::string_view::npos) {
        size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        line = head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                    : lineEnd - start);
        if (line.empty())
            continue;
        size_t colon = line.find(':');
        // A header line without a colon, or with a space or other non-token character before it,
        // rejects the whole head. The value is trimmed of spaces, tabs and stray CRs.
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)))
            return false;
        request.headers.emplace_back(std::string(line.substr(0, colon)),
                                     std::string(TrimAscii(line.substr(colon + 1), " \t\r")));
    }
    return true;
}

// Only plain decimal digits are accepted: no sign, no spaces. A value such as "+5" or "5 " yields
// -2.
long long ContentLength(const HttpRequest& request)
{
    if (!request.HasHeader("Content-Length"))
        return -1;
    std::string value = request.Header("Content-Length");
    // At most 12 digits keeps the value below 10^12, far from the range limit of long long, so the
    // loop cannot overflow.
    if (value.empty() || value.size() > 12)
        return -2;
    long long length = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return -2;
        length = length * 10 + (c - '0');
    }
    return length;
}

const char* ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 407:
        return "Proxy Authentication Required";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

// Any version other than exactly "HTTP/1.1" is answered as HTTP/1.0. Content-Length is always
// computed from the body and added after the caller's headers.
std::string BuildHttpResponse(const std::string& version, int status, const HttpHeaders& headers,
                              const std::string& body, bool keepAlive)
{
    std::string text = (version == "HTTP/1.1" ? "HTTP/1.1 " : "HTTP/1.0 ") +
                       std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        text += name + ": " + value + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    text += body;
    return text;
}

std::string HttpDate(std::chrono::system_clock::time_point time)
{
    // gmtime_r gives UTC fields. For example, tm_year 124 with tm_mon 0 prints year 2024 and
    // "Jan".
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    // Names by hand: strftime's would follow the process's locale.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[parts.tm_wday % 7],
                  parts.tm_mday, months[parts.tm_mon % 12], parts.tm_year + 1900, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return text;
}

// The Connection value is lowercased and searched as a substring, so "Keep-Alive, Upgrade" counts
// as keep-alive for HTTP/1.0.
bool WantsKeepAlive(const HttpRequest& request)
{
    std::string connection = request.Header("Connection");
    for (char& c : connection)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (request.version == "HTTP/1.1")
        return connection.find("close") == std::string::npos;
    return connection.find("keep-alive") != std::string::npos;
}

// Input must be a whole number of four-character groups with no whitespace; `out` is cleared first
// and may hold partial bytes when false is returned.
bool DecodeBase64(std::string_view text, std::string& out)
{
    out.clear();
    if (text.size() % 4 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int j = 0; j < 4; ++j) {
            char c = text[i + static_cast<size_t>(j)];
            // '=' is accepted only in the last group, at its third or fourth place. Once padding
            // starts, any further non-'=' character fails because pad is already above zero.
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                v[j] = 0;
                ++pad;
            } else if (pad > 0 || (v[j] = Base64DigitValue(c)) < 0) {
                return false;
            }
        }
        unsigned triple = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) |
                          unsigned(v[3]);
        // Each group yields 3 bytes, minus one per '='. For example, an 8-character input ending
        // in "==" decodes to 3 + 1 = 4 bytes.
        out += static_cast<char>((triple >> 16) & 0xff);
        if (pad < 2)
            out += static_cast<char>((triple >> 8) & 0xff);
        if (pad < 1)
            out += static_cast<char>(triple & 0xff);
    }
    return true;
}

} // namespace msssim
