#pragma once
// The head of an HTTP/1.x request (request line and header lines), parsed
// from the bytes a client has sent so far, within fixed limits.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct THttpHeadLimits {
    std::size_t MaxLine = 8192;       // request line or one header line
    std::size_t MaxHeadBytes = 32768; // the whole head, empty line included
    std::size_t MaxHeaders = 100;
};

struct THttpRequestHead {
    std::string Method;
    std::string Target;
    std::string Version; // "HTTP/1.0" or "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> Headers; // in their order, values trimmed

    // The value of the first header of that name (compared without regard to
    // case); empty when there is none.
    std::string Header(std::string_view name) const;
    std::size_t HeaderCount(std::string_view name) const;
    bool HasHeader(std::string_view name) const { return HeaderCount(name) > 0; }
};

enum class EHeadParse {
    hpIncomplete, // no empty line yet, and within the limits
    hpComplete,   // head holds the request; length is the head's size in the data
    hpError,      // status holds the answer: 400, 414, 431 or 505
};

// data: everything received so far on the connection.
EHeadParse ParseRequestHead(std::string_view data, const THttpHeadLimits &limits, THttpRequestHead &head,
                            std::size_t &length, int &status);

// True for ASCII letters compared without regard to case.
bool SameHeaderName(std::string_view a, std::string_view b);
