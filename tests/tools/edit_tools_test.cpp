// The editing tools of the main window on the offscreen platform: the find
// and replace dialogs driving the editor, go to, bookmarks, cut and copy that
// append, tag case, templates, the Insert menu's dialogs and the character
// map, and the document's typing behaviour (closing brackets, the "{" block,
// Shift+Enter). Dialogs are driven as a user would: through their widgets
// while they run modally.

#include "shell/MainForm.h"

#include "editor/CustomVeEdit.h"
#include "highlight/VePHPSyn.h"
#include "highlight/VeSQLSyn.h"
#include "platform/DateTimeFormat.h"
#include "platform/Paths.h"
#include "render/VeQtColor.h"
#include "settings/Configuration.h"
#include "settings/EditorConfiguration.h"
#include "settings/MessageBoxes.h"
#include "tools/CharmapForm.h"
#include "shell/ConfirmationForm.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "findui/GotoForm.h"
#include "tools/GraphicExpertForm.h"
#include "findui/SearchForm.h"
#include "tools/SelectSyntaxForm.h"
#include "shell/Startup.h"
#include "tools/TableExpertForm.h"
#include "tools/TagCaseForm.h"
#include "tools/TemplateForm.h"
#include "common/ToolRun.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QProgressDialog>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <deque>
#include <functional>
#include <memory>

namespace edit_tools_test {

namespace {

// Answers the modal dialogs that open, one step per dialog, in order: each
// step gets the dialog and must close it. Steps left over fail the test.
class ModalScript
{
public:
    // The timer starts at construction, so a script is made before the Exec call that opens the
    // dialog; its ticks keep coming while that dialog runs, because a modal dialog's exec runs a
    // nested event loop that still delivers timer events.
    ModalScript()
    {
        // At 5 ms a step runs soon after its dialog becomes visible; the interval affects only how
        // long a test waits, not which step a dialog gets.
        m_timer.setInterval(5);
        // The lambda captures this; the timer is a member and is destroyed with the script, so no
        // tick can reach a script that is gone.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start();
    }
    // Runs when the script leaves scope at the end of its block: a step still queued means a
    // dialog the test expected never appeared, and the failure reports how many.
    ~ModalScript() { EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " dialog(s) never opened"; }

    // Steps are handed out in the order they are queued, so one Exec call that opens a chain of
    // dialogs, such as the replace dialog followed by its confirmation questions, needs all of its
    // steps queued before that call.
    void Then(std::function<void(QWidget *)> step) { m_steps.push_back(std::move(step)); }
    // Counts the steps that were handed a dialog over the script's whole life; tests compare it
    // after an Exec call to show whether a dialog opened, for example that a read-only editor adds
    // none.
    int Seen() const { return m_seen; }

private:
    // Gives the front step the active modal widget, at most one step per tick. With no modal
    // widget, no step left, or a widget not yet visible, the tick does nothing, so a step never
    // acts on a dialog that is still being set up.
    void Tick()
    {
        // A dialog that is open but has no step left is ignored here, which lets a test answer it
        // by other means, as the searching-box test does with its own timer.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || m_steps.empty() || !modal->isVisible())
            return;
        // The step leaves the queue before it runs: clicking a button inside a step can open the
        // next modal dialog in a nested loop, and the ticks that arrive there must hand that
        // dialog the following step, not this one again.
        auto step = std::move(m_steps.front());
        m_steps.pop_front();
        // Counted before the step runs, so a step that returns only after later dialogs have
        // closed is still counted first.
        ++m_seen;
        step(modal);
    }

    QTimer m_timer;
    // Steps still waiting for a dialog, front first; any left when the script is destroyed fail
    // the test.
    std::deque<std::function<void(QWidget *)>> m_steps;
    int m_seen = 0;
};

// Casts the widget a step was given to the dialog type the step expects; on a mismatch the failure
// names the class of the dialog that actually appeared, so an unexpected dialog shows up by name
// in the output.
template <typename T> T *As(QWidget *widget)
{
    T *result = dynamic_cast<T *>(widget);
    EXPECT_NE(result, nullptr) << "unexpected dialog " << widget->metaObject()->className();
    return result;
}

// Matches the button text exactly, mnemonic ampersand included, so "&Yes" and "Yes" are different
// names; the first match in findChildren order is returned, and when none matches the test fails
// and null comes back.
QPushButton *Button(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// When the button is missing, a QDialog is rejected instead, so its modal loop ends and the Exec
// call under test returns; the missing button has already failed the test through Button.
void Click(QWidget *dialog, const QString &text)
{
    if (QPushButton *button = Button(dialog, text))
        button->click();
    else if (auto *d = qobject_cast<QDialog *>(dialog))
        d->reject();
}

// Each test gets its own temporary configuration, data and file folders, a message presenter that
// records texts instead of showing boxes, and a freshly built, shown main window with its editor
// module.
class EditToolsTest : public ::testing::Test
{
protected:
    // The XDG variables are set before any of the program's objects are built, so the settings and
    // templates written during a test go to this test's temporary folders.
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(m_files.isValid());
        // Paths are converted with QFile::encodeName, the file-name encoding, because the
        // environment holds bytes.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        // Every message text is recorded. Questions get m_questionAnswer, which is No unless a
        // test changes it, and other kinds get Ok. The presenter that was active before is kept so
        // TearDown can restore it.
        m_previousPresenter = SetMessagePresenter([this](TMessageKind kind, const QString &text, const QString &) {
            m_messages.append(text);
            return IsQuestion(kind) ? m_questionAnswer : int(mrOk);
        });
        m_form = std::make_unique<TMainForm>(ProgramFolder());
        // The global is set before DataModuleCreate runs and cleared in TearDown before the module
        // is destroyed, so it does not point at a destroyed module between tests.
        m_module = std::make_unique<TEditorModule>();
        EditorModule = m_module.get();
        m_module->DataModuleCreate();
        // A fixed 900 by 600 size keeps the editor's visible row count and the dialog placement
        // the same from run to run; the tests that grab pixels or check where a dialog lands need
        // a shown window.
        m_form->resize(900, 600);
        m_form->show();
    }

    // The order matters: document windows are deleted through their parent widgets while the
    // module still exists, the global is cleared before the module goes, and then the form goes.
    // The presenter is restored and the confirmation form's shared instance is released, so the
    // next test starts without one.
    void TearDown() override
    {
        for (TEditorForm *form : m_form->DocumentWindows())
            delete form->parentWidget();
        EditorModule = nullptr;
        m_module.reset();
        m_form.reset();
        SetMessagePresenter(m_previousPresenter);
        TConfirmationForm::Release();
    }

    // Creates any folders named in the relative path, writes the bytes and returns the canonical
    // path. That path has symbolic links in the temporary folder resolved, so it compares equal to
    // the paths the program reports for files it loaded.
    QString WriteFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_files.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return QFileInfo(path).canonicalFilePath();
    }

    // A document with the text, caret at (1, 1).
    TEditorForm *Document(const QString &text)
    {
        // Each call opens a further document window in the main form; TearDown deletes all of
        // them.
        TEditorForm *form = m_form->NewDocument();
        form->Editor->SetText(text);
        form->Editor->SetCaretXY(BufferCoord(1, 1));
        form->Editor->setFocus();
        return form;
    }

    // An empty document with every closing option on, as shipped, and tabs of four.
    TEditorForm *ClosingDocument()
    {
        // These states are set in the shared editor configuration and stay on for the rest of the
        // test, including for documents opened later.
        for (TEditorState state : {TEditorState::eoCloseBrace, TEditorState::eoCloseParentheses,
                                   TEditorState::eoCloseDoubleQuote, TEditorState::eoCloseSingleQuote,
                                   TEditorState::eoCloseSquareBracket})
            EditorConfiguration->SetStates(state, true);
        TEditorForm *form = Document(QString());
        // With tabs of four, one indent level is four spaces, which the expected texts in the
        // brace tests assume.
        form->Editor->SetTabWidth(4);
        return form;
    }

    // keyClicks sends each character as a key press and release, so auto-closing and
    // auto-indentation run as they do for real typing; a \r in the keys arrives as Return.
    void Type(TEditorForm *form, const QString &keys) { QTest::keyClicks(form->Editor, keys); }

    QTemporaryDir m_config, m_data, m_files;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TEditorModule> m_module;
    QStringList m_messages;
    // Questions are answered No by default, so a prompt to overwrite changes nothing unless a test
    // sets another answer.
    int m_questionAnswer = mrNo;
    TMessagePresenter m_previousPresenter;
};

// ---------------------------------------------------------------- typing

TEST_F(EditToolsTest, TypedBracketsAndQuotesCloseWhenTheirSettingIsOn)
{
    TEditorForm *form = Document(QString());
    struct Case {
        TEditorState State;
        const char16_t *Typed;
        const char16_t *On;
    };
    // The On text's first character is the one typed, and what follows it is the closer the
    // setting adds.
    const Case cases[] = {{TEditorState::eoCloseParentheses, u"(", u"()"},
                          {TEditorState::eoCloseDoubleQuote, u"\"", u"\"\""},
                          {TEditorState::eoCloseSingleQuote, u"'", u"''"},
                          {TEditorState::eoCloseSquareBracket, u"[", u"[]"}};
    for (const Case &c : cases) {
        // Each setting is tried on and then off on the same empty line, so a pass shows that this
        // setting alone decides whether the closer appears.
        for (bool on : {true, false}) {
            SCOPED_TRACE(QString::fromUtf16(c.Typed).toStdString() + (on ? " on" : " off"));
            EditorConfiguration->SetStates(c.State, on);
            form->Editor->SetText(QString());
            form->Editor->SetCaretXY(BufferCoord(1, 1));
            // An "x" is typed after the opener so that the caret's position shows in the result.
            Type(form, QString::fromUtf16(c.Typed) + u'x');
            // The caret sits between the two, so "x" lands inside.
            const QString typed = QString::fromUtf16(c.Typed);
            // Worked example: with On = "()", mid(1) is ")", so typing "(x" must give "(x)"; with
            // the setting off the line holds only "(x".
            const QString want = on ? typed + u'x' + QString::fromUtf16(c.On).mid(1) : typed + u'x';
            EXPECT_EQ(form->Editor->Lines()->Get(0), want);
        }
    }
    // A read-only editor takes nothing, also not the closing character.
    EditorConfiguration->SetStates(TEditorState::eoCloseParentheses, true);
    form->Editor->SetText(QStringLiteral("a"));
    // The closing-parentheses setting stays on here, so an unchanged "a" shows the read-only state
    // blocks the closer as well as the typed character.
    form->Editor->SetReadOnly(true);
    Type(form, QStringLiteral("("));
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("a"));
}

