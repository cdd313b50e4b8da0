// Exports one PHP file to HTML as the program's Export does, as a whole
// process: read and decode the file, highlight it with the highlighters the
// program uses for .php files, write the page. For timing beside another
// program's whole process (bench/e2e/export_html.sh); not a Google Benchmark
// program.
//
//   export_html_file <input.php> <output.html>

#include "../tests/highlight/support/FullPhpHtmlMulti.h"
#include "export/VeExporterHTML.h"
#include "text/UnicodeStrings.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace {

// The lines of a UTF-8 file mapped into memory, each decoded when the export
// asks for it: the text is never held decoded as a whole. Read only.
class TMappedLines : public TUnicodeStrings
{
public:
    explicit TMappedLines(QFile &file)
    {
        const qint64 size = file.size();
        m_data = size > 0 ? reinterpret_cast<const char *>(file.map(0, size)) : "";
        m_size = m_data ? qsizetype(size) : 0;
        for (qsizetype from = 0; from < m_size;) {
            m_starts.push_back(from);
            const void *end = std::memchr(m_data + from, '\n', std::size_t(m_size - from));
            from = end ? static_cast<const char *>(end) - m_data + 1 : m_size;
        }
        m_starts.push_back(m_size);
    }
    bool Mapped() const { return m_data != nullptr; }

    QString Get(int index) const override
    {
        const qsizetype from = m_starts[std::size_t(index)];
        qsizetype end = m_starts[std::size_t(index) + 1];
        if (end > from && m_data[end - 1] == '\n')
            --end;
        if (end > from && m_data[end - 1] == '\r')
            --end;
        return QString::fromUtf8(m_data + from, end - from);
    }
    int GetCount() const override { return int(m_starts.size()) - 1; }
    void Put(int, const QString &) override { std::terminate(); }
    void PutObject(int, TStringsObject) override { std::terminate(); }
    void Clear() override { std::terminate(); }
    void Delete(int) override { std::terminate(); }
    void Insert(int, const QString &) override { std::terminate(); }

private:
    const char *m_data = nullptr;
    qsizetype m_size = 0;
    std::vector<qsizetype> m_starts;
};

} // namespace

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
    const TMappedLines lines(input);
    if (!lines.Mapped()) {
        std::fprintf(stderr, "export_html_file: cannot map %s\n", argv[1]);
        return 1;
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
