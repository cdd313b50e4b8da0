// Auto-correction against a small editor stand-in over the real line buffer.

#include "editcore/VeAutoCorrect.h"
#include "text/VeEditStringList.h"
#include "text/VeEditSearch.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace autocorrect_test {

namespace {

// Plays the editor: a caret, a one-line selection, hooked command handlers,
// the keyboard handler's mouse-down chain, and one undo step per
// SetSelTextExternal.
class FakeEditor : public TVeAutoCorrectTarget
{
public:
    // The buffer starts with one empty line so that LineText(1) and lines.Get(0) are valid before
    // anything is typed; Command indexes caret.Line - 1 with no bounds check.
    FakeEditor() : object(new QObject) { lines.Add(QString()); }

    QObject *TargetObject() override { return object.get(); }
    // Registering a handler that is already present keeps one copy, so the
    // EditorHooksAndItsDestruction test can call SetEditor twice with the same editor and still
    // count one handler.
    void RegisterCommandHandler(const TVeHookedCommandEvent &handler, void *) override
    {
        for (const auto &h : handlers)
            if (h == handler)
                return;
        handlers.push_back(handler);
    }
    void UnregisterCommandHandler(const TVeHookedCommandEvent &handler) override
    {
        // Removes every entry equal to handler; unregistering one that was never added changes
        // nothing.
        std::erase_if(handlers, [&](const TVeHookedCommandEvent &h) { return h == handler; });
    }
    void AddMouseDownHandler(const TVeMouseDownHandler &handler) override { kbd.AddMouseDownHandler(handler); }
    void RemoveMouseDownHandler(const TVeMouseDownHandler &handler) override { kbd.RemoveMouseDownHandler(handler); }
    TBufferCoord CaretXY() const override { return caret; }
    void SetCaretXY(TBufferCoord value) override { caret = value; }
    QString LineText(int line) const override
    {
        // Lines are 1-based here, and any line outside 1..Count yields an empty string rather than
        // reaching the list.
        return line >= 1 && line <= lines.Count() ? lines.Get(line - 1) : QString();
    }
    bool ReadOnly() const override { return readOnly; }
    bool IsWordBreakChar(QChar c) const override { return TVeEditSearch::IsWordBreakChar(c.unicode()); }
    void BeginUpdate() override { ++updates; }
    void EndUpdate() override { --updates; }
    void SetBlockBegin(TBufferCoord value) override { blockBegin = value; }
    void SetBlockEnd(TBufferCoord value) override { blockEnd = value; }
    // Replaces blockBegin..blockEnd on one line, records the line and caret as they were as one
    // undo step, and puts the caret after the new text. Example: "teh" with block (1,1)..(4,1) and
    // text "the" replaces 3 units at index 0, giving "the" and caret (4,1).
    void SetSelTextExternal(const QString &text) override
    {
        // Only single-line replacements are modelled; a block spanning lines fails the test
        // instead of being applied.
        EXPECT_EQ(blockBegin.Line, blockEnd.Line);
        EXPECT_GT(updates, 0) << "edits happen inside the paint lock";
        const int index = blockBegin.Line - 1;
        QString line = lines.Get(index);
        // The step is pushed before the line changes so Undo restores the earlier text, which is
        // why the undo test sees "the adn" as the saved line.
        undo.push_back({index, line, caret});
        // Char is 1-based, so blockBegin.Char - 1 is the string index and the difference of the
        // two Chars is the number of units replaced.
        line.replace(blockBegin.Char - 1, blockEnd.Char - blockBegin.Char, text);
        lines.Put(index, line);
        caret = BufferCoord(blockBegin.Char + int(text.size()), blockBegin.Line);
        modified = true;
    }