TEST_F(EditToolsTest, TypingTheClosingCharacterStepsOverTheOneClosedForIt)
{
    // The brace setting is left out; these cases only involve the other four closers.
    for (TEditorState state : {TEditorState::eoCloseParentheses, TEditorState::eoCloseDoubleQuote,
                               TEditorState::eoCloseSingleQuote, TEditorState::eoCloseSquareBracket})
        EditorConfiguration->SetStates(state, true);
    TEditorForm *form = Document(QString());
    struct Case {
        const char *Before;
        int Char; // where typing starts
        const char *Typed;
        const char *After;
    };
    // In "((x))" each "(" adds a ")" ahead of the caret, and each ")" typed afterwards steps over
    // one of them, so the line holds no more than was typed.
    const Case cases[] = {
        {"", 1, "f(1);", "f(1);"},
        {"", 1, "a[g(\"x\", 'y')];", "a[g(\"x\", 'y')];"},
        {"", 1, "((x))", "((x))"},
        {"", 1, "\"\"", "\"\""},
        // A closing character the user typed before is typed again.
        {"x)", 2, ")", "x))"},
        // Closed on another line and come back: typed as it comes.
        {"", 1, "(\r)", "(\r))"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Typed);
        form->Editor->SetText(QString::fromLatin1(c.Before));
        form->Editor->SetCaretXY(BufferCoord(c.Char, 1));
        Type(form, QString::fromLatin1(c.Typed));
        // Text() joins lines with CRLF, so each bare \r in the expected text becomes \r\n before
        // the comparison.
        EXPECT_EQ(form->Editor->Text(), QString::fromLatin1(c.After).replace(u'\r', QStringLiteral("\r\n")));
    }
    // Away from the line and back: the closer is no longer the one just typed.
    form->Editor->SetText(QStringLiteral("\r\nz"));
    form->Editor->SetCaretXY(BufferCoord(1, 1));
    Type(form, QStringLiteral("(x"));
    form->Editor->SetCaretXY(BufferCoord(1, 2));
    // The caret returns to column 3, right before the added closer, yet the ")" typed next is
    // inserted rather than stepped over.
    form->Editor->SetCaretXY(BufferCoord(3, 1));
    Type(form, QStringLiteral(")"));
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("(x))"));
    // With a selection the character replaces it.
    form->Editor->SetText(QString());
    Type(form, QStringLiteral("(ab"));
    // After "(ab" the line is "(ab)". Selecting columns 2 to 4 covers "ab", and the typed ")"
    // replaces it: "(" + ")" + ")" gives "())".
    form->Editor->SetCaretAndSelection(BufferCoord(4, 1), BufferCoord(2, 1), BufferCoord(4, 1));
    Type(form, QStringLiteral(")"));
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("())"));
}

TEST_F(EditToolsTest, BraceTypesABlockThatOneUndoTakesBack)
{
    EditorConfiguration->SetStates(TEditorState::eoCloseBrace, true);
    TEditorForm *form = Document(QString());
    TCustomVeEdit *editor = form->Editor;
    editor->SetTabWidth(4);
    // The indentation is written as the tab option says: tabs, or spaces.
    struct Case {
        bool Spaces;
        const char16_t *Middle;
        const char16_t *Last;
        int CaretChar;
    };
    // The line starts with four spaces, one tab stop of 4. The middle line goes one level deeper:
    // two tabs with the caret after them at column 3, or eight spaces with the caret at column 9.
    // The closing line keeps the opening line's level.
    const Case cases[] = {{false, u"\t\t", u"\t}", 3}, {true, u"        ", u"    }", 9}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Spaces);
        // Trailing-space trimming is cleared in both cases, so the middle line, which holds only
        // indentation, keeps that indentation and can be compared.
        const TVeEditorOptions options =
            (editor->Options() & ~eoTabsToSpaces & ~eoTrimTrailingSpaces) | (c.Spaces ? eoTabsToSpaces : 0);
        editor->SetOptions(options);
        editor->SetText(QStringLiteral("    if ($a) "));
        // Column 13 is just past "    if ($a) ", whose twelve characters include the trailing
        // blank.
        editor->SetCaretXY(BufferCoord(13, 1));
        Type(form, QStringLiteral("{"));
        ASSERT_EQ(editor->Lines()->GetCount(), 3);
        EXPECT_EQ(editor->Lines()->Get(0), QStringLiteral("    if ($a) {"));
        EXPECT_EQ(editor->Lines()->Get(1), QString::fromUtf16(c.Middle));
        EXPECT_EQ(editor->Lines()->Get(2), QString::fromUtf16(c.Last));
        EXPECT_EQ(editor->CaretXY(), BufferCoord(c.CaretChar, 2));
        // The brace's insertion must leave the editor's options exactly as they were before the
        // brace was typed.
        EXPECT_EQ(editor->Options(), options);
        // Typing goes into the block; one undo each takes the typing and the block away.
        Type(form, QStringLiteral("x"));
        EXPECT_EQ(editor->Lines()->Get(1), QString::fromUtf16(c.Middle) + u'x');
        // The first Undo takes back the "x" and the second takes back the whole three-line block,
        // leaving the original single line and its trailing blank.
        editor->Undo();
        editor->Undo();
        EXPECT_EQ(editor->Lines()->GetCount(), 1);
        EXPECT_EQ(editor->Lines()->Get(0), QStringLiteral("    if ($a) "));
    }

    // Off: only the brace.
    EditorConfiguration->SetStates(TEditorState::eoCloseBrace, false);
    editor->SetText(QString());
    Type(form, QStringLiteral("{"));
    // With the setting off, the brace is inserted alone and no lines are added.
    EXPECT_EQ(editor->Lines()->Get(0), QStringLiteral("{"));
    EXPECT_EQ(editor->Lines()->GetCount(), 1);
}

// With every closing option on, as shipped: what is typed on one line is
// what the line holds, and a blank before "{" stays, trimmed blanks or not.
TEST_F(EditToolsTest, BracesTypedOnOneLineGiveWhatWasTyped)
{
    TEditorForm *form = ClosingDocument();
    TCustomVeEdit *editor = form->Editor;
    struct Case {
        const char *Before; // the caret at its end
        const char *Typed;
        const char *After;
        // Null where trimming makes no difference; the run with trimming on then expects After as
        // well.
        const char *Trimmed = nullptr; // where trimmed blanks make a difference
    };
    const Case cases[] = {
        {"<?php ", "function hi($n) { return \"Hi $n\"; }", "<?php function hi($n) { return \"Hi $n\"; }"},
        {"", "a { color: red; }", "a { color: red; }"},
        {"", "a { }", "a { }"},
        {"  ", "$f = function($x) { return $x * 2; };", "  $f = function($x) { return $x * 2; };"},
        {"", "try { f(); } catch (E $e) {}", "try { f(); } catch (E $e) {}"},
        {"", "if ($a) {", "if ($a) {\r\n    \r\n}", "if ($a) {\r\n\r\n}"},
        {"    ", "if ($a) {x", "    if ($a) {\r\n        x\r\n    }"},
        // Left the block's line: the "}" is typed where the caret is, Enter
        // having kept the block's indentation, trimmed or not.
        {"", "if ($a) {\r}", "if ($a) {\r\n    \r\n    }\r\n}", "if ($a) {\r\n\r\n    }\r\n}"},
        // Closed for the user before the block and typed after it: stepped over.
        {"<?php ", "echo f(function() { return 1; });", "<?php echo f(function() { return 1; });"},
        {"<?php ", "echo \"Hi {$name}!\";", "<?php echo \"Hi {$name}!\";"},
        {"", "$s = 'a{b}c';", "$s = 'a{b}c';"},
        {"", "$a = [function() { return 1; }];", "$a = [function() { return 1; }];"},
        {"", "x.on('a', function() { y(); });", "x.on('a', function() { y(); });"},
        {"", "f(function() { g(); }); f(a, [1, 2]);", "f(function() { g(); }); f(a, [1, 2]);"},
        {"", "f(g(function() { h(); }, [1]));", "f(g(function() { h(); }, [1]));"},
    };
    // Each case runs first with trailing-space trimming on and then with it off, and
    // tabs-to-spaces is on for both runs.
    for (TVeEditorOptions trim : {TVeEditorOptions(eoTrimTrailingSpaces), TVeEditorOptions(0)}) {
        editor->SetOptions((editor->Options() & ~eoTrimTrailingSpaces) | eoTabsToSpaces | trim);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.Typed) + (trim ? " trimmed" : ""));
            editor->SetText(QString::fromLatin1(c.Before));
            // Columns count from 1, so the caret goes just past Before: "<?php " has six
            // characters and puts the caret at column 7.
            editor->SetCaretXY(BufferCoord(int(strlen(c.Before)) + 1, 1));
            Type(form, QString::fromLatin1(c.Typed));
            // Worked example: typing "if ($a) {" leaves a middle line indented four spaces, "
            // ", when untrimmed, and an empty middle line when trimmed.
            EXPECT_EQ(editor->Text(), QString::fromLatin1(trim && c.Trimmed ? c.Trimmed : c.After));
        }
    }
    // The one-line block is one undo step away from the open block, whose
    // line is indented one step: the blank typed after the brace is the
    // brace's, and indents nothing.
    editor->SetText(QString());
    // The closing "}" typed here steps over the block's own closer, so the line reads as typed
    // until the Undo.
    Type(form, QStringLiteral("f() { x; }"));
    editor->Undo();
    // The Undo takes back only the last step. The text typed after the opening brace sits on the
    // block's indented middle line with its trailing blank, and the block's "}" is back on a line
    // of its own.
    EXPECT_EQ(editor->Text(), QStringLiteral("f() {\r\n    x; \r\n}"));
}

