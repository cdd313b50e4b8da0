/*
 * Computes the CRC-32 of a byte buffer and builds the normalised form of a line that the compare
 * hashes and matches. AppendNormalisedLine does the work in one pass that drops blanks and folds
 * ASCII capitals. Only when case is ignored and a kept byte is above 0x7F does it take a second
 * step: it lower-cases the line as UTF-8 when the text is valid UTF-8, and otherwise lower-cases
 * it byte by byte as windows-1252. NormaliseLine and HashLine are thin wrappers over it, and
 * HashLine skips it entirely when both options are off. The CRC table is built at compile time.
 */
#include "compare/LineHash.h"

#include "platform/Windows1252.h"

#include <QChar>
#include <array>
#include <string_view>

namespace {

// Each entry is the CRC of one byte value run through all 8 bits, so CalcCRC32 can advance a whole
// byte with a single table lookup.
constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// Writes one code point as 1 to 4 UTF-8 bytes. For example, U+00E9 is below 0x800, so it gives
// 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// Appends the lower case of valid UTF-8 to `out`; false (with `out` partly
// written) when the text is not valid UTF-8 (overlong forms, surrogates and
// values past U+10FFFF included).
bool LowerUtf8(std::string_view text, std::string &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *const end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p;
        // ASCII bytes are handled inline with no decoding; only A to Z change.
        if (lead < 0x80) {
            out.push_back(char(lead >= 'A' && lead <= 'Z' ? lead + 0x20 : lead));
            ++p;
            continue;
        }
        int length;
        char32_t cp;
        // Lead bytes 0xC0 and 0xC1 fall through to the rejection below, because they could only
        // start overlong two-byte forms. Leads above 0xF4 would exceed U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text makes the whole line invalid.
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Rejects overlong three- and four-byte forms, surrogates and values past U+10FFFF. For
        // example, E0 80 80 decodes to 0, which is below 0x800, so it is rejected.
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += length;
        AppendUtf8(out, QChar::toLower(cp));
    }
    return true;
}

} // namespace

std::uint32_t CalcCRC32(const void *Buffer, std::size_t Length)
{
    const auto *p = static_cast<const unsigned char *>(Buffer);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < Length; ++i)
        crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

bool AppendNormalisedLine(QByteArrayView Line, bool IgnoreCase, bool IgnoreBlanks, std::string &Out)
{
    // One pass drops the blanks and lower-cases ASCII letters; only a line
    // with bytes above 0x7F needs a second look.
    const std::size_t start = Out.size();
    // Out is grown to the full line length first so the loop can write through a raw pointer; the
    // resize after the loop trims away the dropped blanks.
    Out.resize(start + std::size_t(Line.size()));
    char *const text = Out.data() + start;
    char *to = text;
    unsigned char seen = 0;
    const unsigned char fold = IgnoreCase ? 0x20 : 0;
    for (char c : Line) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool blank = IgnoreBlanks && (u == ' ' || u == '\t');
        // Because every kept byte is ORed in, the top bit of seen is set exactly when the kept
        // text has a byte above 0x7F.
        seen |= blank ? 0 : u;
        *to = char(u >= 'A' && u <= 'Z' ? u | fold : u); // written always, kept unless blank
        to += blank ? 0 : 1;
    }
    const std::size_t length = std::size_t(to - text);
    Out.resize(start + length);
    // With case kept, or with all-ASCII kept text, the first pass is the final result.
    if (!IgnoreCase || seen < 0x80)
        return false;

    std::string lowered;
    lowered.reserve(length + 8);
    // The lowered text can differ in byte length from the input, so it replaces the region rather
    // than overwriting it in place.
    if (LowerUtf8(std::string_view(Out.data() + start, length), lowered)) {
        Out.replace(start, length, lowered);
        return false;
    }
    // The windows-1252 fallback lowers every byte again, including ASCII letters that the first
    // pass already folded.
    for (std::size_t i = start; i < Out.size(); ++i)
        Out[i] = char(Windows1252Lower(static_cast<unsigned char>(Out[i])));
    return true;
}

QByteArray NormaliseLine(QByteArrayView Line, bool IgnoreCase, bool IgnoreBlanks, bool *AsAnsi)
{
    std::string text;
    text.reserve(std::size_t(Line.size()));
    const bool asAnsi = AppendNormalisedLine(Line, IgnoreCase, IgnoreBlanks, text);
    if (AsAnsi)
        *AsAnsi = asAnsi;
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::int32_t HashLine(QByteArrayView Line, bool IgnoreCase, bool IgnoreBlanks)
{
    // With no normalisation the raw bytes are hashed directly, and no copy is made.
    if (!IgnoreCase && !IgnoreBlanks)
        return std::int32_t(CalcCRC32(Line.data(), std::size_t(Line.size())));
    std::string text;
    AppendNormalisedLine(Line, IgnoreCase, IgnoreBlanks, text);
    return std::int32_t(CalcCRC32(text.data(), text.size()));
}