    // A command through the hooked handlers, then (unless handled) executed.
    void Command(TVeEditorCommand command, QChar ch = QChar())
    {
        // Any hooked handler may set handled to swallow the command, and then the fake editor does
        // nothing more with it.
        bool handled = false;
        // The handlers are called over a copy of the list, so a handler that registers or
        // unregisters during the call cannot disturb the loop.
        for (const auto &h : std::vector<TVeHookedCommandEvent>(handlers))
            h(object.get(), false, handled, command, ch, nullptr, nullptr);
        if (handled)
            return;
        // Only typing, tab and line break change the buffer; other commands such as
        // ecDeleteLastChar or ecEditorTop reach the handlers and are otherwise ignored, which is
        // why the table's backspace case leaves "teh" as typed.
        if (command == ecChar || command == ecTab) {
            QString line = lines.Get(caret.Line - 1);
            line.insert(caret.Char - 1, command == ecTab ? QChar(u'\t') : ch);
            lines.Put(caret.Line - 1, line);
            ++caret.Char;
        } else if (command == ecLineBreak) {
            const QString line = lines.Get(caret.Line - 1);
            // The caret line is split: its left part stays, the rest becomes a new line after it,
            // and the caret goes to column 1 of that line; Text() joins lines with "\r\n", as the
            // ecLineBreak case expects.
            lines.Put(caret.Line - 1, line.left(caret.Char - 1));
            lines.Insert(caret.Line, line.mid(caret.Char - 1));
            caret = BufferCoord(1, caret.Line + 1);
        }
    }
    void Type(const QString &text)
    {
        for (QChar c : text)
            Command(ecChar, c);
    }
    // Runs the keyboard handler's mouse-down chain with the left button, the way a click in the
    // editor would reach the component's mouse-down hook.
    void Click() { kbd.ExecuteMouseDown(object.get(), mbLeft, 0, 10, 10); }
    // Pops the last step recorded by SetSelTextExternal and restores that line and caret; typing
    // records no steps, so only corrections can be undone here, and an empty list fails the test.
    void Undo()
    {
        ASSERT_FALSE(undo.empty());
        lines.Put(undo.back().line, undo.back().text);
        caret = undo.back().caret;
        undo.pop_back();
    }
    QString Text() const { return lines.Text(); }

    // One undo record: the 0-based line index, the line text before the edit and the caret before
    // it.
    struct Step {
        int line;
        QString text;
        TBufferCoord caret;
    };
    // Handed out as TargetObject and as the sender of every command and click; resetting it is how
    // a test makes the editor's object go away first.
    std::unique_ptr<QObject> object;
    TVeEditStringList lines;
    TVeEditKbdHandler kbd;
    std::vector<TVeHookedCommandEvent> handlers;
    TBufferCoord caret = BufferCoord(1, 1);
    TBufferCoord blockBegin, blockEnd;
    std::vector<Step> undo;
    // BeginUpdate count minus EndUpdate count; SetSelTextExternal requires it to be positive.
    int updates = 0;
    bool readOnly = false;
    // Set by every SetSelTextExternal and never cleared.
    bool modified = false;
};

struct Fixture {
    // Each item is added as a raw list line, original and correction split by a tab, before
    // SetEditor hooks the component to the editor.
    Fixture(std::initializer_list<const char16_t *> items)
    {
        for (const char16_t *item : items)
            ac.Items()->Add(QString::fromUtf16(item));
        ac.SetEditor(&editor);
    }
    FakeEditor editor;
    TVeAutoCorrect ac;
};

} // namespace