// A class typed key by key in the layout where every brace stands on its own
// line: each block is indented from the brace, which stands where Enter's
// indentation left the caret, and PHP reads the result.
TEST_F(EditToolsTest, BracesOnTheirOwnLinesAreIndentedFromTheCaret)
{
    TEditorForm *form = ClosingDocument();
    TCustomVeEdit *editor = form->Editor;
    // Empty when no php executable is on the PATH; the typed text is still checked, and only the
    // syntax check is skipped.
    const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
    const QString want = QStringLiteral("<?php\r\n"
                                        "class A\r\n"
                                        "{\r\n"
                                        "    public function f($s)\r\n"
                                        "    {\r\n"
                                        "        if (1)\r\n"
                                        "        {\r\n"
                                        "            return \"{$s}!\";\r\n"
                                        "        }\r\n"
                                        "    }\r\n"
                                        "}");
    for (TVeEditorOptions trim : {TVeEditorOptions(eoTrimTrailingSpaces), TVeEditorOptions(0)}) {
        SCOPED_TRACE(trim ? "trimmed" : "untrimmed");
        // Auto-indent is turned on, so each Return starts the new line at the previous line's
        // indentation; the braces then stand where that indentation leaves the caret.
        editor->SetOptions((editor->Options() & ~eoTrimTrailingSpaces) | eoAutoIndent | eoTabsToSpaces | trim);
        editor->SetText(QString());
        editor->SetCaretXY(BufferCoord(1, 1));
        // Each "{" here is typed at the start of a line, after a Return, and produces its own
        // three-line block.
        Type(form, QStringLiteral("<?php\rclass A\r{public function f($s)\r{"));
        // The caret on the method's block line, indented from its brace.
        EXPECT_EQ(editor->CaretXY(), BufferCoord(9, 6));
        EXPECT_EQ(editor->Lines()->Get(4), QStringLiteral("    {"));
        EXPECT_EQ(editor->Lines()->Get(6), QStringLiteral("    }"));
        Type(form, QStringLiteral("if (1)\r{return \"{$s}!\";"));
        EXPECT_EQ(editor->Text(), want);
        // Without php the syntax check is skipped for this trimming setting, and the loop goes on
        // to the next.
        if (php.isEmpty())
            continue;
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("typed.php")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(editor->Text().toUtf8());
        file.close();
        // php -l only checks the file's syntax; exit code 0 means the typed text parses, and php's
        // output is printed if it does not.
        const TToolRun lint = RunToolToEnd(php, {QStringLiteral("-l"), file.fileName()});
        ASSERT_TRUE(lint.Ended);
        EXPECT_EQ(lint.ExitCode, 0) << lint.Output.toStdString();
    }
}

TEST_F(EditToolsTest, ShiftEnterInsertsABreakTagThenBreaksTheLine)
{
    TEditorForm *form = Document(QStringLiteral("onetwo"));
    // Column 4 lies between "one" and "two", so the tag ends the first line and "two" starts the
    // next.
    form->Editor->SetCaretXY(BufferCoord(4, 1));
    QTest::keyClick(form->Editor, Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_EQ(form->Editor->Lines()->GetCount(), 2);
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("one<br>"));
    EXPECT_EQ(form->Editor->Lines()->Get(1), QStringLiteral("two"));
    // A plain Enter only breaks the line.
    QTest::keyClick(form->Editor, Qt::Key_Return);
    EXPECT_EQ(form->Editor->Lines()->GetCount(), 3);
    // A plain Return after the Shift+Enter must not add a second tag.
    EXPECT_FALSE(form->Editor->Text().contains(QStringLiteral("<br><br>")));
    // Read-only: nothing.
    form->Editor->SetReadOnly(true);
    const QString before = form->Editor->Text();
    QTest::keyClick(form->Editor, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(form->Editor->Text(), before);
}

TEST_F(EditToolsTest, TheBracketPairAtTheCaretIsPaintedOnlyForSymbols)
{
    EditorConfiguration->SetStates(TEditorState::eoMatchBrackets, true);
    TEditorForm *form = Document(QStringLiteral("<?php f($a); $s = \"g($b)\"; ?>"));
    TCustomVeEdit *editor = form->Editor;
    editor->SetHighlighter(EditorModule->PHP);
    // The bracket pair is painted in the background colour used for a matched line, and the checks
    // below compare against it.
    const QColor matched = VeQColor(EditorConfiguration->GetColor(TEditorColor::ecMatchedLineBG));
    // The colour of a cell's top-left corner, which no glyph covers.
    auto cellColor = [editor](int column) {
        QApplication::processEvents();
        const QImage image = editor->viewport()->grab().toImage();
        const QPoint at = editor->RowColumnToPixels(editor->BufferToDisplayPos(BufferCoord(column, 1)));
        return image.pixelColor(at + QPoint(1, 1));
    };
    // On the "(" of f($a): it and its ")" in the marked line's colours.
    editor->SetCaretXY(BufferCoord(8, 1));
    EXPECT_EQ(cellColor(8), matched);
    EXPECT_EQ(cellColor(11), matched);
    EXPECT_NE(cellColor(9), matched);
    // Inside the string: nothing.
    editor->SetCaretXY(BufferCoord(21, 1));
    EXPECT_NE(cellColor(21), matched);
    EXPECT_NE(cellColor(8), matched);
    // Off: nothing.
    EditorConfiguration->SetStates(TEditorState::eoMatchBrackets, false);
    // The caret goes to the ")" at column 11 of the symbol pair, which would be painted if the
    // setting were still on.
    editor->SetCaretXY(BufferCoord(11, 1));
    EXPECT_NE(cellColor(11), matched);
    EXPECT_NE(cellColor(8), matched);
}

// ---------------------------------------------------------------- bookmarks and clipboard

TEST_F(EditToolsTest, BookmarksWrapAroundAndSkipTheCaretLine)
{
    // SetText splits the text at \n into five lines.
    TEditorForm *form = Document(QStringLiteral("l1\nl2 text\nl3\nl4\nl5"));
    // Marks only on the caret line: nothing moves.
    form->Editor->SetCaretXY(BufferCoord(2, 4));
    // The only mark is on the caret's own line, so next and previous have nowhere else to go and
    // the caret stays where it is.
    m_form->ExecToggleBookmark();
    m_form->ExecNextBookmark();
    EXPECT_EQ(form->Editor->CaretXY(), BufferCoord(2, 4));
    m_form->ExecPreviousBookmark();
    EXPECT_EQ(form->Editor->CaretXY(), BufferCoord(2, 4));
    // A second one on line 2, column 5.
    form->Editor->SetCaretXY(BufferCoord(5, 2));
    // A bookmark keeps the caret's column as well as its line: jumping to it below lands at column
    // 5.
    m_form->ExecToggleBookmark();
    EXPECT_TRUE(form->LineHasBookmark(2));
    form->Editor->SetCaretXY(BufferCoord(1, 5));
    m_form->ExecNextBookmark(); // wraps from the last line
    EXPECT_EQ(form->Editor->CaretXY(), BufferCoord(5, 2));
    m_form->ExecNextBookmark();
    EXPECT_EQ(form->Editor->CaretXY(), BufferCoord(2, 4));
    m_form->ExecNextBookmark();
    EXPECT_EQ(form->Editor->CaretXY(), BufferCoord(5, 2));
    m_form->ExecPreviousBookmark(); // wraps from the first marks back to line 4
    EXPECT_EQ(form->Editor->CaretXY(), BufferCoord(2, 4));
    // Toggling again removes the line's mark; Remove Bookmarks all of them.
    m_form->ExecToggleBookmark();
    EXPECT_FALSE(form->LineHasBookmark(4));
    m_form->ExecRemoveBookmarks();
    EXPECT_EQ(form->Editor->Marks()->Count(), 0);
}

TEST_F(EditToolsTest, CutAndCopyAppendKeepUnicode)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Worked example: the columns are x 1, d 2, é 3, f 4, ☃ 5, y 6, so the selection from 2 to 6
    // holds "déf☃".
    TEditorForm *form = Document(QStringLiteral("xdéf☃y"));
    clipboard->setText(QStringLiteral("abcĳ"));
    form->Editor->SetCaretAndSelection(BufferCoord(6, 1), BufferCoord(2, 1), BufferCoord(6, 1));
    // Copy Append adds the selection after the clipboard's text and leaves the line unchanged.
    m_form->ExecCopyAppend();
    EXPECT_EQ(clipboard->text(), QStringLiteral("abcĳdéf☃"));
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("xdéf☃y"));
    clipboard->setText(QStringLiteral("abc"));
    // The selection from the previous step is still active; Cut Append appends it and removes it
    // from the line, which leaves "xy".
    m_form->ExecCutAppend();
    EXPECT_EQ(clipboard->text(), QStringLiteral("abcdéf☃"));
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("xy"));
    // An empty clipboard: an ordinary cut.
    clipboard->clear();
    // Selecting column 1 to 2 covers "x". With the clipboard empty, the result is as for a plain
    // cut.
    form->Editor->SetCaretAndSelection(BufferCoord(2, 1), BufferCoord(1, 1), BufferCoord(2, 1));
    m_form->ExecCutAppend();
    EXPECT_EQ(clipboard->text(), QStringLiteral("x"));
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("y"));
    // Read-only: copy appends, cut changes nothing.
    form->Editor->SetReadOnly(true);
    // The line holds only "y" now, so SelectAll selects "y".
    form->Editor->SelectAll();
    // The read-only editor keeps "y" and the clipboard keeps "x", so the Cut Append has no effect.
    m_form->ExecCutAppend();
    EXPECT_EQ(clipboard->text(), QStringLiteral("x"));
    // Copy still appends in a read-only editor: "x" + "y".
    m_form->ExecCopyAppend();
    EXPECT_EQ(clipboard->text(), QStringLiteral("xy"));
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("y"));
}

// ---------------------------------------------------------------- find and replace

