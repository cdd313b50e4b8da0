#pragma once
// A file of the compare as loaded: its lines, the line break after each of
// them, and how its bytes encode text (UTF-8, the ANSI code page windows-1252,
// or UTF-16 with its byte-order mark). Written back with the same encoding,
// mark and breaks, a file whose lines were not changed is byte-identical.

#include "compare/CompareLines.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <vector>

enum TCompareEncoding : quint8 { ceUtf8, ceAnsi, ceUtf16LE, ceUtf16BE };

struct TCompareFile {
    QString FileName;
    QDateTime Age;
    TCompareEncoding Encoding = ceUtf8;
    bool WithBOM = false;
    // The break most lines end with (LF for a file without any).
    TLineBreak DefaultBreak = lbLF;
    QStringList Lines;
    std::vector<TLineBreak> Breaks;
    // Each line in UTF-8, as the difference engine compares them. For a UTF-8
    // file these are views into Bytes, which holds the file as read.
    QList<QByteArray> Keys;
    QByteArray Bytes;

    // Decodes the bytes into the lines above.
    void SetBytes(const QByteArray &Bytes);
};

// Loads a file; false with the reason in Error when it cannot be read.
bool LoadCompareFile(const QString &FileName, TCompareFile &File, QString *Error = nullptr);

// The bytes of the given lines in the file's encoding and mark; each line is
// followed by its break, except that a line without one that is not the last
// gets the file's usual break.
QByteArray EncodeCompareLines(const TCompareFile &Form, const QStringList &Lines,
                              const std::vector<TLineBreak> &Breaks);

// True when the encoding holds every character of the text: the ANSI code
// page windows-1252 has no room for most, UTF-8 none for an unpaired
// surrogate.
bool CompareTextFits(TCompareEncoding Encoding, QStringView Text);
