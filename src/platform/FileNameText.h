#pragma once
// File names that are not valid UTF-8: the toolkit cannot name such a file,
// so it can be neither opened nor listed; the program says so instead.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The name as it can be shown: bytes that are no UTF-8 as \xNN.
QString ShownFileName(const QByteArray &name);
// The names in the folder that are not valid UTF-8, as shown, sorted.
QStringList NamesNotUtf8(const QString &folder);
