#include "compare/LineHash.h"

#include <QChar>
#include <array>

namespace {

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

// Lower case of one windows-1252 byte.
constexpr unsigned char LowerAnsi(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    switch (c) {
    case 0x8A: // S caron
    case 0x8C: // OE ligature
    case 0x8E: // Z caron
        return c + 0x10;
    case 0x9F: // Y diaeresis
        return 0xFF;
    default:
        return c;
    }
}

void AppendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

// Lower-cases valid UTF-8 into `out`; false (and `out` unusable) when the text is
// not valid UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
bool LowerUtf8(QByteArrayView text, QByteArray &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *const end = p + text.size();
    out.clear();
    out.reserve(text.size());
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            out.append(char(lead >= 'A' && lead <= 'Z' ? lead + 0x20 : lead));
            ++p;
            continue;
        }
        int length;
        char32_t cp;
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
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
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

QByteArray NormaliseLine(QByteArrayView Line, bool IgnoreCase, bool IgnoreBlanks, bool *AsAnsi)
{
    if (AsAnsi)
        *AsAnsi = false;
    QByteArray text;
    if (IgnoreBlanks) {
        text.reserve(Line.size());
        for (char c : Line) {
            if (c != ' ' && c != '\t')
                text.append(c);
        }
    } else {
        text = Line.toByteArray();
    }
    if (!IgnoreCase)
        return text;

    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        for (char &c : text) {
            if (c >= 'A' && c <= 'Z')
                c = char(c + 0x20);
        }
        return text;
    }
    QByteArray lowered;
    if (LowerUtf8(text, lowered))
        return lowered;
    for (char &c : text)
        c = char(LowerAnsi(static_cast<unsigned char>(c)));
    if (AsAnsi)
        *AsAnsi = true;
    return text;
}

std::int32_t HashLine(QByteArrayView Line, bool IgnoreCase, bool IgnoreBlanks)
{
    if (!IgnoreCase && !IgnoreBlanks)
        return std::int32_t(CalcCRC32(Line.data(), std::size_t(Line.size())));
    const QByteArray text = NormaliseLine(Line, IgnoreCase, IgnoreBlanks);
    return std::int32_t(CalcCRC32(text.constData(), std::size_t(text.size())));
}