TEST_F(EditToolsTest, FindDialogSearchesWithItsOptionsAndFindNextGoesOn)
{
    TEditorForm *form = Document(QStringLiteral("Alpha beta\nalphabet ALPHA\nalpha"));
    TCustomVeEdit *editor = form->Editor;
    // Column 7 is the "b" of "beta", so the dialog opens with that word as its search text.
    form->Editor->SetCaretXY(BufferCoord(7, 1)); // on "beta": the word opens the dialog
    // The script is set up before ExecFind, since ExecFind does not return until the dialog has
    // closed.
    ModalScript script;
    script.Then([](QWidget *w) {
        auto *dialog = As<TSearchForm>(w);
        EXPECT_EQ(dialog->cmbSearchText->currentText(), QStringLiteral("beta"));
        dialog->cmbSearchText->setEditText(QStringLiteral("alpha"));
        dialog->cbCaseSensitive->setChecked(true);
        dialog->cbWholeWords->setChecked(true);
        dialog->cbFromCaret->setChecked(true);
        dialog->rbDown->setChecked(true);
        Click(w, QStringLiteral("Find"));
    });
    m_form->ExecFind();
    // From the caret, case-sensitive, whole words: the last line's "alpha".
    EXPECT_EQ(editor->SelText(), QStringLiteral("alpha"));
    EXPECT_EQ(editor->BlockBegin(), BufferCoord(1, 3));
    EXPECT_EQ(Configuration->SearchText(), QStringLiteral("alpha"));
    // The dialog's options are stored as bits in the configuration. Entire scope is off because
    // From caret was checked, and backwards is off because Down was chosen.
    const TVeSearchOptions stored = TVeSearchOptions::FromBits(Configuration->SearchOptions);
    EXPECT_TRUE(stored.Contains(soMatchCase));
    EXPECT_TRUE(stored.Contains(soWholeWord));
    EXPECT_FALSE(stored.Contains(soEntireScope));
    EXPECT_FALSE(stored.Contains(soBackwards));

    // Find Next finds nothing further: the message, no selection left.
    m_messages.clear();
    // The search goes on from the end of the current match and finds nothing more; the not-found
    // message is recorded through the test's presenter.
    m_form->ExecFindNext();
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("\"alpha\" not found")});
    EXPECT_FALSE(editor->SelAvail());
    // Find Previous goes back from there; "alphabet" and "ALPHA" are no
    // whole-word, same-case matches, "Alpha" has the wrong case.
    m_form->ExecFindPrevious();
    EXPECT_EQ(editor->BlockBegin(), BufferCoord(1, 3));
    EXPECT_EQ(editor->SelText(), QStringLiteral("alpha"));
    m_form->ExecFindPrevious();
    EXPECT_EQ(m_messages.size(), 2);
}

// The boxes offer the history in their lists; what is typed stays as typed.
TEST_F(EditToolsTest, FindAndReplaceBoxesKeepWhatIsTyped)
{
    // The history is filled before the dialog opens, so its lists hold these texts.
    Configuration->SetSearchText(QStringLiteral("echo 45;"));
    Configuration->SetReplaceText(QStringLiteral("print 45;"));
    TEditorForm *form = Document(QStringLiteral("x;\necho 4;\necho 45;"));
    ModalScript script;
    script.Then([](QWidget *w) {
        auto *dialog = As<TReplaceForm>(w);
        EXPECT_GE(dialog->cmbSearchText->findText(QStringLiteral("echo 45;")), 0);
        EXPECT_GE(dialog->cmbReplaceText->findText(QStringLiteral("print 45;")), 0);
        // Both boxes are emptied before the typing starts, so the typed text is not added to the
        // history texts already shown in them.
        dialog->cmbSearchText->setEditText(QString());
        dialog->cmbReplaceText->setEditText(QString());
        dialog->cbFromCaret->setChecked(false);
        dialog->cbSelectedOnly->setChecked(false);
        dialog->cbRegExp->setChecked(false);
        QTest::keyClicks(dialog->cmbSearchText->lineEdit(), QStringLiteral("echo 4"));
        QTest::keyClicks(dialog->cmbReplaceText->lineEdit(), QStringLiteral("print 4"));
        EXPECT_EQ(dialog->cmbSearchText->currentText(), QStringLiteral("echo 4"));
        EXPECT_EQ(dialog->cmbReplaceText->currentText(), QStringLiteral("print 4"));
        // Return in the replace box starts the replace with what was typed. The confirmation that
        // follows is answered by the script's next step.
        QTest::keyClick(dialog->cmbReplaceText->lineEdit(), Qt::Key_Return);
    });
    script.Then([](QWidget *w) { Click(w, QStringLiteral("Yes to &All")); });
    m_form->ExecReplace();
    // The configuration stores the typed "echo 4", not the longer history entry; as a plain
    // substring it also matches inside "echo 45;", which therefore becomes "print 45;".
    EXPECT_EQ(Configuration->SearchText(), QStringLiteral("echo 4"));
    EXPECT_EQ(Configuration->ReplaceText(), QStringLiteral("print 4"));
    // SetText split the \n-joined text into lines, and Text() joins them with CRLF.
    EXPECT_EQ(form->Editor->Text(), QStringLiteral("x;\r\nprint 4;\r\nprint 45;"));
}

TEST_F(EditToolsTest, FindNextAndPreviousStepThroughMatches)
{
    // Case-insensitive, not whole words: "a" occurs at (1,1), (5,1) and (3,2).
    TEditorForm *form = Document(QStringLiteral("a x a\nx a"));
    TCustomVeEdit *editor = form->Editor;
    ModalScript script;
    script.Then([](QWidget *w) {
        auto *dialog = As<TSearchForm>(w);
        dialog->cmbSearchText->setEditText(QStringLiteral("a"));
        dialog->cbCaseSensitive->setChecked(false);
        dialog->cbWholeWords->setChecked(false);
        dialog->cbSelectedOnly->setChecked(false);
        dialog->cbFromCaret->setChecked(false);
        dialog->cbRegExp->setChecked(false);
        dialog->rbDown->setChecked(true);
        Click(w, QStringLiteral("Find"));
    });
    // From caret is off, so Find starts at the top of the document and selects the first "a".
    m_form->ExecFind();
    EXPECT_EQ(editor->BlockBegin(), BufferCoord(1, 1));
    m_form->ExecFindNext();
    EXPECT_EQ(editor->BlockBegin(), BufferCoord(5, 1));
    m_form->ExecFindNext();
    EXPECT_EQ(editor->BlockBegin(), BufferCoord(3, 2));
    m_form->ExecFindPrevious();
    EXPECT_EQ(editor->BlockBegin(), BufferCoord(5, 1));
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(EditToolsTest, FindNextAfterSelectedTextOnlyAdvancesInsideTheSelection)
{
    // "ab" starts at columns 1, 4, 7, 10 and 13.
    TEditorForm *form = Document(QStringLiteral("ab ab ab ab ab"));
    TCustomVeEdit *editor = form->Editor;
    // The scope: the second to the fourth "ab".
    editor->SetCaretAndSelection(BufferCoord(12, 1), BufferCoord(4, 1), BufferCoord(12, 1));
    ModalScript script;
    script.Then([](QWidget *w) {
        auto *dialog = As<TSearchForm>(w);
        dialog->cmbSearchText->setEditText(QStringLiteral("ab"));
        dialog->cbSelectedOnly->setChecked(true);
        dialog->cbRegExp->setChecked(false);
        dialog->rbDown->setChecked(true);
        Click(w, QStringLiteral("Find"));
    });
    m_form->ExecFind();
    EXPECT_EQ(editor->BlockBegin(), BufferCoord(4, 1));
    m_form->ExecFindNext();
    EXPECT_EQ(editor->BlockBegin(), BufferCoord(7, 1));
    m_form->ExecFindNext();
    EXPECT_EQ(editor->BlockBegin(), BufferCoord(10, 1));
    EXPECT_TRUE(m_messages.isEmpty());
    // The fifth "ab" lies outside the scope.
    m_form->ExecFindNext();
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("\"ab\" not found")});
}

TEST_F(EditToolsTest, FindWithARegularExpressionFromThePatternMenu)
{
    TEditorForm *form = Document(QStringLiteral("text <b>bold</b>"));
    ModalScript script;
    script.Then([](QWidget *w) {
        auto *dialog = As<TSearchForm>(w);
        dialog->cmbSearchText->setEditText(QString());
        dialog->cbRegExp->setChecked(false);
        dialog->cbSelectedOnly->setChecked(false);
        dialog->cbFromCaret->setChecked(false);
        // The pattern is chosen from the dialog's menu by its text; triggering it must also check
        // the regular-expression box, as checked next.
        for (QAction *action : dialog->PatternMenu->actions())
            if (action->text() == QStringLiteral("Find Closing Tag"))
                action->trigger();
        EXPECT_TRUE(dialog->cbRegExp->isChecked());
        EXPECT_EQ(dialog->cmbSearchText->currentText(), QStringLiteral("</[^>]+>"));
        Click(w, QStringLiteral("Find"));
    });
    m_form->ExecFind();
    // "</[^>]+>" matches a closing tag; "</b>" is the only one in the line.
    EXPECT_EQ(form->Editor->SelText(), QStringLiteral("</b>"));
    EXPECT_TRUE(Configuration->RegularExpression);
}

