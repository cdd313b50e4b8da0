#pragma once
// Identifiers in registry form: "{", 8-4-4-4-12 upper-case hexadecimal digits
// separated by "-", "}" (38 characters). The all-zero identifier means none.

#include <QString>
#include <QUuid>

inline constexpr QUuid GUID_NULL{};

// A fresh random identifier.
QUuid CreateGUID();

// The registry form of an identifier, upper case.
QString GUIDToString(const QUuid &guid);

// Parses the registry form (hexadecimal digits of either case); anything else
// raises EConvertError "'%s' is not a valid GUID value".
QUuid StringToGUID(const QString &text);

// Like StringToGUID, but gives false instead of raising.
bool TryStringToGUID(const QString &text, QUuid &guid);
