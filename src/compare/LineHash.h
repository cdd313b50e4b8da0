#pragma once
// Line hashing for the file compare: a CRC-32 of each line after the optional
// ignore-case and ignore-blanks normalisation.

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <string>

// The CRC-32 of zlib and PNG (reflected polynomial 0xEDB88320, initial value and
// final complement 0xFFFFFFFF); an empty buffer gives 0.
std::uint32_t CalcCRC32(const void *Buffer, std::size_t Length);

// The line as the compare sees it: with IgnoreBlanks every tab and space removed,
// then with IgnoreCase lower-cased. A line that is valid UTF-8 is lower-cased
// character by character; any other line is taken as windows-1252 and lower-cased
// byte by byte. AsAnsi, when given, tells whether the second rule was applied to
// a line with bytes above 0x7F (its result may then read differently as UTF-8).
QByteArray NormaliseLine(QByteArrayView Line, bool IgnoreCase, bool IgnoreBlanks, bool *AsAnsi = nullptr);

// NormaliseLine appending its result to Out; returns what AsAnsi would say.
bool AppendNormalisedLine(QByteArrayView Line, bool IgnoreCase, bool IgnoreBlanks, std::string &Out);

// CRC-32 of the normalised line, as a signed 32-bit value. Different lines can
// share a hash: the compare itself tells lines apart by their normalised text.
std::int32_t HashLine(QByteArrayView Line, bool IgnoreCase, bool IgnoreBlanks);