// Each case types a token and then sends a finishing command; the result shows whether and how the
// token was corrected. With both case options, "Teh" becomes "The" and "TEH" becomes "THE", while
// the mixed "tEh" gets the correction as written.
TEST(AutoCorrect, TypingTable)
{
    struct Case {
        const char16_t *typed;
        TVeEditorCommand finish;
        const char16_t *finishChar;
        bool ignoreCase;
        bool maintainCase;
        const char16_t *result;
    };
    const Case cases[] = {
        {u"teh", ecChar, u" ", true, true, u"the "},
        {u"Teh", ecChar, u" ", true, true, u"The "},
        {u"TEH", ecChar, u" ", true, true, u"THE "},
        {u"tEh", ecChar, u" ", true, true, u"the "},       // no case form to keep: as written
        {u"TEH", ecChar, u" ", true, false, u"the "},      // case not kept
        {u"Teh", ecChar, u" ", false, true, u"Teh "},      // case matters
        {u"tehx", ecChar, u" ", true, true, u"tehx "},     // the whole token must match
        {u"xteh", ecChar, u" ", true, true, u"xteh "},
        {u"a teh", ecChar, u",", true, true, u"a the,"},
        {u"teh", ecChar, u"x", true, true, u"tehx"},       // not a word break: nothing checked
        {u"teh", ecChar, u"_", true, true, u"teh_"},
        {u"teh", ecTab, u"", true, true, u"the\t"},
        {u"teh", ecLineBreak, u"", true, true, u"the\r\n"},
        {u"teh", ecDeleteLastChar, u"", true, true, u"teh"}, // other commands are not watched
    };
    for (const Case &c : cases) {
        // A fresh fixture per case keeps corrections and options from carrying over; the single
        // item replaces "teh" with "the".
        Fixture f{u"teh\tthe"};
        TAsVeAutoCorrectOptions options;
        if (c.ignoreCase)
            options.Include(ascoIgnoreCase);
        if (c.maintainCase)
            options.Include(ascoMaintainCase);
        f.ac.SetOptions(options);
        f.editor.Type(QString::fromUtf16(c.typed));
        const QString finish = QString::fromUtf16(c.finishChar);
        // Tab and line break carry no character, so an empty finishChar becomes a null QChar.
        f.editor.Command(c.finish, finish.isEmpty() ? QChar() : finish[0]);
        EXPECT_EQ(f.editor.Text(), QString::fromUtf16(c.result)) << QString::fromUtf16(c.typed).toStdString();
    }
}

TEST(AutoCorrect, CorrectionIsOneUndoStepAndFirstItemWins)
{
    // Two items share the original "teh"; getting "the" rather than "THX" shows the earlier one in
    // the list is applied.
    Fixture f{u"teh\tthe", u"teh\tTHX", u"adn\tand"};
    int corrected = 0;
    f.ac.OnCorrected = [&](QObject *sender) {
        EXPECT_EQ(sender, &f.ac);
        ++corrected;
    };
    f.editor.Type(QStringLiteral("teh adn "));
    EXPECT_EQ(f.editor.Text(), QStringLiteral("the and "));
    // Two words corrected make two steps; the typed characters themselves add none.
    EXPECT_EQ(f.editor.undo.size(), 2u);
    EXPECT_TRUE(f.editor.modified);
    EXPECT_EQ(corrected, 2);
    // The saved line lacks the final space, so the correction runs before the break character is
    // inserted.
    EXPECT_EQ(f.editor.undo.back().text, QStringLiteral("the adn")) << "the step holds the word and nothing else";
    // OnCorrected fires after the items were tried, corrected or not.
    f.editor.Type(QStringLiteral("ok "));
    // "ok" matches no item, yet OnCorrected still fires.
    EXPECT_EQ(corrected, 3);
    // A break right after a break has no token: no items tried.
    f.editor.Type(QStringLiteral(" "));
    EXPECT_EQ(corrected, 3);
}

