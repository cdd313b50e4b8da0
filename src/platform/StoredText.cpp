/*
 * Decodes stored bytes as UTF-8. If the UTF-8 decoder reports any error, it falls back to mapping
 * each byte to one Windows-1252 character.
 */
#include "platform/StoredText.h"

#include "platform/Windows1252.h"

#include <QStringDecoder>

QString DecodeWindows1252(QByteArrayView bytes)
{
    // Each byte gives exactly one character, so the string is sized up front and filled in place.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(Windows1252ToUnicode(b));
    }
    return text;
}

QString DecodeStoredText(QByteArrayView bytes, bool dropByteOrderMark)
{
    if (dropByteOrderMark && bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    // A single invalid sequence anywhere sends the whole text to Windows-1252, decoded from the
    // bytes after any dropped mark.
    if (!decoder.hasError())
        return text;
    return DecodeWindows1252(bytes);
}
