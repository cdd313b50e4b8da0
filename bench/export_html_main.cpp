// Exports one PHP file to HTML as the program's Export does, as a whole
// process: read and decode the file, highlight it with the highlighters the
// program uses for .php files, write the page. For timing beside another
// program's whole process (bench/e2e/export_html.sh); not a Google Benchmark
// program.
//
//   export_html_file <input.php> <output.html>

#include "../tests/highlight/support/FullPhpHtmlMulti.h"
#include "export/VeExporterHTML.h"
#include "text/VeError.h"

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: export_html_file <input.php> <output.html>\n");
        return 2;
    }
    QString text;
    {
        QFile input(QFile::decodeName(argv[1]));
        if (!input.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "export_html_file: cannot read %s\n", argv[1]);
            return 1;
        }
        text = QString::fromUtf8(input.readAll());
    }
    // The lines are views into the decoded text: no copy of each line.
    QStringList lines;
    for (qsizetype from = 0; from < text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        if (end > from && text[end - 1] == QLatin1Char('\r'))
            --end;
        lines << QString::fromRawData(text.constData() + from, end - from);
        from = next;
    }
    hlcheck::TFullPhpHtmlMulti setup;
    TVeExporterHTML html;
    html.SetExportAsText(true);
    html.SetHighlighter(setup.Highlighter);
    html.SetTitle(QFile::decodeName(argv[1]));
    try {
        if (!html.ExportAllToFile(lines, QFile::decodeName(argv[2])))
            return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "export_html_file: %s\n", e.what());
        return 1;
    }
    return 0;
}
