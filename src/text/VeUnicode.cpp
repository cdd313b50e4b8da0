/*
 * Works on raw zero-terminated QChar arrays the way C string routines work on bytes, and on
 * QString for trimming, case mapping and code page conversion. Strings from WStrAlloc carry a
 * 4-byte size in front of the text, so only WStrDispose may free them.
 */
#include "text/VeUnicode.h"

#include "text/VeAnsiCodePage.h"

#include <cstdlib>
#include <cstring>

std::size_t WStrLen(const QChar *s) { return std::size_t(WStrEnd(s) - s); }

QChar *WStrEnd(QChar *s)
{
    // There is no bound: s must hold a zero unit.
    while (s->unicode() != 0)
        ++s;
    return s;
}

const QChar *WStrEnd(const QChar *s)
{
    while (s->unicode() != 0)
        ++s;
    return s;
}

QChar *WStrMove(QChar *dest, const QChar *src, std::size_t count)
{
    std::memmove(static_cast<void *>(dest), src, count * sizeof(QChar));
    return dest;
}

// Length plus one copies the terminator too.
QChar *WStrCopy(QChar *dest, const QChar *src) { return WStrMove(dest, src, WStrLen(src) + 1); }

QChar *WStrLCopy(QChar *dest, const QChar *src, std::size_t maxLen)
{
    std::size_t i = 0;
    // With maxLen 3 and src "abcd", dest gets "abc" and a zero at index 3, so dest needs maxLen +
    // 1 units.
    for (; i < maxLen && src[i].unicode() != 0; ++i)
        dest[i] = src[i];
    dest[i] = QChar(0);
    return dest;
}

QChar *WStrCat(QChar *dest, const QChar *src)
{
    WStrCopy(WStrEnd(dest), src);
    return dest;
}

const QChar *WStrScan(const QChar *s, QChar c)
{
    for (; s->unicode() != 0; ++s)
        if (*s == c)
            return s;
    // Looking for the zero unit itself returns the terminator's position instead of null.
    return c.unicode() == 0 ? s : nullptr;
}

QChar *WStrAlloc(std::size_t size)
{
    // The stored count covers text and header: size 5 gives 5 * 2 + 4 = 14 bytes.
    const std::uint32_t bytes = std::uint32_t(size * sizeof(QChar) + sizeof(std::uint32_t));
    auto *block = static_cast<char *>(std::malloc(bytes));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, &bytes, sizeof bytes);
    // Callers get the address just past the count; WStrDispose steps back by the same 4 bytes.
    return reinterpret_cast<QChar *>(block + sizeof(std::uint32_t));
}

QChar *WStrNew(const QChar *s)
{
    if (!s)
        return nullptr;
    const std::size_t length = WStrLen(s);
    return WStrMove(WStrAlloc(length + 1), s, length + 1);
}

void WStrDispose(QChar *s)
{
    if (s)
        std::free(reinterpret_cast<char *>(s) - sizeof(std::uint32_t));
}

namespace {

// Code point order of units: surrogates move above U+E000..U+FFFF.
inline int CodePointOrder(char16_t u)
{
    // Surrogates D800..DFFF map to F800..FFFF and E000..FFFF map to D800..F7FF: U+E000 becomes
    // D800 and U+FFFF becomes F7FF, so every surrogate sorts above them.
    if (u >= 0xD800 && u <= 0xDFFF)
        return (u + 0x2000) & 0xFFFF;
    if (u >= 0xE000)
        return (u + 0xF800) & 0xFFFF;
    return u;
}

} // namespace

int WStrLComp(const QChar *s1, const QChar *s2, std::size_t maxLen)
{
    for (std::size_t i = 0; i < maxLen; ++i) {
        const char16_t a = s1[i].unicode(), b = s2[i].unicode();
        if (a != b)
            return CodePointOrder(a) - CodePointOrder(b);
        // Both strings ended at the same unit, so they are equal up to here.
        if (a == 0)
            break;
    }
    return 0;
}

void StrSwapByteOrder(QChar *s)
{
    for (; s->unicode() != 0; ++s)
        *s = QChar(char16_t((s->unicode() << 8) | (s->unicode() >> 8)));
}

QString WideExtractQuotedStr(const QChar *&p, QChar quote)
{
    QString out;
    if (!p || *p != quote)
        return out;
    ++p;
    while (p->unicode() != 0) {
        // For 'it''s' with quote ', the doubled quote appends one ' and the next lone quote ends
        // the text, giving it's.
        if (*p == quote) {
            ++p;
            if (*p != quote)
                return out;
        }
        out.append(*p);
        ++p;
    }
    return out;
}

QString UnicodeStringOfChar(QChar c, int count) { return count > 0 ? QString(count, c) : QString(); }

QString WideTrim(const QString &s)
{
    qsizetype first = 0, last = s.size();
    // Every unit at or below U+0020 counts as space, control characters included.
    while (first < last && s.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && s.at(last - 1).unicode() <= 0x20)
        --last;
    return s.mid(first, last - first);
}

TSysCharSet MakeCharSet(const char *chars)
{
    TSysCharSet set;
    for (; *chars; ++chars)
        set.set(static_cast<unsigned char>(*chars));
    return set;
}

bool CharInSet(QChar c, const TSysCharSet &set) { return c.unicode() < 0x100 && set.test(c.unicode()); }

bool CharInSet(char c, const TSysCharSet &set) { return set.test(static_cast<unsigned char>(c)); }

QChar WCharUpper(QChar c) { return c.toUpper(); }

QChar WCharLower(QChar c) { return c.toLower(); }

void WCharUpperBuff(QChar *buffer, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = buffer[i].toUpper();
}

void WCharLowerBuff(QChar *buffer, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = buffer[i].toLower();
}

QString VeWideUpperCase(const QString &s)
{
    QString out = s;
    WCharUpperBuff(out.data(), std::size_t(out.size()));
    return out;
}

QString VeWideLowerCase(const QString &s)
{
    QString out = s;
    WCharLowerBuff(out.data(), std::size_t(out.size()));
    return out;
}

bool IsWideCharMappableToAnsi(QChar c) { return AnsiCodec()->CanEncode(c.unicode()); }

QString StringToUnicodeStringEx(const QByteArray &s, const QString &codePage)
{
    // An empty name, or one ForName cannot resolve, falls back to the ANSI codec.
    std::shared_ptr<const TVeAnsiCodec> codec = codePage.isEmpty() ? nullptr : TVeAnsiCodec::ForName(codePage);
    if (!codec)
        codec = AnsiCodec();
    return codec->Decode(s);
}
