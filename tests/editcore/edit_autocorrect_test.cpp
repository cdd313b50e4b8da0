// Auto-correction attached to the headless editor core: typed corrections,
// the correction on mouse-down, undo, and the component's and the editor's
// lifetimes.

#include "editcore/VeAutoCorrect.h"
#include "editcore/VeEditCore.h"
#include "editcore/VeNullEditView.h"

#include <gtest/gtest.h>

#include <memory>

namespace edit_autocorrect_test {

namespace {

using NullView = TVeNullEditView;

// Reads each line from the editor's line list and joins them with '\n', so expected texts do not
// depend on the line break the editor stores; an empty list and a single empty line both give an
// empty string.
QString Joined(const TVeEditCore &edit)
{
    QStringList lines;
    for (int i = 0; i < edit.Lines()->Count(); ++i)
        lines << edit.Lines()->Get(i);
    return lines.join(u'\n');
}

// An editor of 8 x 16 pixel cells with the "teh" correction attached.
struct Fixture {
    // The view and cell size are set before the text. Undo is cleared and the modified flag reset
    // after SetText, so the starting text is neither undoable nor modified. The correction item is
    // added before SetEditor attaches the component; the typing cases show "teh" becoming "the".
    explicit Fixture(const QString &text = QString())
    {
        edit = std::make_unique<TVeEditCore>();
        edit->SetView(&view);
        edit->SetCharExtent(8, 16);
        edit->SetClientSize(400, 160);
        edit->SizeOrFontChanged(false);
        edit->SetText(text);
        edit->ClearUndo();
        edit->SetModified(false);
        ac.Items()->Add(QStringLiteral("teh\tthe"));
        ac.SetEditor(edit->AutoCorrectTarget());
    }
    // Each key goes through CommandProcessor as a keyboard command would, which is the path the
    // correction hooks into: '\n' becomes ecLineBreak, '\t' becomes ecTab, and every other
    // character becomes ecChar.
    void Type(const QString &keys)
    {
        for (QChar c : keys) {
            if (c == u'\n')
                edit->CommandProcessor(ecLineBreak, QChar());
            else if (c == u'\t')
                edit->CommandProcessor(ecTab, QChar());
            else
                edit->CommandProcessor(ecChar, c);
        }
    }
    // A left click at a buffer position.
    void Click(TBufferCoord at)
    {
        // Aims one pixel inside the cell of 8 x 16 pixels, after a 2-pixel offset; for
        // BufferCoord(3, 2), x = 2 + 16 + 1 = 19 and y = 16 + 1 = 17.
        const int x = 2 + (at.Char - 1) * 8 + 1, y = (at.Line - 1) * 16 + 1;
        edit->MouseDown(mbLeft, 0, x, y);
        edit->MouseUp(mbLeft, 0, x, y);
    }
    // Members are destroyed in reverse order, so the editor goes first, then the component, then
    // the view the editor points to.
    NullView view;
    TVeAutoCorrect ac;
    std::unique_ptr<TVeEditCore> edit;
};

} // namespace

TEST(EditAutoCorrect, TypingTable)
{
    struct Case {
        const char16_t *initial;
        const char16_t *typed;
        TAsVeAutoCorrectOptions options;
        TVeSelectionMode mode;
        const char16_t *after;
    };
    // Per the rows below, ascoIgnoreCase alone writes the stored replacement ("tEh" gives "the"),
    // while ascoMaintainCase alone matches case exactly ("Teh" stays).
    const TAsVeAutoCorrectOptions defaults{ascoIgnoreCase, ascoMaintainCase};
    const Case cases[] = {
        {u"", u"teh ", defaults, smNormal, u"the "},
        {u"", u"Teh ", defaults, smNormal, u"The "},
        {u"", u"TEH ", defaults, smNormal, u"THE "},
        {u"", u"tehx ", defaults, smNormal, u"tehx "},
        {u"", u"Teh ", TAsVeAutoCorrectOptions{ascoMaintainCase}, smNormal, u"Teh "},
        {u"", u"tEh ", TAsVeAutoCorrectOptions{ascoIgnoreCase}, smNormal, u"the "},
        {u"", u"x.teh,", defaults, smNormal, u"x.the,"},
        {u"", u"teh\nteh", defaults, smNormal, u"the\nteh"},
        {u"", u"teh\t", defaults, smNormal, u"the     "},
        // The correction takes the characters of the line, whatever the
        // selection mode makes of columns.
        {u"\t", u"teh ", defaults, smColumn, u"\tthe "},
        {u"\t", u"teh ", defaults, smLine, u"\tthe "},
    };
    for (const Case &c : cases) {
        Fixture f(QString::fromUtf16(c.initial));
        f.edit->SetCaretXY(BufferCoord(int(f.edit->Lines()->Get(0).size()) + 1, 1));
        f.ac.SetOptions(c.options);
        f.edit->SetSelectionMode(c.mode);
        f.Type(QString::fromUtf16(c.typed));
        EXPECT_EQ(Joined(*f.edit), QString::fromUtf16(c.after)) << QString::fromUtf16(c.typed).toStdString();
    }
}

TEST(EditAutoCorrect, TypedCorrectionUndoesAsAWhole)
{
    // Undo walks back through texts that were there, each older than the
    // last; redo walks forward again. The correction is never split.
    for (bool groupUndo : {false, true}) {
        Fixture f;
        const TVeEditorOptions options = f.edit->Options();
        // The same expectations must hold with and without eoGroupUndo.
        f.edit->SetOptions(groupUndo ? options | eoGroupUndo : options & ~eoGroupUndo);
        // Starts with the empty text, and OnChange appends the text after every change, so history
        // lists every state typing passed through.
        QStringList history{QString()};
        f.edit->OnChange = [&](TVeEditCore *edit) { history << Joined(*edit); };
        f.Type(QStringLiteral("a teh "));
        // Unhooked before undoing, so history holds only the states produced by typing.
        f.edit->OnChange = nullptr;
        ASSERT_EQ(history.last(), QStringLiteral("a the "));
        ASSERT_TRUE(history.contains(QStringLiteral("a the"))) << "the correction comes before the blank";
        QStringList back;
        for (qsizetype at = history.size() - 1; f.edit->CanUndo();) {
            f.edit->Undo();
            back << Joined(*f.edit);
            // Searches backward from just before the previous match; -1 means this state either
            // never occurred or is not older than the last one, so a split correction would fail
            // here.
            const qsizetype now = history.lastIndexOf(back.last(), at - 1);
            EXPECT_GE(now, 0) << groupUndo << ": " << back.join(u'|').toStdString();
            at = now;
        }
        EXPECT_EQ(back.last(), QString());
        if (!groupUndo) {
            // Without grouping, the first undo removes only the blank, and the second takes back
            // the whole correction.
            EXPECT_EQ(back.mid(0, 2), (QStringList{QStringLiteral("a the"), QStringLiteral("a teh")}));
        }
        for (qsizetype at = 0; f.edit->CanRedo();) {
            f.edit->Redo();
            // Searches forward from just after the previous match, so each redo must reach a later
            // recorded state.
            const qsizetype now = history.indexOf(Joined(*f.edit), at + 1);
            EXPECT_GT(now, at) << groupUndo << ": " << Joined(*f.edit).toStdString();
            at = now;
        }
        EXPECT_EQ(Joined(*f.edit), QStringLiteral("a the "));
    }
}

TEST(EditAutoCorrect, MouseDownCorrectsTheLastLineAsOneEdit)
{
    Fixture f(QStringLiteral("teh and Teh\nsecond"));
    f.ac.SetOptions(TAsVeAutoCorrectOptions{ascoIgnoreCase, ascoMaintainCase, ascoCorrectOnMouseDown});
    int changes = 0;
    f.edit->OnChange = [&](TVeEditCore *) { ++changes; };
    f.edit->CommandProcessor(ecRight, QChar()); // the line last worked in
    f.Click(BufferCoord(3, 2));
    EXPECT_EQ(Joined(*f.edit), QStringLiteral("the and The\nsecond"));
    EXPECT_TRUE(f.edit->Modified());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(f.edit->CaretXY(), BufferCoord(3, 2)) << "the click still places the caret";
    f.edit->Undo();
    EXPECT_EQ(Joined(*f.edit), QStringLiteral("teh and Teh\nsecond"));
    EXPECT_FALSE(f.edit->CanUndo());
    EXPECT_FALSE(f.edit->Modified());

    // Without the option a click corrects nothing.
    f.ac.SetOptions(TAsVeAutoCorrectOptions{ascoIgnoreCase});
    f.edit->CommandProcessor(ecUp, QChar());
    f.Click(BufferCoord(1, 2));
    EXPECT_EQ(Joined(*f.edit), QStringLiteral("teh and Teh\nsecond"));
}

TEST(EditAutoCorrect, Lifetimes)
{
    {
        // The editor goes first: the component forgets it.
        Fixture f;
        f.edit.reset();
        EXPECT_EQ(f.ac.Editor(), nullptr);
    }
    {
        // The component goes first: the editor's chains lose its handlers.
        Fixture f;
        auto extra = std::make_unique<TVeAutoCorrect>();
        extra->Items()->Add(QStringLiteral("adn\tand"));
        extra->SetEditor(f.edit->AutoCorrectTarget());
        // Each attached component adds one command handler and one mouse-down handler.
        EXPECT_EQ(f.edit->GetHookedCommandHandlersCount(), 2);
        EXPECT_EQ(f.edit->KbdHandler()->MouseDownHandlerCount(), 2);
        extra.reset();
        EXPECT_EQ(f.edit->GetHookedCommandHandlersCount(), 1);
        EXPECT_EQ(f.edit->KbdHandler()->MouseDownHandlerCount(), 1);
        // "adn" stays after the extra component is gone, while the fixture's "teh" is still
        // corrected.
        f.Type(QStringLiteral("adn teh "));
        EXPECT_EQ(Joined(*f.edit), QStringLiteral("adn the "));
    }
    {
        // A component that lets go of the editor while its handler runs.
        Fixture f;
        // Detaching inside the correction callback still lets the first correction finish; the
        // second "teh" then passes uncorrected, and no handlers remain.
        f.ac.OnCorrected = [&](QObject *) { f.ac.SetEditor(nullptr); };
        f.Type(QStringLiteral("teh teh "));
        EXPECT_EQ(Joined(*f.edit), QStringLiteral("the teh "));
        EXPECT_EQ(f.edit->GetHookedCommandHandlersCount(), 0);
        f.ac.SetEditor(f.edit->AutoCorrectTarget());
        f.ac.OnCorrected = nullptr;
        f.Type(QStringLiteral("teh "));
        EXPECT_EQ(Joined(*f.edit), QStringLiteral("the teh the "));
    }
}

} // namespace edit_autocorrect_test
