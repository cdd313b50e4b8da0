#pragma once
// The texts that the Insert Image and Insert Table tools put into a document,
// built from what their dialogs hold. Attribute values that come from the
// user (image source, alternate text) are escaped; the whole text passes
// through ConvertTagCase with the tag case the settings ask for.

#include "platform/Color.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The character reference of "&", double quote, "<" or ">"; empty for every
// other character.
QStringView HtmlCharacterReference(char16_t c);

// "&", double quote, "<" and ">" as character references.
QString EscapeHtmlAttribute(const QString &value);

struct TImageTagSpec {
    QString Source; // backslashes become slashes
    int Width = 0;
    int Height = 0;
    int Border = 0;
    QString Alt;
    int HSpace = 0; // written when above 0
    int VSpace = 0;
    QString Align; // written when not empty
};

// <img src=".." width=".." height=".." border=".." alt=".."[ hspace][ vspace][ align]>
QString ImageTagText(const TImageTagSpec &spec, bool lowerCase);

struct TTableTagSpec {
    int CellSpacing = 0;
    int CellPadding = 0;
    int Border = 0;
    int Width = 0; // written with its unit when above 0
    QString WidthUnit = QStringLiteral("px");
    int Height = 0;
    QString HeightUnit = QStringLiteral("px");
    QString Align; // each written when not empty
    QString Frame;
    QString Rules;
    TColor BgColor = clNone; // each written when not clNone
    TColor BorderColor = clNone;
    // The cells' texts, row by row, as typed.
    QList<QStringList> Cells;
};

// The table start tag, one "<tr>" block per row with each cell on its own
// line after a tab, and "</table>"; every line ends in CR LF.
QString TableTagText(const TTableTagSpec &spec, bool lowerCase);
