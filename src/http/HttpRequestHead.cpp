/*
 * Parses the head of an HTTP/1.x request from a buffer that may still be growing. ParseRequestHead
 * skips a few leading blank-line bytes, checks the request line, then collects header lines until
 * an empty one. It returns incomplete, complete with the head's byte length, or an error with the
 * status to send. Header lookups compare names ASCII case-insensitively, so "Host" and "host"
 * match.
 */
#include "http/HttpRequestHead.h"

#include "http/TrimBlanks.h"

namespace {

bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    for (char allowed : std::string_view("!#$%&'*+-.^_`|~"))
        if (c == allowed)
            return true;
    return false;
}

bool IsToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!IsTokenChar(c))
            return false;
    return true;
}

char Lower(char c)
{
    // Only ASCII capitals shift; bytes above 0x7f stay as they are, so the comparison does not
    // depend on a locale.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

bool SameHeaderName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

std::string THttpRequestHead::Header(std::string_view name) const
{
    // Gives the first matching header's value and ignores later repeats; HeaderCount tells a
    // caller whether a name occurs more than once.
    for (const auto &[key, value] : Headers)
        if (SameHeaderName(key, name))
            return value;
    return {};
}

std::size_t THttpRequestHead::HeaderCount(std::string_view name) const
{
    std::size_t count = 0;
    for (const auto &header : Headers)
        count += SameHeaderName(header.first, name);
    return count;
}

EHeadParse ParseRequestHead(std::string_view data, const THttpHeadLimits &limits, THttpRequestHead &head,
                            std::size_t &length, int &status)
{
    auto fail = [&status](int code) {
        status = code;
        return EHeadParse::hpError;
    };
    // Empty lines before the request line are tolerated (RFC 9112, 2.2).
    std::size_t pos = 0;
    // At most eight CR or LF bytes are skipped; a ninth is left as an empty request line, which
    // has no spaces and fails with 400.
    while (pos < data.size() && (data[pos] == '\r' || data[pos] == '\n') && pos < 8)
        ++pos;

    // The head is reset on each call, so the caller re-parses the whole buffer after more data
    // arrives; on hpIncomplete it holds a partial head.
    head = THttpRequestHead();
    bool first = true;
    for (;;) {
        const std::size_t lf = data.find('\n', pos);
        if (lf == std::string_view::npos) {
            // open counts the unterminated tail; once it passes MaxLine the line can never fit, so
            // a request line gets 414 and a header line gets 431.
            const std::size_t open = data.size() - pos;
            if (open > limits.MaxLine)
                return fail(first ? 414 : 431);
            if (data.size() > limits.MaxHeadBytes)
                return fail(431);
            return EHeadParse::hpIncomplete;
        }
        std::string_view line = data.substr(pos, lf - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > limits.MaxLine)
            return fail(first ? 414 : 431);
        pos = lf + 1;
        // pos counts bytes up to and including this line's LF, skipped blank bytes included, so
        // the whole head is held to MaxHeadBytes.
        if (pos > limits.MaxHeadBytes)
            return fail(431);
        for (char c : line)
            if (c == '\0' || c == '\r')
                return fail(400);

        if (first) {
            first = false;
            const std::size_t sp1 = line.find(' ');
            const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
            // The request line needs exactly two spaces: "GET /a b HTTP/1.1" has three and fails
            // with 400.
            if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
                return fail(400);
            const std::string_view method = line.substr(0, sp1);
            const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
            const std::string_view version = line.substr(sp2 + 1);
            if (!IsToken(method) || target.empty())
                return fail(400);
            for (char c : target)
                if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
                    return fail(400);
            // The shape is checked before the version: "HTTP/2.0" has the shape and gets 505,
            // while "HTTP/1.10" has nine bytes and gets 400.
            if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.')
                return fail(400);
            if (version != "HTTP/1.1" && version != "HTTP/1.0")
                return fail(505);
            head.Method = method;
            head.Target = target;
            head.Version = version;
            continue;
        }
        if (line.empty()) {
            // length includes the empty line's terminator, so any body starts at data[length].
            length = pos;
            return EHeadParse::hpComplete;
        }
        // Folded lines are obsolete and a way to smuggle headers past a proxy.
        if (line.front() == ' ' || line.front() == '\t')
            return fail(400);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)))
            return fail(400);
        if (head.Headers.size() >= limits.MaxHeaders)
            return fail(431);
        // The value loses surrounding blanks and the name keeps its case; a space before the colon
        // makes the name fail the token check, giving 400.
        head.Headers.emplace_back(std::string(line.substr(0, colon)), std::string(TrimBlanks(line.substr(colon + 1))));
    }
}
