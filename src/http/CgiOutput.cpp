/*
 * Parses a CGI interpreter's output into status, content type, extra headers and body.
 * ParseCgiHeaders first finds the empty line, then reads each header line into a local response.
 * That response replaces the caller's only when the empty line exists. The two public entry points
 * differ only in whether the body is copied out of a view or moved out of the owned string.
 */
#include "http/CgiOutput.h"

#include "http/TrimBlanks.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

bool IsHeaderNameChar(char c)
{
    if (std::isalnum(static_cast<unsigned char>(c)))
        return true;
    // strchr also finds the terminating NUL, so '\0' must be excluded explicitly.
    return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool SameCgiHeaderName(std::string_view a, const char *b)
{
    // Comparing lengths first keeps a name like "Status-X" from matching "Status" by prefix.
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// Dropping CR, LF and NUL means a value can never start a new header line in the response.
std::string CleanValue(std::string_view value)
{
    std::string clean;
    clean.reserve(value.size());
    for (char c : value)
        if (c != '\0' && c != '\r' && c != '\n')
            clean.push_back(c);
    return clean;
}

// Fills everything but the body; returns where the body starts, npos without an empty line.
std::size_t ParseCgiHeaders(std::string_view output, TCgiResponse &response)
{
    // Find the empty line first, so that output without one changes nothing.
    std::size_t bodyStart = std::string_view::npos;
    std::size_t headerEnd = 0;
    // For "Status: 404\r\n\r\nbody" the second line has length 1 and is only a CR, so headerEnd
    // points at it and bodyStart at "body".
    for (std::size_t pos = 0;;) {
        const std::size_t newline = output.find('\n', pos);
        if (newline == std::string_view::npos)
            return std::string_view::npos;
        const std::size_t length = newline - pos;
        if (length == 0 || (length == 1 && output[pos] == '\r')) {
            headerEnd = pos;
            bodyStart = newline + 1;
            break;
        }
        pos = newline + 1;
    }

    TCgiResponse parsed;
    bool statusGiven = false;
    bool locationGiven = false;
    std::string_view headers = output.substr(0, headerEnd);
    while (!headers.empty()) {
        const std::size_t newline = headers.find('\n');
        std::string_view line = headers.substr(0, newline);
        // The last header line may have no LF of its own, because headerEnd cuts at the start of
        // the empty line.
        headers = newline == std::string_view::npos ? std::string_view() : headers.substr(newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            continue;
        const std::string_view name = line.substr(0, colon);
        bool token = true;
        for (char c : name)
            token = token && IsHeaderNameChar(c);
        if (!token)
            continue;
        const std::string value = CleanValue(TrimBlanks(line.substr(colon + 1)));

        if (SameCgiHeaderName(name, "Status")) {
            // Only the first three characters count: "404 Not Found" gives 404, while "42" or
            // "999" leave the status unchanged.
            if (value.size() >= 3 && std::isdigit(static_cast<unsigned char>(value[0])) &&
                std::isdigit(static_cast<unsigned char>(value[1])) && std::isdigit(static_cast<unsigned char>(value[2]))) {
                const int status = (value[0] - '0') * 100 + (value[1] - '0') * 10 + (value[2] - '0');
                if (status >= 100 && status <= 599) {
                    parsed.Status = status;
                    statusGiven = true;
                }
            }
        } else if (SameCgiHeaderName(name, "Content-Type")) {
            parsed.ContentType = value;
        } else if (SameCgiHeaderName(name, "Content-Length") || SameCgiHeaderName(name, "Transfer-Encoding") ||
                   SameCgiHeaderName(name, "Connection") || SameCgiHeaderName(name, "Keep-Alive")) {
            continue;
        } else {
            if (SameCgiHeaderName(name, "Location") && !value.empty())
                locationGiven = true;
            parsed.Headers.emplace_back(std::string(name), value);
        }
    }
    // A later Status line still wins, since this is applied only after every line has been read.
    if (locationGiven && !statusGiven)
        parsed.Status = 302;
    // The whole response, Body included, is replaced; the callers then set Body.
    response = std::move(parsed);
    return bodyStart;
}

} // namespace

bool ParseCgiOutput(std::string_view output, TCgiResponse &response)
{
    const std::size_t bodyStart = ParseCgiHeaders(output, response);
    if (bodyStart == std::string_view::npos)
        return false;
    response.Body.assign(output.substr(bodyStart));
    return true;
}

// Erasing the head in place and moving the string avoids copying a large body.
bool TakeCgiOutput(std::string &&output, TCgiResponse &response)
{
    const std::size_t bodyStart = ParseCgiHeaders(output, response);
    if (bodyStart == std::string_view::npos)
        return false;
    output.erase(0, bodyStart);
    response.Body = std::move(output);
    return true;
}
