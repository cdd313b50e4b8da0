// Speed of the search engines over a 100 MB text already in the line buffer,
// walked line by line as the editor's search and replace does. Bytes are the
// text's characters (its size as an 8-bit file; the buffer holds twice as many
// bytes in UTF-16). VANTORA_BENCH_CORPUS replaces the generated prose. For
// reference, grep -cF counts a word in the same text as a file (from the page
// cache) in the same run; and the floor: reading every unit of every line.

#include "BenchCorpus.h"
#include "editcore/VeEditCore.h"
#include "text/VeEditRegexSearch.h"
#include "text/VeEditSearch.h"
#include "text/VeEditStringList.h"
#include "editcore/VeSearchReplace.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace {

// Built once on first call and shared by the line buffer and the grep benchmark, so both read the
// same bytes; 100u << 20 asks benchcorpus::generateText for 104,857,600 bytes when
// benchcorpus::corpusOr has no corpus to return instead.
QByteArray &Source()
{
    static QByteArray text = benchcorpus::corpusOr(benchcorpus::generateText(100u << 20));
    return text;
}

// Built once from Source() and reused by every benchmark; QString::fromLatin1 turns each byte into
// exactly one UTF-16 unit, so the buffer's character count matches the source's byte count.
TVeEditStringList &Buffer()
{
    static const std::unique_ptr<TVeEditStringList> lines = [] {
        auto list = std::make_unique<TVeEditStringList>();
        list->SetTextStr(QString::fromLatin1(Source()));
        return list;
    }();
    return *lines;
}

// Computed once and used as the bytes-processed unit: each line's length plus one for its line
// break, so lines "ab" and "c" give 2 + 1 + 1 + 1 = 5.
qint64 Characters()
{
    static const qint64 count = [] {
        qint64 n = 0;
        TVeEditStringList &lines = Buffer();
        for (int i = 0; i < lines.Count(); ++i)
            n += lines.GetView(i).size() + 1;
        return n;
    }();
    return count;
}

void Walk(benchmark::State &state, TVeEditSearchCustom &engine, const QString &pattern, TVeSearchOptions options)
{
    TVeEditStringList &lines = Buffer();
    engine.SetOptions(options);
    engine.SetPattern(pattern);
    const int count = lines.Count();
    qint64 hits = 0;
    // Only the buffer walk is timed; the engine is set up once before the loop.
    for (auto _ : state) {
        // Reset on each pass, so the matches counter reports one walk of the text rather than a
        // sum over all iterations.
        hits = 0;
        for (int i = 0; i < count; ++i)
            hits += engine.FindAll(lines.GetView(i));
        // Keeps the compiler from dropping the search calls, whose only result is this sum.
        benchmark::DoNotOptimize(hits);
    }
    state.counters["matches"] = double(hits);
    // Counted in characters rather than the UTF-16 bytes the buffer holds, so the rate compares
    // directly with grep's, which reads the same text as an 8-bit file.
    state.SetBytesProcessed(state.iterations() * Characters());
}

void BM_PlainNoHit(benchmark::State &state)
{
    TVeEditSearch engine;
    Walk(state, engine, QStringLiteral("zebras"), TVeSearchOptions(soMatchCase));
}
// An empty option set has no soMatchCase, so this runs the same kind of search as BM_PlainNoHit
// but ignoring case.
void BM_PlainNoHitIgnoreCase(benchmark::State &state)
{
    TVeEditSearch engine;
    Walk(state, engine, QStringLiteral("Zebras"), {});
}
// soWholeWord alone, so the word test is added to the ignore-case search.
void BM_PlainNoHitWholeWordIgnoreCase(benchmark::State &state)
{
    TVeEditSearch engine;
    Walk(state, engine, QStringLiteral("Zebras"), TVeSearchOptions(soWholeWord));
}
void BM_PlainWord(benchmark::State &state)
{
    TVeEditSearch engine;
    Walk(state, engine, QStringLiteral("editor"), TVeSearchOptions(soMatchCase));
}
void BM_RegexPrefixNoHit(benchmark::State &state)
{
    TVeEditRegexSearch engine;
    Walk(state, engine, QStringLiteral("zebra[a-z]*s"), {});
}
// The doubled backslash leaves \b in the regex itself, so "editor" and "edited" match only where a
// word boundary follows.
void BM_RegexPrefixWord(benchmark::State &state)
{
    TVeEditRegexSearch engine;
    Walk(state, engine, QStringLiteral("edit(or|ed)\\b"), TVeSearchOptions(soMatchCase));
}
// The pattern opens with a character class, so no single fixed character leads it, unlike
// "zebra[a-z]*s".
void BM_RegexNoPrefixNoHit(benchmark::State &state)
{
    TVeEditRegexSearch engine;
    Walk(state, engine, QStringLiteral("[zZ]ebra"), TVeSearchOptions(soMatchCase));
}

} // namespace