TEST_F(EditToolsTest, ReplaceAsksForEachMatchUntilYesToAll)
{
    // Five matches. The answers below are Yes for the first, No for the second, and Yes to All for
    // the rest.
    TEditorForm *form = Document(QStringLiteral("cat cat cat cat cat"));
    ModalScript script;
    script.Then([](QWidget *w) {
        auto *dialog = As<TReplaceForm>(w);
        dialog->cmbSearchText->setEditText(QStringLiteral("cat"));
        dialog->cmbReplaceText->setEditText(QStringLiteral("dög"));
        dialog->cbFromCaret->setChecked(false);
        dialog->cbSelectedOnly->setChecked(false);
        dialog->cbRegExp->setChecked(false);
        dialog->rbDown->setChecked(true);
        Click(w, QStringLiteral("Find"));
    });
    QString question;
    // The confirmation's label is captured here and checked after ExecReplace returns, once the
    // question has closed.
    script.Then([&question](QWidget *w) {
        auto *confirm = As<TConfirmationForm>(w);
        question = confirm->lblConfirmation->text();
        Click(w, QStringLiteral("&Yes"));
    });
    script.Then([](QWidget *w) { Click(w, QStringLiteral("&No")); });
    script.Then([](QWidget *w) { Click(w, QStringLiteral("Yes to &All")); });
    m_form->ExecReplace();
    EXPECT_EQ(question, QStringLiteral("Replace this occurence of \"cat\"?"));
    // The second "cat" got No and is kept; the others are replaced, the ü-like letter of the
    // replacement included unchanged.
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("dög cat dög dög dög"));
    EXPECT_EQ(Configuration->ReplaceText(), QStringLiteral("dög"));
    // No confirmation form is left over once the replace has finished.
    EXPECT_EQ(TConfirmationForm::Existing(), nullptr);
    // One undo per answered replacement at most; the first Undo changes something.
    form->Editor->Undo();
    // The first Undo must change the line; how many replacements one Undo takes back is left open.
    EXPECT_NE(form->Editor->Lines()->Get(0), QStringLiteral("dög cat dög dög dög"));
}

// During a long replace the "Searching..." box is up when the question comes:
// the question is the window in front, stacked above the box and holding the
// focus, so that Enter answers it instead of cancelling the search.
TEST_F(EditToolsTest, TheReplaceQuestionComesAboveTheSearchingBox)
{
    // The first match comes before any progress: the box opens at 0 % right
    // before the question.
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << (i == 1 ? QStringLiteral("the cat sat") : QStringLiteral("line %1").arg(i));
    TEditorForm *form = Document(lines.join(u'\n'));
    // Both progress timings are set to zero; the test relies on the searching box being up by the
    // time the first question is asked.
    form->Editor->SetSearchProgressTiming(0, 0);
    // The script answers only the replace dialog. Once its one step has run, its ticks ignore the
    // confirmation, which the timer below handles.
    ModalScript script;
    script.Then([](QWidget *w) {
        auto *dialog = As<TReplaceForm>(w);
        dialog->cmbSearchText->setEditText(QStringLiteral("cat"));
        dialog->cmbReplaceText->setEditText(QStringLiteral("dog"));
        dialog->cbFromCaret->setChecked(false);
        dialog->cbSelectedOnly->setChecked(false);
        dialog->cbRegExp->setChecked(false);
        dialog->rbDown->setChecked(true);
        Click(w, QStringLiteral("Find"));
    });
    // asked makes the handler act once; ticks bounds how long it waits for the windows to settle.
    bool asked = false;
    int ticks = 0;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        TConfirmationForm *confirm = TConfirmationForm::Existing();
        // Nothing is done before the question exists and is visible, or after it has been handled
        // once.
        if (asked || !confirm || !confirm->isVisible())
            return;
        // Shown windows are activated through the window system's queue: the
        // checks wait until the box is up and the question active, or long
        // past the time that takes (a box that shows itself late, inside the
        // question, also has the time to).
        auto *progress = form->Editor->findChild<QProgressDialog *>();
        const bool settled = progress && progress->isVisible() && QApplication::activeWindow() == confirm;
        // At 5 ms a tick, 2000 ticks is about ten seconds; after that the checks run anyway and
        // report whatever state the windows are in.
        if (!settled && ++ticks < 2000)
            return;
        // Set before the checks and the key press, so a tick that arrives while Enter is being
        // handled does not run the checks a second time.
        asked = true;
        EXPECT_TRUE(progress && progress->isVisible()) << "no searching box";
        // A transient parent keeps the question above the window it belongs to; the question must
        // belong to the searching box's window.
        EXPECT_TRUE(progress && confirm->windowHandle() &&
                    confirm->windowHandle()->transientParent() == progress->windowHandle())
            << "the question is not stacked above the searching box";
        EXPECT_EQ(QApplication::activeModalWidget(), confirm);
        EXPECT_EQ(QApplication::activeWindow(), confirm);
        QWidget *focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && confirm->isAncestorOf(focus)) << "the focus is not in the question";
        // Enter goes where the focus is, as a user's Enter does.
        QTest::keyClick(focus ? focus : confirm, Qt::Key_Return);
        // If Enter left the question open, Yes is clicked so that the replace, and with it
        // ExecReplace, can finish.
        if (confirm->isVisible()) // not answered: the walk must not wait for ever
            confirm->btnYes->click();
    });
    answer.start();
    m_form->ExecReplace();
    // The timer stops as soon as ExecReplace returns, so it cannot fire into the next test.
    answer.stop();
    EXPECT_TRUE(asked);
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("the dog sat"));
    // Enter must have answered the question and left the search running; a cancelled search would
    // be reported here.
    EXPECT_FALSE(form->Editor->SearchCancelled()) << "Enter cancelled the search";
}

TEST_F(EditToolsTest, ReplaceDialogTabsFromTheSearchTextToTheReplacement)
{
    TEditorForm *form = Document(QStringLiteral("echo 1; echo 2;"));
    ModalScript script;
    QWidget *afterTab = nullptr;
    QWidget *replaceBox = nullptr;
    script.Then([&](QWidget *w) {
        auto *dialog = As<TReplaceForm>(w);
        dialog->cbFromCaret->setChecked(false);
        dialog->cbSelectedOnly->setChecked(false);
        dialog->cbRegExp->setChecked(false);
        // Typed as a user does: text, Tab, text, Return.
        QTest::keyClicks(w->focusWidget(), QStringLiteral("echo"));
        QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
        afterTab = w->focusWidget();
        replaceBox = dialog->cmbReplaceText;
        // The focus may be on the combo box itself or on its line edit child; both count as the
        // replace box.
        if (!afterTab || (afterTab != replaceBox && afterTab->parentWidget() != replaceBox)) {
            // Rejecting ends the dialog before further keys are typed into the wrong widget; the
            // checks after ExecReplace then report where the focus went.
            dialog->reject(); // typing on would go to whatever took the focus
            return;
        }
        QTest::keyClicks(w->focusWidget(), QStringLiteral("print"));
        QTest::keyClick(w->focusWidget(), Qt::Key_Return);
    });
    script.Then([](QWidget *w) { Click(w, QStringLiteral("Yes to &All")); });
    m_form->ExecReplace();
    // The pointers were captured in the step, and the checks run here, outside the dialog's modal
    // loop.
    ASSERT_NE(afterTab, nullptr);
    EXPECT_TRUE(afterTab == replaceBox || afterTab->parentWidget() == replaceBox)
        << afterTab->metaObject()->className();
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("print 1; print 2;"));
}

TEST_F(EditToolsTest, ReplaceCancelKeepsWhatWasReplacedAndEqualTextsNeverAsk)
{
    TEditorForm *form = Document(QStringLiteral("a a a"));
    ModalScript script;
    // Returns a step that fills in both boxes, turns off the scope options and regular
    // expressions, and starts the replace.
    auto openReplace = [](const QString &search, const QString &replace) {
        return [search, replace](QWidget *w) {
            auto *dialog = As<TReplaceForm>(w);
            dialog->cmbSearchText->setEditText(search);
            dialog->cmbReplaceText->setEditText(replace);
            dialog->cbFromCaret->setChecked(false);
            dialog->cbSelectedOnly->setChecked(false);
            dialog->cbRegExp->setChecked(false);
            Click(w, QStringLiteral("Find"));
        };
    };
    script.Then(openReplace(QStringLiteral("a"), QStringLiteral("b")));
    script.Then([](QWidget *w) { Click(w, QStringLiteral("&Yes")); });
    // Cancel on the second question ends the replace; the first "a", already replaced, stays
    // replaced.
    script.Then([](QWidget *w) { Click(w, QStringLiteral("Cancel")); });
    m_form->ExecReplace();
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("b a a"));

    // A replacement equal to the search text skips every match without a question.
    script.Then(openReplace(QStringLiteral("a"), QStringLiteral("a")));
    // Only the dialog's step runs: with the replacement equal to the search text no question
    // opens, so Seen goes from 3 to 4.
    m_form->ExecReplace();
    EXPECT_EQ(script.Seen(), 4);
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("b a a"));

    // An empty replace box removes the matches.
    script.Then(openReplace(QStringLiteral("a"), QString()));
    script.Then([](QWidget *w) { Click(w, QStringLiteral("Yes to &All")); });
    m_form->ExecReplace();
    // Removing each "a" leaves blanks around the "b", which trimmed() strips before the
    // comparison.
    EXPECT_EQ(form->Editor->Lines()->Get(0).trimmed(), QStringLiteral("b"));

    // A read-only editor opens no replace dialog.
    form->Editor->SetReadOnly(true);
    // Seen stays at 6, the dialog and Yes to All of the previous replace: in a read-only editor no
    // dialog opens.
    m_form->ExecReplace();
    EXPECT_EQ(script.Seen(), 6);
}

TEST_F(EditToolsTest, ConfirmationSitsAboveAMatchInTheLowerThird)
{
    // Worked example: the area spans y 100 to 400, so its lower third starts at 100 + 2 × 300 / 3
    // = 300.
    const QRect area(100, 100, 600, 300); // lower third starts below y = 300
    const QSize window(332, 98);
    // In the upper two thirds: below the line, at the match's x.
    EXPECT_EQ(TConfirmationForm::PlaceOver(area, window, 150, 220, 204), QPoint(150, 224));
    // In the lower third: above the line.
    EXPECT_EQ(TConfirmationForm::PlaceOver(area, window, 150, 350, 334), QPoint(150, 334 - 98 - 4));
    // Sticking out on the right: it ends at the area's right edge.
    EXPECT_EQ(TConfirmationForm::PlaceOver(area, window, 650, 220, 204).x(), 700 - 332);
    // An area narrower than the window: centred over it.
    EXPECT_EQ(TConfirmationForm::PlaceOver(QRect(100, 100, 200, 300), window, 120, 220, 204).x(), 100 - 66);

    // On a screen: the window goes to the line's other side where its own has
    // no room, and in from the screen's edges.
    const QRect screen(0, 0, 800, 500);
    // This area ends at 480, inside the 500-pixel screen.
    const QRect low(0, 0, 800, 480);
    // Below a line near the screen's foot there is no room: above it.
    EXPECT_EQ(TConfirmationForm::PlaceOver(QRect(0, 300, 800, 900), window, 150, 440, 424, screen),
              QPoint(150, 424 - 98 - 4));
    // Above a line near the top there is no room: below it.
    EXPECT_EQ(TConfirmationForm::PlaceOver(low, window, 150, 60, 44, screen), QPoint(150, 64));
    // Past the right and left edges: pushed in.
    EXPECT_EQ(TConfirmationForm::PlaceOver(QRect(600, 0, 200, 480), window, 700, 60, 44, screen).x(), 800 - 332);
    // The area is narrower than the window, so the window is centred at −50 + (100 − 332) / 2 =
    // −166, then pushed in to the screen's left edge at 0.
    EXPECT_EQ(TConfirmationForm::PlaceOver(QRect(-50, 0, 100, 480), window, 0, 60, 44, screen).x(), 0);
}

