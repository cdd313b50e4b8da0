// Request heads through the server's head parser, and Range headers through
// the byte-range parser. Input: the bytes a client sends; its first line also
// serves as a Range header for a file of a size taken from the first byte.

#include "http/ByteRange.h"
#include "http/HttpRequestHead.h"
#include "http/PathMapping.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    THttpHeadLimits limits;
    limits.MaxLine = 256;
    limits.MaxHeadBytes = 1024;
    limits.MaxHeaders = 8;

    THttpRequestHead head;
    std::size_t length = 0;
    int status = 0;
    const EHeadParse result = ParseRequestHead(text, limits, head, length, status);
    if (result == EHeadParse::hpComplete) {
        Check(length <= text.size() && length <= limits.MaxHeadBytes);
        Check(head.Headers.size() <= limits.MaxHeaders);
        Check(head.Version == "HTTP/1.0" || head.Version == "HTTP/1.1");
        Check(!head.Method.empty() && !head.Target.empty());
        // The head alone parses the same: what follows it is the body.
        THttpRequestHead again;
        std::size_t againLength = 0;
        Check(ParseRequestHead(text.substr(0, length), limits, again, againLength, status) == EHeadParse::hpComplete);
        Check(againLength == length && again.Headers == head.Headers);
        IsNeverServedPath(head.Target);
    } else if (result == EHeadParse::hpError) {
        Check(status == 400 || status == 414 || status == 431 || status == 505);
    } else {
        Check(text.size() <= limits.MaxHeadBytes);
    }

    const long long fileSize = size ? data[0] * 37LL : 0;
    const TByteRange range = ParseByteRange(text.substr(0, text.find('\n')), fileSize);
    if (range.Kind == TByteRange::EKind::brPart)
        Check(range.First >= 0 && range.First <= range.Last && range.Last < fileSize);
    return 0;
}
