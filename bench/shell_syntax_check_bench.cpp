// The syntax check of a 10,000-line PHP file from the main window's command to
// the messages in the output window, against the interpreter's own run of the
// same check (started directly, without Qt). The counter "added_ms" is what the
// program adds per check: writing the copy of unsaved text (argument 1), the
// process start through QProcess, reading and listing the messages.

#include "BenchApp.h"
#include "BenchCorpus.h"
#include "editor/CustomVeEdit.h"
#include "platform/Paths.h"
#include "shell/EditorForm.h"
#include "shell/MainForm.h"
#include "tools/OutputForm.h"
#include "shell/Startup.h"
#include "http/SyntaxCheck.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QListWidget>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

QApplication &app() { return BenchApp<QApplication>(); }

constexpr int kLines = 10000;

QByteArray TenThousandLines()
{
    QByteArray text = "<?php\n";
    for (int i = 1; text.count('\n') < kLines - 1; ++i)
        text += "function f" + QByteArray::number(i) + "($a, $b = 2)\n{\n    $c = $a * $b + " + QByteArray::number(i) +
                ";\n    return \"v$c\";\n}\n";
    return text;
}

// The interpreter's own time: the same command started with posix_spawn, its
// output read from a pipe until it ends.
double InterpreterAloneMs(const QString &interpreter, const QString &file)
{
    const QStringList arguments = SyntaxCheckArguments(interpreter, file);
    std::vector<std::string> strings;
    for (const QString &argument : arguments)
        strings.push_back(argument.toStdString());
    std::vector<char *> argv;
    for (std::string &text : strings)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    // In the file's folder, as the program runs it.
    const std::string folder = QFileInfo(file).absolutePath().toStdString();
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[4096];
    while (!failed && read(fds[0], buffer, sizeof buffer) > 0) {
    }
    close(fds[0]);
    int status = 0;
    if (!failed)
        waitpid(pid, &status, 0);
    return failed ? -1 : std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_SyntaxCheck10kLines(benchmark::State &state)
{
    app();
    const QString php = QStandardPaths::findExecutable(QStringLiteral("php-cgi"));
    if (php.isEmpty()) {
        state.SkipWithError("php-cgi is not installed");
        return;
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const bool modified = state.range(0) != 0;
    const QString file = benchcorpus::writeTemp(TenThousandLines(), QStringLiteral("syntax_check_bench.php"));

    auto form = std::make_unique<TMainForm>(ProgramFolder());
    Environment.CgiPath = php;
    TEditorForm *document = form->LoadFile(file);
    if (!document) {
        state.SkipWithError("the file did not open");
        return;
    }
    if (modified) {
        document->Editor->SetCaretXY(BufferCoord(1, 2));
        document->Editor->SetSelTextExternal(QStringLiteral("// edited\n"));
    }
    // The file the interpreter reads: the document's, or the copy of its unsaved text.
    const QString checked = modified ? TEditorForm::TemporaryFileName(file) : file;
    QListWidget *messages = form->OutputForm->MessageListBox;
    QEventLoop loop;
    QObject::connect(messages->model(), &QAbstractItemModel::rowsInserted, &loop, &QEventLoop::quit);

    // One check first, so that the copy of unsaved text exists for the first
    // run of the interpreter alone.
    form->acSyntaxCheck->trigger();
    loop.exec();

    // Each check is paired with a run of the interpreter alone right before
    // it; the machine's load moves both alike, and the medians of the pairs
    // leave out the runs it disturbed most.
    std::vector<double> alone, whole, added;
    for (auto _ : state) {
        // Which of the two runs first alternates.
        const bool aloneFirst = alone.size() % 2 == 0;
        double interpreterMs = 0;
        state.PauseTiming();
        if (aloneFirst)
            interpreterMs = InterpreterAloneMs(php, checked);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        form->acSyntaxCheck->trigger();
        loop.exec();
        const double checkMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (!aloneFirst)
            interpreterMs = InterpreterAloneMs(php, checked);
        state.ResumeTiming();
        if (messages->count() != 1 || !messages->item(0)->text().startsWith(QString::fromUtf16(kNoSyntaxErrors)))
            state.SkipWithError("the check did not pass");
        alone.push_back(interpreterMs);
        whole.push_back(checkMs);
        added.push_back(checkMs - interpreterMs);
    }
    state.counters["interpreter_ms"] = Median(alone);
    state.counters["check_ms"] = Median(whole);
    state.counters["added_ms"] = Median(added);
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
    for (TEditorForm *open : form->DocumentWindows()) {
        open->Editor->SetModified(false);
        delete open->parentWidget();
    }
}
// Wall time: the check runs in another process, and this thread mostly waits.
BENCHMARK(BM_SyntaxCheck10kLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

} // namespace
