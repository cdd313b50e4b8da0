#pragma once
// A text given as pieces (TVePieceSink) gathered into one UTF-16 string.

#include "text/VeTextCodec.h"

#include <QAnyStringView>
#include <QString>

// Appends a piece (UTF-16, Latin-1 or well-formed UTF-8, the last read as
// Utf8ToString reads it) to the text.
void AppendPiece(QString &text, QAnyStringView piece);
