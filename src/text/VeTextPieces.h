#pragma once
// A text given as pieces (TVePieceSink) gathered into one string, UTF-16 or
// UTF-8.

#include "text/VeTextCodec.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QString>

// Appends a piece (UTF-16, Latin-1 or well-formed UTF-8, the last read as
// Utf8ToString reads it) to the text.
void AppendPiece(QString &text, QAnyStringView piece);
// Appends a piece to UTF-8 text: pieces held in UTF-8 as they are.
void AppendPieceUtf8(QByteArray &text, QAnyStringView piece);
