/*
 * Turns a Range header into one inclusive byte span of a body of known size. It can also report
 * that the range cannot be met, or fall back to the whole body. Only the "bytes=" form with a
 * single range is accepted; lists and malformed numbers give the whole body.
 */
#include "http/ByteRange.h"

#include "http/TrimBlanks.h"

namespace {

// Decimal digits only; false when empty or too large.
bool ParseNumber(std::string_view text, long long &value)
{
    // At most 18 digits keeps the value below 10^18, so value * 10 + digit never overflows long
    // long.
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

TByteRange ParseByteRange(std::string_view header, long long size)
{
    TByteRange range;
    header = TrimBlanks(header);
    if (header.substr(0, 6) != "bytes=")
        return range;
    const std::string_view spec = TrimBlanks(header.substr(6));
    if (spec.find(',') != std::string_view::npos)
        return range; // several ranges: the whole body
    const std::size_t dash = spec.find('-');
    if (dash == std::string_view::npos)
        return range;
    const std::string_view from = TrimBlanks(spec.substr(0, dash));
    const std::string_view to = TrimBlanks(spec.substr(dash + 1));
    long long first = 0;
    long long last = 0;
    if (from.empty()) {
        // The last n bytes.
        if (!ParseNumber(to, last))
            return range;
        // "bytes=-0", or any suffix against an empty body, asks for nothing that exists.
        if (last == 0 || size == 0) {
            range.Kind = TByteRange::EKind::brUnsatisfiable;
            return range;
        }
        range.Kind = TByteRange::EKind::brPart;
        // A suffix longer than the body takes all of it: size 1000, "bytes=-200" gives 800..999
        // and "bytes=-5000" gives 0..999.
        range.First = last >= size ? 0 : size - last;
        range.Last = size - 1;
        return range;
    }
    if (!ParseNumber(from, first))
        return range;
    // An open end runs to the last byte; with size 0 this makes last -1, and the check below then
    // reports unsatisfiable, since first >= 0.
    if (to.empty())
        last = size - 1;
    else if (!ParseNumber(to, last) || last < first)
        return range;
    if (first >= size) {
        range.Kind = TByteRange::EKind::brUnsatisfiable;
        return range;
    }
    range.Kind = TByteRange::EKind::brPart;
    range.First = first;
    // The end is clamped to the body: size 1000, "bytes=900-2000" gives 900..999, while
    // "bytes=1000-" is unsatisfiable.
    range.Last = last >= size ? size - 1 : last;
    return range;
}
