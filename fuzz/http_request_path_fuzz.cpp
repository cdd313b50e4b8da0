// Request targets through the path decoding and normalization, and masks
// through the filter matcher. Input: a target, then "\n" and a filter.

#include "http/MimeTypes.h"
#include "http/PathMapping.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Percent-encodes what decoding would change, so that a normalized path read
// again as a target must come back unchanged.
std::string AsTarget(const std::string &path)
{
    std::string target;
    for (char c : path) {
        if (c == '%')
            target += "%25";
        else if (c == '?')
            target += "%3F";
        else
            target.push_back(c);
    }
    return target;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view target = input.substr(0, newline);
    const std::string_view filter = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    const auto path = NormalizeRequestPath(target);
    if (path) {
        const std::string &p = *path;
        Check(!p.empty() && p.front() == '/');
        Check(p.find('\0') == std::string::npos && p.find('\\') == std::string::npos);
        Check(p.find("//") == std::string::npos);
        Check(p == "/" || p.back() != '/');
        Check(p.find("/../") == std::string::npos && p.find("/./") == std::string::npos);
        Check(p.size() < 3 || p.compare(p.size() - 3, 3, "/..") != 0);
        Check(p.size() < 2 || p.compare(p.size() - 2, 2, "/.") != 0);
        Check(NormalizeRequestPath(AsTarget(p)) == path);
    }
    MatchesServerFilter(path ? std::string_view(*path) : target, filter);
    Check(!MimeTypeOf(target).empty());
    return 0;
}