TEST(AutoCorrect, EventAbortReadOnlyAndDisabled)
{
    Fixture f{u"teh\tthe", u"teh\tTEH2"};
    std::vector<QString> asked;
    f.ac.OnAutoCorrect = [&](QObject *, const QString &original, const QString &correction, int line, int column,
                             TAutoCorrectAction &action) {
        // Each offer is recorded as original>correction@line:column; "1:4" matches the caret (4,
        // 1) as the space arrives, and the correction is already in the typed word's case form.
        asked.push_back(original + u'>' + correction + u'@' + QString::number(line) + u':' + QString::number(column));
        // Refusing an offer lets the next item for the same word be offered, so both are asked and
        // the text stays as typed.
        action = aaAbort;
    };
    f.editor.Type(QStringLiteral("Teh "));
    // Both items were offered and refused.
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("teh>The@1:4"), QStringLiteral("teh>Teh2@1:4")}));
    EXPECT_EQ(f.editor.Text(), QStringLiteral("Teh "));
    f.ac.OnAutoCorrect = nullptr;

    // A read-only editor gets no corrections, and neither does a disabled component; once
    // re-enabled, the next word is corrected again.
    f.editor.readOnly = true;
    f.editor.Type(QStringLiteral("teh "));
    EXPECT_EQ(f.editor.Text(), QStringLiteral("Teh teh "));
    f.editor.readOnly = false;
    f.ac.SetEnabled(false);
    f.editor.Type(QStringLiteral("teh "));
    EXPECT_EQ(f.editor.Text(), QStringLiteral("Teh teh teh "));
    f.ac.SetEnabled(true);
    f.editor.Type(QStringLiteral("teh "));
    EXPECT_EQ(f.editor.Text(), QStringLiteral("Teh teh teh the "));
}

TEST(AutoCorrect, ItemsSplitAtTheLastSeparator)
{
    TVeAutoCorrect ac;
    QString original, correction;
    // The split is at the last separator: "a\tb\tc" gives original "a\tb" and correction "c"; with
    // no separator the whole item is the original and the correction is empty.
    ac.SplitItem(QStringLiteral("a\tb\tc"), original, correction);
    EXPECT_EQ(original, QStringLiteral("a\tb"));
    EXPECT_EQ(correction, QStringLiteral("c"));
    ac.SplitItem(QStringLiteral("alone"), original, correction);
    EXPECT_EQ(original, QStringLiteral("alone"));
    EXPECT_EQ(correction, QString());
    // With '=' as separator the tab is an ordinary character and stays in the original.
    ac.SetItemSepChar(u'=');
    ac.SplitItem(QStringLiteral("a\tb=c"), original, correction);
    EXPECT_EQ(original, QStringLiteral("a\tb"));

    // The text to replace may hold the separator: a line correction finds it.
    Fixture f{u"a\tb\tc"};
    // OR-ing keeps whatever options are already set and adds correction on mouse-down.
    f.ac.SetOptions(f.ac.Options() | ascoCorrectOnMouseDown);
    // Writing the line directly bypasses the hooks, so no typing correction touches it.
    f.editor.lines.Put(0, QStringLiteral("x a\tb y"));
    // The fake ignores ecEditorTop, but the command still passes through the hooked handlers,
    // which is what gives the click a line to work on.
    f.editor.Command(ecEditorTop);
    f.editor.Click();
    EXPECT_EQ(f.editor.Text(), QStringLiteral("x c y"));
}

TEST(AutoCorrect, WholeWordSearch)
{
    TVeAutoCorrect ac;
    // The arguments after the start index decide case matching and whole-word matching; the result
    // is a 0-based index or -1.
    EXPECT_EQ(ac.CorrectItemStart(QStringLiteral("teh"), QStringLiteral("teh"), 0, true, true), 0);
    // The hit at 0 is followed by "x" and so is no whole word; the search goes on and finds 5.
    EXPECT_EQ(ac.CorrectItemStart(QStringLiteral("tehx teh"), QStringLiteral("teh"), 0, true, true), 5);
    EXPECT_EQ(ac.CorrectItemStart(QStringLiteral("xteh"), QStringLiteral("teh"), 0, true, true), -1);
    EXPECT_EQ(ac.CorrectItemStart(QStringLiteral("  TEH."), QStringLiteral("teh"), 0, false, true), 2);
    EXPECT_EQ(ac.CorrectItemStart(QStringLiteral("  TEH."), QStringLiteral("teh"), 0, true, true), -1);
    // Searching from index 1 skips the first "teh" and finds the second at 4.
    EXPECT_EQ(ac.CorrectItemStart(QStringLiteral("teh teh"), QStringLiteral("teh"), 1, true, true), 4);
    EXPECT_EQ(ac.CorrectItemStart(QStringLiteral("xteh"), QStringLiteral("teh"), 0, true, false), 1);
    EXPECT_EQ(ac.CorrectItemStart(QStringLiteral("abc"), QString(), 0, true, true), -1);
}

