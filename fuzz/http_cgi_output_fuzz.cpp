// The interpreter's output through the CGI response parser.

#include "http/CgiOutput.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// True when the value holds no CR, LF or NUL; the string is built with length 3 so that the NUL
// belongs to the set, since a plain literal would end before it.
bool Clean(const std::string &value)
{
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view output(reinterpret_cast<const char *>(data), size);
    TCgiResponse response;
    if (!ParseCgiOutput(output, response)) {
        // A refusal is allowed only when the output has no blank line, neither "\n\n" nor
        // "\n\r\n", and does not begin with one.
        Check(output.find("\n\n") == std::string_view::npos && output.find("\n\r\n") == std::string_view::npos &&
              output.find('\n') != 0 && output.rfind("\r\n", 0) != 0);
        return 0;
    }
    Check(response.Status >= 100 && response.Status <= 599);
    Check(Clean(response.ContentType));
    Check(response.Body.size() <= output.size());
    // The body must be the tail of the output, the bytes after the header block.
    Check(output.substr(output.size() - response.Body.size()) == response.Body);
    for (const auto &[name, value] : response.Headers) {
        Check(!name.empty() && Clean(value));
        for (char c : name)
            Check(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c));
        // Content-Length and Status must never come through as ordinary headers.
        Check(strcasecmp(name.c_str(), "Content-Length") != 0 && strcasecmp(name.c_str(), "Status") != 0);
    }
    std::string copy(output);
    TCgiResponse taken;
    // Taking a moved copy of the same bytes must succeed and agree with the parse on body and
    // status.
    Check(TakeCgiOutput(std::move(copy), taken) && taken.Body == response.Body && taken.Status == response.Status);
    return 0;
}
