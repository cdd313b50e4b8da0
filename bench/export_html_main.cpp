// Exports one PHP file to HTML as the program's Export does, as a whole
// process: read and decode the file, highlight it with the highlighters the
// program uses for .php files, write the page. For timing beside another
// program's whole process (bench/e2e/export_html.sh); not a Google Benchmark
// program.
//
//   export_html_file <input.php> <output.html>

#include "../tests/highlight/support/FullPhpHtmlMulti.h"
#include "export/VeExporterHTML.h"

#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: export_html_file <input.php> <output.html>\n");
        return 2;
    }
    QFile input(QFile::decodeName(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "export_html_file: cannot read %s\n", argv[1]);
        return 1;
    }
    // Decoded line by line: the text is held once, as the editor holds it.
    const QByteArray bytes = input.readAll();
    input.close();
    QStringList lines;
    lines.reserve(bytes.count('\n') + 1);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        lines.append(QString::fromUtf8(bytes.constData() + start, stop - start));
        start = end + 1;
    }
    hlcheck::TFullPhpHtmlMulti setup;
    TVeExporterHTML html;
    html.SetExportAsText(true);
    html.SetHighlighter(setup.Highlighter);
    html.SetTitle(QFile::decodeName(argv[1]));
    if (!html.ExportAll(lines))
        return 1;
    lines = QStringList(); // the text is no longer needed while the page is written
    try {
        html.SaveToFile(QFile::decodeName(argv[2]));
    } catch (...) {
        std::fprintf(stderr, "export_html_file: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
