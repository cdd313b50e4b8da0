#pragma once
// Routines on zero-terminated UTF-16 strings, per-unit case mapping and code
// page helpers.

#include <QByteArray>
#include <QChar>
#include <QString>

#include <bitset>
#include <cstdint>

// Length in units before the terminating zero.
std::size_t WStrLen(const QChar *s);
// Position of the terminating zero.
QChar *WStrEnd(QChar *s);
const QChar *WStrEnd(const QChar *s);
// Copies count units; the ranges may overlap. Returns dest.
QChar *WStrMove(QChar *dest, const QChar *src, std::size_t count);
// Copies src with its terminating zero. Returns dest.
QChar *WStrCopy(QChar *dest, const QChar *src);
// Copies at most maxLen units, stopping at src's zero, and always terminates dest.
QChar *WStrLCopy(QChar *dest, const QChar *src, std::size_t maxLen);
// Appends src at dest's end. Returns dest.
QChar *WStrCat(QChar *dest, const QChar *src);
// The first c in s, or null when the terminating zero comes first.
const QChar *WStrScan(const QChar *s, QChar c);
// Room for size units, with a hidden 32-bit byte count in front.
QChar *WStrAlloc(std::size_t size);
// A WStrAlloc copy of s with its zero; null for null.
QChar *WStrNew(const QChar *s);
void WStrDispose(QChar *s);
// Compares at most maxLen units in code point order (surrogates after all other
// units); the difference of the first unequal pair, 0 when equal.
int WStrLComp(const QChar *s1, const QChar *s2, std::size_t maxLen);
// Swaps the two bytes of every unit in place up to the terminating zero.
void StrSwapByteOrder(QChar *s);

// When p starts with quote: the text up to the closing quote (a doubled quote
// stands for one) with p left after it, or at the end when it is missing.
// Otherwise an empty text.
QString WideExtractQuotedStr(const QChar *&p, QChar quote);
QString UnicodeStringOfChar(QChar c, int count);
// s without leading and trailing units up to U+0020.
QString WideTrim(const QString &s);

// A set of 8-bit characters.
using TSysCharSet = std::bitset<256>;
TSysCharSet MakeCharSet(const char *chars);
// False from U+0100 up, else membership of the byte value.
bool CharInSet(QChar c, const TSysCharSet &set);
bool CharInSet(char c, const TSysCharSet &set);

// Case mapping unit by unit, so that the length never changes.
QChar WCharUpper(QChar c);
QChar WCharLower(QChar c);
void WCharUpperBuff(QChar *buffer, std::size_t count);
void WCharLowerBuff(QChar *buffer, std::size_t count);
QString VeWideUpperCase(const QString &s);
QString VeWideLowerCase(const QString &s);

// True when c converts to the ANSI code page without loss.
bool IsWideCharMappableToAnsi(QChar c);
// 8-bit text in the named code page (the ANSI code page when empty or unknown).
QString StringToUnicodeStringEx(const QByteArray &s, const QString &codePage);
