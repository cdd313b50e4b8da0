#pragma once
// Free text routines of the editor engine: clamping, tab expansion and caret
// columns, character-category scans, the escape coding of header and footer
// texts, export naming and the 16-bit frame check sequence.

#include <QPoint>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>

// x clamped to mi..ma (max(mi, min(x, ma))).
int MinMax(int x, int mi, int ma);
void SwapInt(int &l, int &r);
// The earlier of two points: smaller y first, then smaller x; the first when equal.
QPoint MinPoint(const QPoint &P1, const QPoint &P2);

// True when the line holds a tab; charsBeforeTab gets the number of units before
// the first tab (the whole length when there is none). A null line gives false, 0.
bool GetHasTabs(QStringView line, int &charsBeforeTab);
// The line's width after tab expansion. A tab width below 1 counts as 1.
int GetExpandedLength(QStringView line, int tabWidth);
// The 1-based screen column of the 1-based unit index; indexes past the end add
// one column each.
int CharIndex2CaretPos(int index, int tabWidth, QStringView line);

// Tab expansion: a tab becomes one space (widths below 2) or a run of tab
// characters up to the next tab stop, one per cell. A line without tabs comes
// back unchanged with hasTabs false.
using TConvertTabsProc = QString (*)(const QString &line, int tabWidth);
using TConvertTabsProcEx = QString (*)(const QString &line, int tabWidth, bool &hasTabs);

QString ConvertTabs1Ex(const QString &line, int tabWidth, bool &hasTabs);
QString ConvertTabs1(const QString &line, int tabWidth);
QString ConvertTabs2nEx(const QString &line, int tabWidth, bool &hasTabs);
QString ConvertTabs2n(const QString &line, int tabWidth);
QString ConvertTabsEx(const QString &line, int tabWidth, bool &hasTabs);
QString ConvertTabs(const QString &line, int tabWidth);

// True for 2, 4, 8, ... 65536.
bool IsPowerOfTwo(int n);
TConvertTabsProc GetBestConvertTabsProc(int tabWidth);
TConvertTabsProcEx GetBestConvertTabsProcEx(int tabWidth);

// Predicate of a character category (identifier, white space, word break).
using TCategoryMethod = std::function<bool(QChar)>;

// 1-based index of the first unit at or after start (forwards) or at or before
// start (backwards) that is of the category; 0 when none is or start lies
// outside 1..length.
int StrScanForCharInCategory(QStringView line, int start, const TCategoryMethod &isOfCategory);
int StrRScanForCharInCategory(QStringView line, int start, const TCategoryMethod &isOfCategory);

// The first CR, LF or terminating zero at or after p; a null p is returned as is.
const QChar *GetEol(const QChar *p);

// Escape coding of the print header and footer texts: a backslash is doubled and
// a slash written as backslash + full stop. Decoding reads backslash + backslash
// as a backslash and backslash + any other unit as a slash; a lone backslash at
// the end stays a backslash.
QString EncodeString(const QString &s);
QString DecodeString(const QString &s);

// Class name to export name: drops a leading "TVe" (any case) or else a leading
// T/t, then a trailing "Syn" (any case). "TVePHPSyn" gives "PHP".
QString DeleteTypePrefixAndSynSuffix(const QString &s);

// 16-bit frame check sequence (reflected polynomial 0x8408), from 0xFFFF and
// without the final complement.
std::uint16_t CalcFCS(const void *buffer, std::int64_t length);
