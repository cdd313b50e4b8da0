#pragma once
// The interpreter's output turned into an HTTP response: header lines up to the
// first empty line, then the body.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TCgiResponse {
    int Status = 200;
    std::string ContentType;
    // The further header lines, in their order ("Set-Cookie" may repeat). Names
    // are tokens and values hold no CR, LF or NUL.
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
};

// Splits output at the first empty line (lines end in LF, with or without CR).
// "Status" gives the status (its first three characters, when they make a
// number from 100 to 599), "Content-Type" the content type, and "Location"
// makes the status 302 unless "Status" said otherwise. The lines that frame the
// message ("Content-Length", "Transfer-Encoding", "Connection", "Keep-Alive")
// are the server's business and dropped; so is a line that is not "name: value".
// False, with response untouched, when the output has no empty line.
bool ParseCgiOutput(std::string_view output, TCgiResponse &response);
// The same, taking over output's buffer for the body.
bool TakeCgiOutput(std::string &&output, TCgiResponse &response);
