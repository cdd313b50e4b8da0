#pragma once
// Text of stored files and values. We write UTF-8; files and values written
// by earlier Windows versions hold 8-bit text in the Windows-1252 code page.
// Reading takes UTF-8 when the bytes are valid UTF-8 and Windows-1252 when
// they are not, so that both read back as the text that was written.

#include <QByteArrayView>
#include <QString>

// Every byte maps to one character; the five bytes that Windows-1252 leaves
// undefined map to the C1 control characters of the same value.
QString DecodeWindows1252(QByteArrayView bytes);

// UTF-8 when valid, else Windows-1252. A leading UTF-8 byte-order mark is
// dropped unless asked otherwise.
QString DecodeStoredText(QByteArrayView bytes, bool dropByteOrderMark = true);