TEST_F(EditToolsTest, TheReplaceQuestionLeavesTheMatchLineInSight)
{
    TEditorForm *form = Document(QString());
    TCustomVeEdit *editor = form->Editor;
    // Layout has to finish before VisibleRows gives the row count for the window's real size.
    QApplication::processEvents();
    const int rows = editor->VisibleRows();
    ASSERT_GT(rows, 6);
    // A match high up and one in the lower third of the window.
    for (const int line : {2, rows - 1}) {
        SCOPED_TRACE(line);
        QString text;
        // Ten more lines than the view shows, so the document can scroll.
        for (int i = 1; i <= rows + 10; ++i)
            text += i == line ? QStringLiteral("row needle\n") : QStringLiteral("row\n");
        editor->SetText(text);
        editor->SetTopLine(1);
        editor->SetCaretXY(BufferCoord(1, 1));
        QApplication::processEvents();
        ModalScript script;
        script.Then([](QWidget *w) {
            auto *dialog = As<TReplaceForm>(w);
            dialog->cmbSearchText->setEditText(QStringLiteral("needle"));
            dialog->cmbReplaceText->setEditText(QStringLiteral("pin"));
            dialog->cbFromCaret->setChecked(false);
            dialog->cbSelectedOnly->setChecked(false);
            dialog->cbRegExp->setChecked(false);
            dialog->rbDown->setChecked(true);
            Click(w, QStringLiteral("Find"));
        });
        QRect window, match;
        script.Then([&](QWidget *w) {
            window = w->frameGeometry();
            // "needle" starts at column 5 of "row needle"; the match's screen rectangle is six
            // cells wide and one row high, in global coordinates like frameGeometry.
            const QPoint at = editor->RowColumnToPixels(editor->BufferToDisplayPos(BufferCoord(5, line)));
            match = QRect(editor->viewport()->mapToGlobal(at), QSize(6 * editor->CellWidth(), editor->RowHeight()));
            Click(w, QStringLiteral("Cancel"));
        });
        m_form->ExecReplace();
        // Exactly two dialogs must have opened: the replace dialog and the question for the single
        // match.
        ASSERT_EQ(script.Seen(), 2);
        EXPECT_FALSE(window.intersects(match))
            << "window " << window.y() << "+" << window.height() << " match " << match.y() << "+" << match.height();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(screen.contains(window)) << window.y() << "+" << window.height();
    }
}

TEST_F(EditToolsTest, GoToMovesTheCaretAndMarksTheLine)
{
    QString text;
    // Thirty lines, each ending in \n, so the document has a 31st, empty line.
    for (int i = 1; i <= 30; ++i)
        text += QStringLiteral("line %1 text\n").arg(i);
    TEditorForm *form = Document(text);
    form->Editor->SetCaretXY(BufferCoord(3, 10));
    ModalScript script;
    script.Then([](QWidget *w) {
        As<TGotoForm>(w)->PositionEdit->setText(QStringLiteral("-2:5"));
        Click(w, QStringLiteral("&Go To"));
    });
    m_form->ExecGoto();
    EXPECT_EQ(form->Editor->CaretXY(), BufferCoord(5, 8));
    // MatchedLine records the marked line; 0 means no line is marked.
    EXPECT_EQ(form->MatchedLine, 8);

    // The mark is painted until the caret moves on, the text is clicked or
    // edited.
    TCustomVeEdit *editor = form->Editor;
    const QColor marked = VeQColor(EditorConfiguration->GetColor(TEditorColor::ecMatchedLineBG));
    auto lineColor = [editor](int line) {
        QApplication::processEvents();
        const QImage image = editor->viewport()->grab().toImage();
        const QPoint at = editor->RowColumnToPixels(editor->BufferToDisplayPos(BufferCoord(12, line)));
        return image.pixelColor(at + QPoint(1, 1));
    };
    const struct {
        const char *Step;
        std::function<void()> Act;
    } endings[] = {
        {"caret moved by a key", [&] { QTest::keyClick(editor, Qt::Key_Down); }},
        {"caret moved in its line", [&] { QTest::keyClick(editor, Qt::Key_Right); }},
        {"click on the marked line itself",
         [&] {
             const QPoint at = editor->RowColumnToPixels(editor->BufferToDisplayPos(BufferCoord(5, 8)));
             QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(1, 2));
         }},
        {"typing", [&] { QTest::keyClicks(editor, QStringLiteral("z")); }},
    };
    for (const auto &ending : endings) {
        SCOPED_TRACE(ending.Step);
        editor->SetCaretXY(BufferCoord(1, 1));
        form->GotoLine(BufferCoord(5, 8));
        EXPECT_EQ(lineColor(8), marked);
        ending.Act();
        EXPECT_EQ(form->MatchedLine, 0);
        EXPECT_NE(lineColor(8), marked);
    }

    editor->SetCaretXY(BufferCoord(5, 8));
    // The dialog is built without being shown; DoGotoLine reads its edit box and moves the caret
    // directly.
    TGotoForm dialog(form);
    const struct {
        const char *Text;
        TBufferCoord Want;
    } steps[] = {{"+3", BufferCoord(5, 11)},
                 {"12", BufferCoord(5, 12)},
                 {"abc", BufferCoord(5, 12)},
                 {"999:2", BufferCoord(2, 31)},
                 {"1:+4", BufferCoord(6, 1)}};
    for (const auto &step : steps) {
        dialog.PositionEdit->setText(QString::fromLatin1(step.Text));
        dialog.DoGotoLine();
        EXPECT_EQ(form->Editor->CaretXY(), step.Want) << step.Text;
    }
}

TEST_F(EditToolsTest, TagCaseIsOneUndoableStepAndKeepsUnicode)
{
    const QString text = QStringLiteral("<p class=\"Ä\">Grüße <b>fett</b>\n<br/>ĳ</p>");
    TEditorForm *form = Document(text);
    form->Editor->SetCaretXY(BufferCoord(4, 2));
    // Cleared first, so the Modified check after the conversion shows that the conversion itself
    // set it.
    form->Editor->SetModified(false);
    ModalScript script;
    script.Then([](QWidget *w) {
        auto *dialog = As<TTagCaseForm>(w);
        // Upper case is the dialog's initial choice.
        EXPECT_TRUE(dialog->rbUpper->isChecked());
        Click(w, QStringLiteral("&Apply"));
    });
    m_form->ExecConvertTagCase();
    // Only the tag names, the attribute names and the slash-closed tag change case; the attribute
    // value "Ä" and the text between tags are kept.
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("<P CLASS=\"Ä\">Grüße <B>fett</B>"));
    EXPECT_EQ(form->Editor->Lines()->Get(1), QStringLiteral("<BR/>ĳ</P>"));
    EXPECT_EQ(form->Editor->Lines()->GetCount(), 2);
    EXPECT_EQ(form->Editor->CaretXY(), BufferCoord(4, 2));
    EXPECT_TRUE(form->Editor->Modified());
    // One Undo takes back the whole conversion, including every changed tag on both lines.
    form->Editor->Undo();
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("<p class=\"Ä\">Grüße <b>fett</b>"));
    EXPECT_EQ(form->Editor->Lines()->Get(1), QStringLiteral("<br/>ĳ</p>"));
    EXPECT_EQ(form->Editor->Lines()->GetCount(), 2);
    EXPECT_EQ(form->Editor->CaretXY(), BufferCoord(4, 2));
    EXPECT_FALSE(form->Editor->SelAvail());

    // Bookmarks stay on their lines, and so do the caret and the selection,
    // through the conversion and its undo.
    form->Editor->SetCaretXY(BufferCoord(3, 1));
    form->ToggleBookmark();
    form->Editor->SetCaretAndSelection(BufferCoord(6, 2), BufferCoord(2, 2), BufferCoord(6, 2));
    // Called directly, without the dialog. Judging by the expected texts, false converts to upper
    // case here and true to lower case.
    TTagCaseForm::ConvertDocument(form, false);
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("<P CLASS=\"Ä\">Grüße <B>fett</B>"));
    EXPECT_EQ(form->Editor->GetSelText(), QStringLiteral("BR/>"));
    // The same checks run after the conversion and again after its Undo.
    for (int step = 0; step < 2; ++step) {
        ASSERT_EQ(form->Editor->Marks()->Count(), 1);
        EXPECT_EQ(form->Editor->Marks()->Items(0)->Line(), 1);
        EXPECT_EQ(form->Editor->Marks()->Items(0)->Char(), 3);
        EXPECT_TRUE(form->LineHasBookmark(1));
        EXPECT_FALSE(form->LineHasBookmark(2));
        EXPECT_EQ(form->Editor->CaretXY(), BufferCoord(6, 2));
        EXPECT_EQ(form->Editor->BlockBegin(), BufferCoord(2, 2));
        EXPECT_EQ(form->Editor->BlockEnd(), BufferCoord(6, 2));
        if (step == 0)
            form->Editor->Undo();
    }
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("<p class=\"Ä\">Grüße <b>fett</b>"));
    EXPECT_EQ(form->Editor->GetSelText(), QStringLiteral("br/>"));
    form->RemoveBookmarks();

    // PHP in the page is code: only the tags around it change.
    form->Editor->SetText(QStringLiteral("<?php for ($i = 0; $i<MAX; $i++) echo <<<HTML\n<B>$i</B>\nHTML;\n?>\n<B>x</B>"));
    TTagCaseForm::ConvertDocument(form, true);
    EXPECT_EQ(form->Editor->Text(),
              QStringLiteral("<?php for ($i = 0; $i<MAX; $i++) echo <<<HTML\r\n<B>$i</B>\r\nHTML;\r\n?>\r\n<b>x</b>"));
    form->Editor->SetText(QStringLiteral("<p class=\"Ä\">Grüße <b>fett</b>\n<br/>ĳ</p>"));

    // Read-only: the command does not even open.
    form->Editor->SetReadOnly(true);
    m_form->ExecConvertTagCase();
    // The direct call is also blocked: the line stays in lower case and Seen stays at 1, the
    // tag-case dialog from the start.
    TTagCaseForm::ConvertDocument(form, false);
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("<p class=\"Ä\">Grüße <b>fett</b>"));
    EXPECT_EQ(script.Seen(), 1);
}

