#pragma once
// The last part of a web server's log file, as the server log window lists it.

#include <QString>
#include <QStringList>

// How much of the end of a log file is shown.
inline constexpr qint64 kLogTailBytes = 10240;

// The lines of the last kLogTailBytes bytes of the file (all of a shorter
// file) under the line "LAST PART OF " and the title in capitals; the first
// line may be cut. A missing file (or no name) gives the one line
// "Unable to find <title>! Please check environment options"; a file that
// cannot be read gives a line saying why.
QStringList ReadLogTail(const QString &fileName, const QString &title);
