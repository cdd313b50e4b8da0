#pragma once
// The fixed text of the golden exports: markup and TeX specials, characters
// above U+007F (é, €, U+FFFD, an emoji), a form feed, a lone surrogate, a tab
// and an empty line, highlighted by TVeWordSyn.

#include "export/VeCustomExporter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace exporttest {

inline QStringList GoldenLines()
{
    return {
        QStringLiteral("if a<b&c { echo \"x & y\"; } // caf\u00e9 \u20ac \uFFFD"),
        QStringLiteral("function f($n) {\treturn 100-n*2 ~ ^ _ %% # @ \\ ; }"),
        QString(),
        QStringLiteral("a\fb ") + QString::fromUtf16(u"\U0001F600") + QStringLiteral(" ") + QChar(char16_t(0xD800)) +
            QStringLiteral(" x+y;"),
    };
}

// Settings shared by the golden exports.
inline void ConfigureGolden(TVeCustomExporter &exporter)
{
    exporter.SetTitle(QStringLiteral("a<b & {c} \"d\""));
    TVeExportFont font;
    font.Name = QStringLiteral("DejaVu Sans Mono");
    font.Size = 10;
    font.Color = clBlack;
    exporter.SetFont(font);
    exporter.SetColor(clWhite);
    exporter.SetUseBackground(true);
    exporter.SetExportAsText(true);
}

QByteArray ReadFile(const QString &path);
void WriteFile(const QString &path, const QByteArray &data);

} // namespace exporttest