TEST_F(EditToolsTest, ChangeSyntaxListsTheSchemesAndAppliesNone)
{
    TEditorForm *form = Document(QStringLiteral("<?php echo 1; ?>"));
    form->Editor->SetHighlighter(EditorModule->PHP);
    ModalScript script;
    script.Then([](QWidget *w) {
        auto *dialog = As<TSelectSyntaxForm>(w);
        ASSERT_GE(dialog->SchemeBox->count(), 3);
        EXPECT_EQ(dialog->SchemeBox->item(0)->text(), QStringLiteral("PHP+HTML+XML+CSS+JS"));
        // Row 1 is current, the scheme of the PHP highlighter set above.
        EXPECT_EQ(dialog->SchemeBox->currentRow(), 1);
        EXPECT_EQ(dialog->SchemeBox->item(dialog->SchemeBox->count() - 1)->text(), QStringLiteral("-- None --"));
        EXPECT_EQ(dialog->SQLSchemeBox->count(), 8);
        // The last row is "-- None --"; applying it removes the editor's highlighter.
        dialog->SchemeBox->setCurrentRow(dialog->SchemeBox->count() - 1);
        // The SQL dialect is applied too, as row number 4, the value the module's SQL highlighter
        // reports afterwards.
        dialog->SQLSchemeBox->setCurrentRow(4);
        Click(w, QStringLiteral("Apply"));
    });
    m_form->ExecChangeSyntax();
    EXPECT_EQ(form->Editor->Highlighter(), nullptr);
    EXPECT_EQ(int(EditorModule->SQL->SQLDialect()), 4);
}

// ---------------------------------------------------------------- templates and files

TEST_F(EditToolsTest, SaveAsTemplateWritesTheUsersFolderAndNewListsBothFolders)
{
    TEditorForm *form = Document(QStringLiteral("<?php // Grüße\n"));
    ModalScript script;
    // Returns a step that checks the input dialog's title, types the name and accepts.
    auto name = [](const QString &text) {
        return [text](QWidget *w) {
            auto *input = As<QInputDialog>(w);
            EXPECT_EQ(input->windowTitle(), QStringLiteral("Save As Template"));
            input->setTextValue(text);
            input->accept();
        };
    };
    // A name with a slash is refused with a warning.
    script.Then(name(QStringLiteral("a/b")));
    m_form->ExecSaveAsTemplate();
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("a/b is not a valid filename")});
    // The user's template folder under the temporary data home set in SetUp.
    const QString userFolder = m_data.path() + QStringLiteral("/Tallowmere/Vantora/template/");
    // After the warning no file is written at the slash-split path.
    EXPECT_FALSE(QFileInfo::exists(userFolder + QStringLiteral("a/b.php")));

    script.Then(name(QStringLiteral("page")));
    m_form->ExecSaveAsTemplate();
    QFile saved(userFolder + QStringLiteral("page.php"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), QStringLiteral("<?php // Grüße\n"));
    // Saving as a template leaves the document itself new and unsaved.
    EXPECT_TRUE(form->IsNewDocument());

    // Existing: overwritten only after Yes.
    form->Editor->SetText(QStringLiteral("changed"));
    m_messages.clear();
    // Set again explicitly, so the file must be unchanged because the overwrite question was
    // answered No.
    m_questionAnswer = mrNo;
    script.Then(name(QStringLiteral("page")));
    m_form->ExecSaveAsTemplate();
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("A template with this name already exists.")));
    saved.seek(0);
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), QStringLiteral("<?php // Grüße\n"));

    // New lists the program's and the user's templates; hidden files and
    // folders are left out. Opening one gives a new, untitled document.
    QFile::copy(userFolder + QStringLiteral("page.php"), userFolder + QStringLiteral(".hidden.php"));
    QDir().mkpath(userFolder + QStringLiteral("folder.php"));
    const int before = m_form->DocumentWindows().size();
    script.Then([](QWidget *w) {
        auto *dialog = As<TTemplateForm>(w);
        QStringList names;
        for (int i = 0; i < dialog->TemplateList->count(); ++i)
            names.append(dialog->TemplateList->item(i)->text());
        EXPECT_TRUE(names.contains(QStringLiteral("PHP Page")));
        EXPECT_TRUE(names.contains(QStringLiteral("page")));
        EXPECT_FALSE(names.contains(QStringLiteral(".hidden")));
        EXPECT_FALSE(names.contains(QStringLiteral("folder")));
        // Exactly one item is named "page", so choosing it opens the user's file.
        const QList<QListWidgetItem *> found =
            dialog->TemplateList->findItems(QStringLiteral("page"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        dialog->TemplateList->setCurrentItem(found[0]);
        Click(w, QStringLiteral("&Open"));
    });
    m_form->ExecNewFile();
    ASSERT_EQ(m_form->DocumentWindows().size(), before + 1);
    TEditorForm *opened = m_form->GetActiveFrame();
    EXPECT_TRUE(opened->IsNewDocument());
    // A document opened from a template has an "Untitled" name, not the template's path.
    EXPECT_TRUE(opened->LocalFile().startsWith(QStringLiteral("Untitled")));
    EXPECT_EQ(opened->Editor->Lines()->Get(0), QStringLiteral("<?php // Grüße"));

    // Open straight away opens the first template, the one shown chosen.
    QString first;
    script.Then([&first](QWidget *w) {
        auto *dialog = As<TTemplateForm>(w);
        ASSERT_GT(dialog->TemplateList->count(), 0);
        first = dialog->TemplateList->item(0)->text();
        // Open is clicked without choosing anything, so it acts on the first item, which is shown
        // chosen.
        Click(w, QStringLiteral("&Open"));
    });
    m_form->ExecNewFile();
    ASSERT_EQ(m_form->DocumentWindows().size(), before + 2) << "Open with the first template shown opened nothing";
    EXPECT_EQ(first, QStringLiteral("PHP Page"));
    EXPECT_TRUE(m_form->GetActiveFrame()->IsNewDocument());

    // A template that vanished is a warning, not an error report.
    m_messages.clear();
    // A missing template returns null and shows one warning naming the file.
    EXPECT_EQ(m_form->OpenTemplate(userFolder + QStringLiteral("gone.php")), nullptr);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("gone.php")));
}

TEST_F(EditToolsTest, SaveACopyWritesTheTextAndLeavesTheDocumentAsItWas)
{
    const QString page = WriteFile(QStringLiteral("page.php"), "<?php // alt\n");
    TEditorForm *form = m_form->LoadFile(page);
    ASSERT_NE(form, nullptr);
    form->Editor->SetText(QStringLiteral("<?php // neu ☃\n"));
    form->Editor->SetModified(true);
    QString proposed;
    const QString copy = m_files.filePath(QStringLiteral("copy.php"));
    // The hook replaces the file dialog: it records the name proposed to the user and returns the
    // path to write.
    m_form->OnSaveFileDialog = [&](const QString &name, const QString &) {
        proposed = name;
        return copy;
    };
    m_form->ExecSaveCopy();
    // The proposed name is built from the document's name, "page-" plus something, and keeps the
    // ".php" extension.
    EXPECT_TRUE(proposed.startsWith(QStringLiteral("page-")) && proposed.endsWith(QStringLiteral(".php")));
    QFile written(copy);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Only the start is compared, so anything written after the text does not matter.
    EXPECT_TRUE(QString::fromUtf8(written.readAll()).startsWith(QStringLiteral("<?php // neu ☃\n")));
    // The document keeps its own path and stays modified, and the file on disk keeps the old text.
    EXPECT_EQ(form->LocalFile(), page);
    EXPECT_TRUE(form->Editor->Modified());
    QFile original(page);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), QByteArray("<?php // alt\n"));
}

TEST_F(EditToolsTest, OpenFileAtCursorOpensTheNameBesideTheDocument)
{
    const QString lib = WriteFile(QStringLiteral("site/lib/db.php"), "<?php // db\n");
    const QString page = WriteFile(QStringLiteral("site/index.php"), "<?php include 'lib/db.php';\n");
    TEditorForm *form = m_form->LoadFile(page);
    ASSERT_NE(form, nullptr);
    // On the closing quote: nothing opens, and the user is told why.
    form->Editor->SetCaretXY(BufferCoord(26, 1));
    m_form->ExecOpenFileAtCursor();
    EXPECT_EQ(m_form->DocumentWindows().size(), 1);
    EXPECT_EQ(m_messages.size(), 1);
    // Column 20 is the "d" of "db.php"; the name found there is resolved against the document's
    // folder, giving the canonical path of the file written above.
    form->Editor->SetCaretXY(BufferCoord(20, 1));
    EXPECT_EQ(m_form->FileNameAtCursor(), lib);
    m_form->ExecOpenFileAtCursor();
    ASSERT_EQ(m_form->DocumentWindows().size(), 2);
    EXPECT_EQ(m_form->GetActiveFrame()->LocalFile(), lib);
}