BENCHMARK(BM_PlainNoHit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNoHitIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNoHitWholeWordIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexPrefixNoHit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexPrefixWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexNoPrefixNoHit)->Unit(benchmark::kMillisecond);

namespace {
// The floor: reading every unit of every line once.
void BM_ReadEveryUnit(benchmark::State &state)
{
    TVeEditStringList &lines = Buffer();
    const int count = lines.Count();
    for (auto _ : state) {
        unsigned n = 0;
        for (int i = 0; i < count; ++i) {
            const QStringView v = lines.GetView(i);
            // Summing every unit's code forces each one to be loaded; unsigned overflow simply
            // wraps, which is well defined.
            for (QChar c : v)
                n += c.unicode();
        }
        benchmark::DoNotOptimize(n);
    }
    // Same character measure as Walk, so this row is the floor under the search rows.
    state.SetBytesProcessed(state.iterations() * Characters());
}
} // namespace
BENCHMARK(BM_ReadEveryUnit)->Unit(benchmark::kMillisecond);

namespace {

// A line buffer with a caret and a one-line selection: enough of an editor for
// the search-and-replace walk (no undo recording, no painting).
class BufferTarget : public TVeSearchReplaceTarget
{
public:
    // Lines are held 0-based while the coordinates are 1-based (Char and Line), hence the "- 1"
    // wherever a coordinate indexes the list.
    TVeEditStringList lines;
    TBufferCoord caret{1, 1}, begin{1, 1}, end{1, 1};