TEST(AutoCorrect, MouseDownCorrectsTheLastLineAsOneEdit)
{
    Fixture f{u"teh\tthe", u"ab\tabab"};
    f.ac.SetOptions(f.ac.Options() | ascoCorrectOnMouseDown);
    // No command has passed the hooks yet, so the click has no line and records no step.
    f.editor.Click(); // no line remembered yet
    EXPECT_TRUE(f.editor.undo.empty());
    f.editor.Type(QStringLiteral("Teh cat, tehx teh"));
    f.editor.Command(ecLineBreak);
    f.editor.Type(QStringLiteral("ab ab"));
    // As typed, without the typing corrections.
    f.editor.lines.Put(0, QStringLiteral("Teh cat, tehx teh"));
    f.editor.lines.Put(1, QStringLiteral("ab ab"));
    f.editor.caret = BufferCoord(6, 2);
    std::vector<QString> asked;
    f.ac.OnAutoCorrect = [&](QObject *, const QString &original, const QString &correction, int line, int column,
                             TAutoCorrectAction &) {
        asked.push_back(original + u'>' + correction + u'@' + QString::number(line) + u':' + QString::number(column));
    };
    const std::size_t stepsBefore = f.editor.undo.size();
    f.editor.Click();
    // The second item applies to the caret line; its correction holds its own
    // text, and one pass over the line ends it.
    EXPECT_EQ(f.editor.lines.Get(1), QStringLiteral("abab abab"));
    // The event is asked once for the whole line, with the line before and after and column 0.
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("ab ab>abab abab@2:0")}));
    // The whole line is replaced by one SetSelTextExternal, so it is one undo step.
    EXPECT_EQ(f.editor.undo.size(), stepsBefore + 1);
    EXPECT_EQ(f.editor.caret, BufferCoord(6, 2)) << "the caret stays";

    // Every occurrence on the line, each in its own case form.
    f.editor.caret = BufferCoord(1, 1);
    f.editor.Command(ecRight);
    f.editor.Click();
    EXPECT_EQ(f.editor.lines.Get(0), QStringLiteral("The cat, tehx the"));
    // One Undo restores all three words at once.
    f.editor.Undo();
    EXPECT_EQ(f.editor.lines.Get(0), QStringLiteral("Teh cat, tehx teh"));

    // An abort leaves the line alone; without the option nothing is tried.
    f.ac.OnAutoCorrect = [](QObject *, const QString &, const QString &, int, int, TAutoCorrectAction &a) {
        a = aaAbort;
    };
    f.editor.Click();
    EXPECT_EQ(f.editor.lines.Get(0), QStringLiteral("Teh cat, tehx teh"));
    f.ac.OnAutoCorrect = nullptr;
    // Setting only ascoIgnoreCase drops mouse-down correction, so the click tries nothing.
    f.ac.SetOptions(TAsVeAutoCorrectOptions{ascoIgnoreCase});
    f.editor.Click();
    EXPECT_EQ(f.editor.lines.Get(0), QStringLiteral("Teh cat, tehx teh"));
}

