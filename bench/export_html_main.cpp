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
    QStringList lines = QString::fromUtf8(input.readAll()).split(QLatin1Char('\n'));
    input.close();
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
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
