/*
 * Creates, formats and parses identifiers. Parsing first checks the exact braced 38-character
 * layout itself, and only then hands the text to QUuid::fromString.
 */
#include "platform/Guid.h"

#include "platform/VeError.h"

QUuid CreateGUID()
{
    return QUuid::createUuid();
}

QString GUIDToString(const QUuid &guid)
{
    return guid.toString(QUuid::WithBraces).toUpper();
}

bool TryStringToGUID(const QString &text, QUuid &guid)
{
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return false;
    for (qsizetype i = 1; i < 37; ++i) {
        const char16_t c = text[i].unicode();
        // Dashes sit at positions 9, 14, 19 and 24, counting the opening brace as 0; every other
        // inner position must be a hexadecimal digit.
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex)
            return false;
    }
    guid = QUuid::fromString(text);
    return true;
}

QUuid StringToGUID(const QString &text)
{
    QUuid guid;
    if (!TryStringToGUID(text, guid))
        throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(text));
    return guid;
}
