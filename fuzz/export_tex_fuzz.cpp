// Fuzzes the TeX export: the first byte picks the tab width and the font size
// (and so the width of a row, down to the narrowest), the rest becomes lines
// of UTF-16 (lone surrogates, tabs, controls and all) highlighted as .php
// files are. The output must be valid UTF-8, and every source line must end
// in exactly one paragraph end in the body.

#include "../tests/highlight/support/FullPhpHtmlMulti.h"
#include "export/VeExporterTeX.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static hlcheck::TFullPhpHtmlMulti setup;
    if (size < 1)
        return 0;
    TVeExporterTeX tex;
    tex.SetTabWidth(1 + (data[0] & 7));
    TVeExportFont font;
    font.Size = (data[0] & 8) ? 90 : 10;
    tex.SetFont(font);
    tex.SetHighlighter(setup.Highlighter);
    QString text(qsizetype((size - 1) / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(data[1 + 2 * i] | (data[2 + 2 * i] << 8)));
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (!tex.ExportAll(lines))
        return 0;
    const QByteArray bytes = tex.Buffer().toByteArray();
    if (QString::fromUtf8(bytes).toUtf8() != bytes) {
        std::fprintf(stderr, "not valid UTF-8\n");
        std::abort();
    }
    // A paragraph end is "\\\\\r\n"; an escape never writes two backslashes in a row.
    if (bytes.count("\\\\\r\n") != lines.size()) {
        std::fprintf(stderr, "%lld paragraph ends for %lld lines\n", static_cast<long long>(bytes.count("\\\\\r\n")),
                     static_cast<long long>(lines.size()));
        std::abort();
    }
    return 0;
}
