// Fuzzes the HTML export: the first byte picks the encoding, the rest becomes
// lines of UTF-16 (lone surrogates, controls and all) highlighted as .php
// files are. The output must always be well-formed XML whose text is the
// input with the characters XML forbids as U+FFFD.

#include "../tests/highlight/support/FullPhpHtmlMulti.h"
#include "export/VeExporterHTML.h"

#include <QXmlStreamReader>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static hlcheck::TFullPhpHtmlMulti setup;
    if (size < 1)
        return 0;
    const TVeEncoding encodings[] = {seUTF8, seUTF16LE, seUTF16BE};
    TVeExporterHTML html;
    html.SetEncoding(encodings[data[0] % 3]);
    html.SetExportAsText(true);
    html.SetHighlighter(setup.Highlighter);
    QString text(qsizetype((size - 1) / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(data[1 + 2 * i] | (data[2 + 2 * i] << 8)));
    const QStringList lines = text.split(QLatin1Char('\n'));
    html.SetTitle(lines.constFirst());
    if (!html.ExportAll(lines))
        return 0;
    QByteArray bytes = html.Buffer().toByteArray();
    if (html.UseBom())
        bytes.prepend(html.Encoding() == seUTF16LE ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2));
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError()) {
        std::fprintf(stderr, "not well-formed: %s (line %lld)\n", qPrintable(reader.errorString()),
                     static_cast<long long>(reader.lineNumber()));
        std::abort();
    }
    return 0;
}
