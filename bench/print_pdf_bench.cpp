// Printing a 100k-line PHP file to PDF with highlighting and colours (pages a
// second, and the resident memory before and after: pages are made one at a
// time, so it must not grow with their count), and turning one page of the
// preview: the page drawn into an image the size of a preview at 100 %.

#include "BenchApp.h"
#include "BenchCorpus.h"
#include "highlight/VePHPSyn.h"
#include "print/VeEditPrint.h"
#include "print/VePrintOutput.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

QGuiApplication &app() { return BenchApp<QGuiApplication>(); }

// The first `count` lines of the corpus (generated PHP unless VANTORA_BENCH_CORPUS is set).
QStringList PhpLines(int count)
{
    static const QStringList all = [] {
        const QByteArray text = benchcorpus::corpusOr(benchcorpus::generatePhp(8u << 20), {QStringLiteral(".php")});
        return QString::fromUtf8(text).split(u'\n');
    }();
    QStringList lines;
    lines.reserve(count);
    while (lines.size() < count)
        lines.append(all.mid(0, count - lines.size()));
    return lines;
}

// Resident set size in KiB.
double ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

void BM_PrintPhpToPdf(benchmark::State &state)
{
    app();
    TVePHPSyn php;
    TVeEditPrint print;
    print.PrinterInfo().FillDefault();
    print.SetHighlighter(&php);
    print.Colors = true;
    print.SetLines(PhpLines(int(state.range(0))));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("job.pdf"));
    const double before = ResidentKiB();
    int pages = 0;
    for (auto _ : state) {
        TVePdfOutput output(file);
        if (!print.Print(output)) {
            state.SkipWithError(print.ErrorString().toUtf8().constData());
            return;
        }
        pages += print.GetPageCount();
    }
    state.counters["pages"] = print.GetPageCount();
    state.counters["pages_per_s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
    state.counters["rss_growth_MiB"] = (ResidentKiB() - before) / 1024.0;
    state.counters["pdf_MiB"] = double(QFile(file).size()) / (1 << 20);
}
BENCHMARK(BM_PrintPhpToPdf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PreviewPageTurn(benchmark::State &state)
{
    app();
    TVePHPSyn php;
    TVeEditPrint print;
    print.PrinterInfo().FillDefault();
    print.SetHighlighter(&php);
    print.Colors = true;
    print.SetLines(PhpLines(100000));
    const int pageCount = print.GetPageCount();
    // An A4 page at 96 dpi, as the preview shows it at 100 %.
    QImage image(794, 1123, QImage::Format_RGB32);
    int page = pageCount / 2;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setWindow(0, 0, print.PrinterInfo().GetPhysicalWidth(), print.PrinterInfo().GetPhysicalHeight());
        print.PrintToCanvas(painter, page);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        page = page % pageCount + 1;
    }
}
BENCHMARK(BM_PreviewPageTurn)->Unit(benchmark::kMillisecond);

} // namespace