    int LineCount() const override { return lines.Count(); }
    QString LineText(int line) const override { return lines.Get(line - 1); }
    bool SelAvail() const override { return false; }
    TBufferCoord BlockBegin() const override { return begin; }
    TBufferCoord BlockEnd() const override { return end; }
    TVeSelectionMode ActiveSelectionMode() const override { return smNormal; }
    TBufferCoord CaretXY() const override { return caret; }
    void SetCaretXY(TBufferCoord value) override { caret = value; }
    void SetBlockEnd(TBufferCoord value) override { end = value; }
    // Records the match and leaves the caret at its end; the flag is ignored.
    void SelectFound(TBufferCoord b, TBufferCoord e, bool) override
    {
        begin = b;
        end = caret = e;
    }
    // Replaces the text between begin and end on begin's line only, then puts the caret just after
    // the inserted text: begin.Char 5 and end.Char 7 remove "a " at index 4, insert "a, ", and
    // give caret Char 5 + 3 = 8.
    void SetSelTextExternal(const QString &text) override
    {
        QString line = lines.Get(begin.Line - 1);
        line.replace(begin.Char - 1, end.Char - begin.Char, text);
        lines.Put(begin.Line - 1, line);
        caret = end = BufferCoord(begin.Char + int(text.size()), begin.Line);
    }
    bool HasReplaceTextHandler() const override { return false; }
    // Reports no handler, and answers raReplace should the callback be called anyway.
    TVeReplaceAction DoOnReplaceText(const QString &, const QString &, int, int) override { return raReplace; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void BeginUndoBlock() override {}
    void EndUndoBlock() override {}
    void TransientOperation(bool) override {}
};

// Replace-all of 100,000 matches (ten on each of 10,000 lines) by a longer text.
void ReplaceAll(benchmark::State &state, TVeEditSearchCustom &engine, const QString &search, const QString &replace)
{
    QString text;
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("alpha beta gamma delta zeta eta theta iota kappa sigma omega\n");
    for (auto _ : state) {
        // A fresh buffer each pass, outside the timing: after one replace-all no "a " is left
        // (each became "a, "), so a second pass would find none and fail the count check.
        state.PauseTiming();
        BufferTarget target;
        target.lines.SetTextStr(text);
        state.ResumeTiming();
        const int count =
            VeSearchReplace(target, &engine, search, replace, TVeSearchOptions{soReplaceAll, soEntireScope});
        // Any count other than 100,000 marks the run as failed instead of reporting a misleading
        // time.
        if (count != 100000)
            state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_ReplaceAllPlain100k(benchmark::State &state)
{
    TVeEditSearch engine;
    // Each replacement is one character longer, so every line grows by ten characters.
    ReplaceAll(state, engine, QStringLiteral("a "), QStringLiteral("a, "));
}
void BM_ReplaceAllRegex100k(benchmark::State &state)
{
    TVeEditRegexSearch engine;
    // The group keeps the matched word and $1 puts it back before the added comma, giving the same
    // result as the plain replace.
    ReplaceAll(state, engine, QStringLiteral("([a-z]+a) "), QStringLiteral("$1, "));
}

} // namespace
BENCHMARK(BM_ReplaceAllPlain100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllRegex100k)->Unit(benchmark::kMillisecond);

namespace {

// The same replace-all through the editor core: every match selected and
// replaced with its undo records, the whole as one undo step; and that step's
// undo and redo (a step longer than the undo limit is kept whole).
const QString &ReplaceText()
{
    // Built once and shared by the editor benchmarks, and used by the undo check to recover the
    // original first line.
    static const QString text = [] {
        QString t;
        for (int i = 0; i < 10000; ++i)
            t += QStringLiteral("alpha beta gamma delta zeta eta theta iota kappa sigma omega\n");
        return t;
    }();
    return text;
}

// Returns an editor loaded with the shared text; with replaceNow set it also runs the replace-all
// and returns nullptr unless exactly 100,000 replacements were made.
std::unique_ptr<TVeEditCore> ReplacedEditor(TVeEditSearchCustom &engine, const QString &search,
                                            const QString &replace, bool replaceNow)
{
    auto edit = std::make_unique<TVeEditCore>();
    edit->SetText(ReplaceText());
    // The engine is passed by address; in every caller it is declared before the loop and outlives
    // each editor created in it.
    edit->SetSearchEngine(&engine);
    if (replaceNow &&
        edit->SearchReplace(search, replace, TVeSearchOptions{soReplaceAll, soEntireScope}) != 100000)
        return nullptr;
    return edit;
}

void EditorReplaceAll(benchmark::State &state, TVeEditSearchCustom &engine, const QString &search,
                      const QString &replace)
{
    for (auto _ : state) {
        // Building the editor is untimed, and so is destroying it below, so only the replace-all
        // itself is measured.
        state.PauseTiming();
        auto edit = ReplacedEditor(engine, search, replace, false);
        state.ResumeTiming();
        if (edit->SearchReplace(search, replace, TVeSearchOptions{soReplaceAll, soEntireScope}) != 100000)
            state.SkipWithError("wrong count");
        state.PauseTiming();
        edit.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

void EditorReplaceAllUndo(benchmark::State &state, TVeEditSearchCustom &engine, const QString &search,
                          const QString &replace, bool redoToo)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The replace-all is part of the untimed set-up here; only the undo, and the redo when
        // asked, are timed.
        auto edit = ReplacedEditor(engine, search, replace, true);
        if (!edit) {
            state.SkipWithError("wrong count");
            // Stops the loop at once, since each further pass would fail the same way.
            break;
        }
        state.ResumeTiming();
        edit->Undo();
        if (redoToo)
            edit->Redo();
        state.PauseTiming();
        // After redo the first line must start "alpha, beta, "; after undo it must equal the
        // original first line (the text up to the first line break) and nothing may be left to
        // undo, which shows the whole replace-all was undone as one step.
        const bool ok = redoToo ? edit->Lines()->Get(0).startsWith(QStringLiteral("alpha, beta, "))
                                : edit->Lines()->Get(0) == ReplaceText().left(ReplaceText().indexOf(u'\n')) &&
                                      !edit->CanUndo();
        if (!ok)
            state.SkipWithError("undo or redo went wrong");
        edit.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_EditorReplaceAllPlain100k(benchmark::State &state)
{
    TVeEditSearch engine;
    EditorReplaceAll(state, engine, QStringLiteral("a "), QStringLiteral("a, "));
}
void BM_EditorReplaceAllRegex100k(benchmark::State &state)
{
    TVeEditRegexSearch engine;
    EditorReplaceAll(state, engine, QStringLiteral("([a-z]+a) "), QStringLiteral("$1, "));
}
void BM_EditorReplaceAllUndo100k(benchmark::State &state)
{
    TVeEditSearch engine;
    EditorReplaceAllUndo(state, engine, QStringLiteral("a "), QStringLiteral("a, "), false);
}
void BM_EditorReplaceAllUndoRedo100k(benchmark::State &state)
{
    TVeEditSearch engine;
    EditorReplaceAllUndo(state, engine, QStringLiteral("a "), QStringLiteral("a, "), true);
}

// Lines that end in blanks, with trimming on (as shipped): each line's 11
// matches, the last among its end's blanks, replaced and the line trimmed.
void BM_EditorReplaceAllTrimmed110k(benchmark::State &state)
{
    // Each line now ends in two blanks, so "omega" followed by the first blank is an eleventh "a "
    // per line, 110,000 in all.
    static const QString text = [] {
        QString t;
        for (int i = 0; i < 10000; ++i)
            t += QStringLiteral("alpha beta gamma delta zeta eta theta iota kappa sigma omega  \n");
        return t;
    }();
    TVeEditSearch engine;
    for (auto _ : state) {
        state.PauseTiming();
        auto edit = std::make_unique<TVeEditCore>();
        edit->SetText(text);
        // Adds trimming to the editor's current options rather than replacing them.
        edit->SetOptions(edit->Options() | eoTrimTrailingSpaces);
        edit->SetSearchEngine(&engine);
        state.ResumeTiming();
        const TVeSearchOptions all{soReplaceAll, soEntireScope};
        const int count = edit->SearchReplace(QStringLiteral("a "), QStringLiteral("a, "), all);
        // "omega  " becomes "omega,  " and trimming removes the two blanks left after the comma,
        // so the first line must end "sigma, omega,".
        if (count != 110000 || !edit->Lines()->Get(0).endsWith(QStringLiteral("sigma, omega,")))
            state.SkipWithError("wrong replacement");
        state.PauseTiming();
        edit.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 110000);
}

} // namespace
BENCHMARK(BM_EditorReplaceAllPlain100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorReplaceAllTrimmed110k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorReplaceAllRegex100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorReplaceAllUndo100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorReplaceAllUndoRedo100k)->Unit(benchmark::kMillisecond);

namespace {
void BM_GrepFixedNoHit(benchmark::State &state)
{
    // Looked up on the search path; the benchmark is skipped where no grep is found.
    const QString grep = QStandardPaths::findExecutable(QStringLiteral("grep"));
    if (grep.isEmpty()) {
        state.SkipWithError("no grep");
        return;
    }
    // Written once and shared by all iterations, so later passes can read the file from the page
    // cache.
    static const QString file = benchcorpus::writeTemp(Source(), QStringLiteral("search.txt"));
    for (auto _ : state) {
        QProcess process;
        // -c prints a count of matching lines and -F takes the pattern as a fixed string, not a
        // regex.
        process.start(grep, {QStringLiteral("-cF"), QStringLiteral("zebras"), file});
        // -1 waits with no time limit.
        process.waitForFinished(-1);
        benchmark::DoNotOptimize(process.readAllStandardOutput());
    }
    state.SetBytesProcessed(state.iterations() * Source().size());
}
} // namespace
// Real time is used because grep runs in a child process, whose CPU time is not charged to this
// process.
BENCHMARK(BM_GrepFixedNoHit)->Unit(benchmark::kMillisecond)->UseRealTime();