TEST(AutoCorrect, EditorHooksAndItsDestruction)
{
    auto editor = std::make_unique<FakeEditor>();
    TVeAutoCorrect ac;
    ac.SetEditor(editor.get());
    // A second SetEditor with the same editor leaves one command handler and one mouse-down
    // handler.
    ac.SetEditor(editor.get());
    EXPECT_EQ(editor->handlers.size(), 1u);
    EXPECT_EQ(editor->kbd.MouseDownHandlerCount(), 1);
    ac.SetEditor(nullptr);
    EXPECT_EQ(editor->handlers.size(), 0u);
    EXPECT_EQ(editor->kbd.MouseDownHandlerCount(), 0);
    ac.SetEditor(editor.get());
    // Destroying the editor's QObject clears the component's editor before the FakeEditor itself
    // is freed, so the SetEditor(nullptr) that follows has no editor left to touch.
    editor->object.reset(); // the editor's object goes first
    EXPECT_EQ(ac.Editor(), nullptr);
    editor.reset();
    ac.SetEditor(nullptr);

    // A component that goes first unhooks itself.
    FakeEditor other;
    {
        TVeAutoCorrect temporary;
        // Destroying the component at the end of this scope removes both of its hooks from the
        // editor that outlives it.
        temporary.SetEditor(&other);
    }
    EXPECT_EQ(other.handlers.size(), 0u);
    EXPECT_EQ(other.kbd.MouseDownHandlerCount(), 0);
}

TEST(AutoCorrect, ListLoadAndSaveInAllFourEncodings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The middle line holds U+00E7, so the UTF-8, UTF-16 and Latin-1 bytes all differ.
    const QString text = QStringLiteral("teh\tthe\r\nfa\u00e7ade\tfa\u00e7ade\r\nadn\tand");
    struct Case {
        TUnicodeSaveFormat format;
        QByteArray bytes;
    };
    // The expected UTF-16 files start with their byte-order marks and are built one code unit at a
    // time in each byte order.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : text) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    const Case cases[] = {
        {usfUTF16LE, le},
        {usfUTF16BE, be},
        {usfUTF8, QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {usfAnsi, text.toLatin1()}, // windows-1252 agrees with Latin-1 here
    };
    for (const Case &c : cases) {
        // The format's number goes into each file name so the cases do not overwrite each other.
        const QString in = dir.filePath(QStringLiteral("in%1.dat").arg(int(c.format)));
        const QString out = dir.filePath(QStringLiteral("autocorrect%1.dat").arg(int(c.format)));
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        TVeAutoCorrect ac;
        ASSERT_TRUE(ac.LoadFromList(in));
        ASSERT_EQ(ac.Items()->Count(), 3);
        EXPECT_EQ(ac.Items()->Get(1), QStringLiteral("fa\u00e7ade\tfa\u00e7ade"));
        // The encoding found on load is kept, and saving writes the same bytes back.
        EXPECT_EQ(ac.Items()->SaveFormat(), c.format);
        ac.SaveToList(out);
        QFile saved(out);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), c.bytes) << int(c.format);
    }
    // A list never loaded is written as UTF-16 little-endian with its mark.
    TVeAutoCorrect fresh;
    fresh.Items()->SetText(text);
    fresh.SaveToList(dir.filePath(QStringLiteral("fresh.dat")));
    QFile saved(dir.filePath(QStringLiteral("fresh.dat")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), le);
}

TEST(AutoCorrect, MissingOrBadListLosesNothing)
{
    QTemporaryDir dir;
    TVeAutoCorrect ac;
    ac.Items()->Add(QStringLiteral("teh\tthe"));
    // A missing file or a folder only makes LoadFromList return false.
    EXPECT_FALSE(ac.LoadFromList(dir.filePath(QStringLiteral("autocorrect.dat"))));
    EXPECT_FALSE(ac.LoadFromList(dir.path())); // a folder is no list
    const QString bad = dir.filePath(QStringLiteral("bad.dat"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A UTF-16 little-endian mark followed by an odd number of bytes makes LoadFromList throw
    // EVeError.
    file.write("\xFF\xFE\x41\x00\x42");
    file.close();
    try {
        ac.LoadFromList(bad);
        FAIL() << "no error";
    } catch (const EVeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Number of chars must be a multiple of 2"));
    }
    // After all three failures the item added before is still the only one.
    ASSERT_EQ(ac.Items()->Count(), 1);
    EXPECT_EQ(ac.Items()->Get(0), QStringLiteral("teh\tthe"));
}

} // namespace autocorrect_test
