#pragma once
// Loading a line list from bytes as from a file, and its text as it would be
// saved, for the tests of the text, the editor and the shell.

#include "text/VeEditStringList.h"
#include "text/VeTextFile.h"

#include <QAnyStringView>
#include <QBuffer>
#include <QByteArray>
#include <QString>

// Loads `bytes` into `list` as a file with those bytes loads; the encoding found.
inline TVeEncoding LoadBytes(TVeEditStringList &list, const QByteArray &bytes, bool *withBOM = nullptr)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    bool bom = false;
    const TVeEncoding encoding = LoadFromStream(list, buffer, bom);
    if (withBOM)
        *withBOM = bom;
    return encoding;
}

// The lines with the breaks they would be saved with.
inline QString FileText(const TVeEditStringList &list)
{
    QString text;
    list.ForEachFileTextPiece([&text](QAnyStringView piece) { text.append(piece.toString()); });
    return text;
}
