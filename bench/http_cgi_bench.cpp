// The server's own costs around a CGI run: parsing the interpreter's output,
// mapping a request path into the root, and starting and reaping a process.

#include "BenchCorpus.h"

#include "platform/ChildProcess.h"
#include "http/CgiOutput.h"
#include "http/PathMapping.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

namespace {

std::string CgiOutputOf(const QByteArray &page)
{
    return "X-Powered-By: PHP/8.2\r\nSet-Cookie: a=1\r\nContent-type: text/html; charset=UTF-8\r\n\r\n" +
           page.toStdString();
}

void BM_ParseCgiOutput(benchmark::State &state)
{
    const std::string output =
        CgiOutputOf(benchcorpus::corpusOr(benchcorpus::generatePhp(std::size_t(state.range(0)))));
    for (auto _ : state) {
        TCgiResponse response;
        benchmark::DoNotOptimize(ParseCgiOutput(output, response));
        benchmark::DoNotOptimize(response.Body.data());
    }
    // Only the header lines are parsed; the body is copied once as it stands.
    // Counted in responses, with the body's size in the name of the case.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseCgiOutput)->Arg(1 << 10)->Arg(64 << 10)->ArgName("body_bytes");

void BM_MapRequestPath(benchmark::State &state)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("site/sub/deeper");
    QFile file(dir.filePath("site/sub/deeper/page.php"));
    file.open(QIODevice::WriteOnly);
    file.write(benchcorpus::generatePhp(4096));
    file.close();
    const TDocumentRoot root(dir.filePath("site").toStdString());
    const std::vector<std::string> index{"index.php", "index.html"};
    const std::string target = "/sub/./deeper/../deeper/page.php?a=1&b=%41";
    for (auto _ : state) {
        TPathMapping mapping = MapRequestPath(root, target, index);
        if (mapping.Kind != TPathMapping::EKind::pmFile)
            state.SkipWithError("not mapped");
        benchmark::DoNotOptimize(mapping.Size);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapRequestPath);

// The process part of a CGI run with a program that does nothing: what the
// runner adds to the interpreter's own start.
void BM_ChildProcessRun(benchmark::State &state)
{
    const std::string output(1024, 'x');
    for (auto _ : state) {
        TChildProcess child;
        child.Program = "/bin/true";
        child.Environment = {"A=1"};
        if (!child.Start() || child.Finish(TChildProcess::DeadlineAfter(std::chrono::seconds(5))) !=
                                  TChildProcess::EChildEnd::ceExited)
            state.SkipWithError("run failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChildProcessRun)->UseRealTime();

} // namespace