TEST_F(EditToolsTest, OpenFileAtCursorFindsAPathJoinedToTheFolderOrSaysWhereItLooked)
{
    const QString header = WriteFile(QStringLiteral("site/inc/header.php"), "<?php // header\n");
    const QString page = WriteFile(QStringLiteral("site/index.php"),
                                   "<?php require_once __DIR__ . '/inc/header.php';\ninclude '/inc/missing.php';\n");
    TEditorForm *form = m_form->LoadFile(page);
    ASSERT_NE(form, nullptr);
    // The name follows "__DIR__ . "; with its leading slash it is joined to the document's folder,
    // and the header file opens with no message.
    form->Editor->SetCaretXY(BufferCoord(36, 1)); // in "inc"
    m_form->ExecOpenFileAtCursor();
    ASSERT_EQ(m_form->DocumentWindows().size(), 2);
    EXPECT_EQ(m_form->GetActiveFrame()->LocalFile(), header);
    EXPECT_TRUE(m_messages.isEmpty());

    // Loading a file that is already open returns its existing window and makes it active again.
    ASSERT_EQ(m_form->LoadFile(page), form);
    form->Editor->SetCaretXY(BufferCoord(12, 2));
    m_form->ExecOpenFileAtCursor();
    EXPECT_EQ(m_form->DocumentWindows().size(), 2);
    const QStringList warnings = m_messages;
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("/inc/missing.php"))) << warnings[0].toStdString();
    // The warning names the path as written and also the path joined to the document's folder,
    // where the search looked.
    EXPECT_TRUE(warnings[0].contains(QFileInfo(page).absolutePath() + QStringLiteral("/inc/missing.php")))
        << warnings[0].toStdString();
}

// ---------------------------------------------------------------- Insert menu

TEST_F(EditToolsTest, InsertDateFollowsTheSetting)
{
    TEditorForm *form = Document(QString());
    // In the setting "mm" stands for the month, as the expected Qt pattern "MM" shows.
    Configuration->Write(QStringLiteral("General"), QStringLiteral("DateTimeFormat"), QStringLiteral("yyyy-mm-dd"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    m_form->ExecInsertDate();
    EXPECT_EQ(form->Editor->Lines()->Get(0), today);
    form->Editor->SetReadOnly(true);
    // Read-only: no second date is inserted, and the line keeps the first one.
    m_form->ExecInsertDate();
    EXPECT_EQ(form->Editor->Lines()->Get(0), today);
}

TEST_F(EditToolsTest, TableDesignerInsertsItsTable)
{
    TEditorForm *form = Document(QString());
    ModalScript script;
    script.Then([](QWidget *w) {
        auto *dialog = As<TTableExpertForm>(w);
        // The designer starts with two rows; lowering the row count to 1 shrinks the grid at once.
        EXPECT_EQ(dialog->Grid->rowCount(), 2);
        dialog->RowCount->setValue(1);
        EXPECT_EQ(dialog->Grid->rowCount(), 1);
        dialog->WidthType->setCurrentText(QStringLiteral("%"));
        // With widths in per cent the width box is capped at 100.
        EXPECT_EQ(dialog->WidthEdit->maximum(), 100);
        dialog->WidthEdit->setValue(50);
        // The cell set is in the second column of the only row; the output has two cells per row,
        // with only the second one filled.
        dialog->Grid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("ß")));
        Click(w, QStringLiteral("&Apply"));
    });
    m_form->ExecInsertTable();
    // Each cell is written on its own line, indented by a tab, and every line ends in CRLF, the
    // last one included.
    EXPECT_EQ(form->Editor->Text(),
              QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\" width=\"50%\">\r\n<tr>\r\n"
                             "\t<td></td>\r\n\t<td>ß</td>\r\n</tr>\r\n</table>\r\n"));
}

TEST_F(EditToolsTest, ImageDialogReadsThePictureAndInsertsAnEscapedTag)
{
    const QString page = WriteFile(QStringLiteral("site/page.html"), "");
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QDir().mkpath(m_files.filePath(QStringLiteral("site/img")));
    // The "&" in the file name has to come out escaped in the inserted tag.
    const QString picture = m_files.filePath(QStringLiteral("site/img/a&b.png"));
    ASSERT_TRUE(image.save(picture));
    TEditorForm *form = m_form->LoadFile(page);
    ASSERT_NE(form, nullptr);
    ModalScript script;
    script.Then([&picture](QWidget *w) {
        auto *dialog = As<TGraphicExpertForm>(w);
        dialog->FileNameEdit->setText(picture);
        // Setting an absolute path makes it relative to the document's folder and reads the
        // picture's width and height.
        EXPECT_EQ(dialog->FileNameEdit->text(), QStringLiteral("img/a&b.png"));
        EXPECT_EQ(dialog->WidthEdit->value(), 24);
        EXPECT_EQ(dialog->HeightEdit->value(), 16);
        // The alt text is the file name without its folder, "&" included; escaping happens only
        // when the tag is written.
        EXPECT_EQ(dialog->AltText->text(), QStringLiteral("a&b.png"));
        dialog->AlignEdit->setCurrentText(QStringLiteral("middle"));
        Click(w, QStringLiteral("&OK"));
    });
    m_form->ExecInsertGraphics();
    EXPECT_EQ(form->Editor->Lines()->Get(0),
              QStringLiteral("<img src=\"img/a&amp;b.png\" width=\"24\" height=\"16\" border=\"0\" "
                             "alt=\"a&amp;b.png\" align=\"middle\">"));
    // A file that is no picture changes nothing.
    TGraphicExpertForm dialog(form);
    dialog.FileNameEdit->setText(page);
    EXPECT_EQ(dialog.WidthEdit->value(), 0);
    EXPECT_EQ(dialog.FileNameEdit->text(), page);
}

TEST_F(EditToolsTest, CharacterMapShowsTheEntityFileAndInsertsReferences)
{
    TEditorForm *form = Document(QString());
    m_form->move(150, 120);
    // The character map is not modal: ExecInsertEntity returns at once and the map is found among
    // the main form's children.
    m_form->ExecInsertEntity();
    TCharmapForm *map = nullptr;
    for (QObject *child : m_form->children())
        if (auto *candidate = dynamic_cast<TCharmapForm *>(child))
            map = candidate;
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isVisible());
    // Centred over the main window; six whole rows of 18 cells, no scroll bars.
    // (Within the width of a window frame, which the window system adds.)
    const QPoint offCentre = map->frameGeometry().center() - m_form->frameGeometry().center();
    // The two centres may be up to 8 pixels apart, to allow for a window frame added by the window
    // system.
    EXPECT_LE(std::abs(offCentre.x()), 8);
    EXPECT_LE(std::abs(offCentre.y()), 8);
    QTableWidget *grid = map->EntityGrid;
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    // The viewport is exactly six rows high and eighteen columns wide, which leaves no room for
    // scroll bars.
    EXPECT_EQ(grid->viewport()->height(), 6 * grid->rowHeight(0));
    EXPECT_EQ(grid->viewport()->width(), 18 * grid->columnWidth(0));
    EXPECT_EQ(grid->rowAt(grid->viewport()->height() - 1), 5);
    EXPECT_GE(grid->rowHeight(0), grid->fontMetrics().height());
    // The rows after them scroll into view whole, as the current cell moves.
    grid->setCurrentCell(13, 0);
    // With row 13 current, the six visible rows run from 8 to 13, 13 − 6 + 1 = 8.
    EXPECT_EQ(grid->rowAt(grid->viewport()->height() - 1), 13);
    EXPECT_EQ(grid->rowAt(0), 8);
    grid->setCurrentCell(0, 0);
    EXPECT_EQ(grid->rowAt(0), 0);
    // The shipped file: the HTML 4.01 entities, lower-case name, UTF-8.
    ASSERT_EQ(map->Lines().size(), 252);
    EXPECT_EQ(map->EntityGrid->columnCount(), 18);
    // 252 entries at 18 per row fill exactly 14 rows.
    EXPECT_EQ(map->EntityGrid->rowCount(), 14);
    EXPECT_EQ(map->EntityGrid->item(0, 1)->text(), QString(QChar(0xA1)));
    // A double-click inserts the cell's entity reference at the caret; two clicks give the two
    // references one after the other.
    map->EntityGridDblClick(0, 1);
    map->EntityGridDblClick(0, 4);
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("&iexcl;&curren;"));
    // A single click only shows the cell's description as the grid's tooltip.
    map->EntityGridClick(0, 1);
    EXPECT_EQ(map->EntityGrid->toolTip(), QStringLiteral("inverted exclamation mark"));
    // Cells past the end do nothing; so does a read-only document.
    map->EntityGridDblClick(14, 0);
    map->EntityGridDblClick(0, 18);
    form->Editor->SetReadOnly(true);
    map->EntityGridDblClick(0, 2);
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("&iexcl;&curren;"));
    map->close();

    // A short file fills what it holds; a missing one gives an empty map.
    const QString shortFile = WriteFile(QStringLiteral("short.dat"), "\xC3\xA9\t&eacute;\te acute\n");
    TCharmapForm few(shortFile);
    EXPECT_EQ(few.EntityGrid->rowCount(), 1);
    EXPECT_EQ(few.EntityGrid->item(0, 0)->text(), QStringLiteral("é"));
    EXPECT_EQ(few.ReferenceAt(0, 0), QStringLiteral("&eacute;"));
    // A file that does not exist gives a map with no rows.
    TCharmapForm none(m_files.filePath(QStringLiteral("missing.dat")));
    EXPECT_EQ(none.EntityGrid->rowCount(), 0);
}

TEST_F(EditToolsTest, InsertColorWritesTheChosenColour)
{
    TEditorForm *form = Document(QString());
    ModalScript script;
    script.Then([](QWidget *w) {
        auto *dialog = As<QColorDialog>(w);
        // The dialog opens with pure green as its colour.
        EXPECT_EQ(dialog->currentColor(), QColor(0, 255, 0));
        dialog->setCurrentColor(QColor(0x12, 0x34, 0xAB));
        dialog->accept();
    });
    m_form->ExecInsertColor();
    // The colour is written as "#" and six upper-case hex digits: 0x12, 0x34, 0xAB give "#1234AB".
    EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("#1234AB"));
}

} // namespace

} // namespace edit_tools_test
