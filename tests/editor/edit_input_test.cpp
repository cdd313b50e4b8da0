// Keys, mouse, text drag-and-drop and the system clipboard on the editor
// control, driven by Qt events on the offscreen platform.

#include "editor/CustomVeEdit.h"
#include "editor/VeQtClipboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

namespace edit_input_test {

namespace {

struct Window {
    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(&first);
        layout->addWidget(&edit);
        layout->addWidget(&other);
        window.resize(500, 400);
        window.show();
        QApplication::processEvents();
        edit.setFocus();
    }
    // The pixel in the left part of a character's cell.
    QPoint At(TVeEdit &e, int ch, int line) const
    {
        const QPoint p = e.RowColumnToPixels(e.BufferToDisplayPos({ch, line}));
        return p + QPoint(e.CellWidth() / 4, e.RowHeight() / 2);
    }
    QWidget window;
    QLineEdit first;
    TVeEdit edit;
    TVeEdit other;
};

// A key event as the window system sends it (QTest would release the
// modifiers after every key).
void SendKey(QWidget *widget, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(widget, &event);
}

void AltCode(QWidget *widget, const char *digits)
{
    const Qt::KeyboardModifiers keypadAlt = Qt::AltModifier | Qt::KeypadModifier;
    SendKey(widget, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    for (const char *d = digits; *d; ++d) {
        const Qt::Key key = Qt::Key(Qt::Key_0 + (*d - '0'));
        SendKey(widget, QEvent::KeyPress, key, keypadAlt);
        SendKey(widget, QEvent::KeyRelease, key, keypadAlt);
    }
    SendKey(widget, QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
}

TEST(EditInput, BoundKeysTypeNothingAndAltKeypadCodesTypeOnce)
{
    Window w;
    w.edit.SetText(QStringLiteral("abc"));
    QTest::keyClick(&w.edit, Qt::Key_A, Qt::ControlModifier); // ecSelectAll
    EXPECT_EQ(w.edit.Text(), QStringLiteral("abc"));
    EXPECT_EQ(w.edit.GetSelText(), QStringLiteral("abc"));
    QTest::keyClick(&w.edit, Qt::Key_End);
    QTest::keyClick(&w.edit, Qt::Key_X);
    EXPECT_EQ(w.edit.Text(), QStringLiteral("abcx"));

    // Alt held, 8 3 6 4 on the keypad, Alt released: one euro sign.
    AltCode(&w.edit, "8364");
    EXPECT_EQ(w.edit.Text(), QStringLiteral("abcx\u20AC"));
    // Codes below 256 are the system's; a lone surrogate is refused.
    AltCode(&w.edit, "65");
    AltCode(&w.edit, "55357");
    EXPECT_EQ(w.edit.Text(), QStringLiteral("abcx\u20AC"));
    // The next character is typed as usual.
    QTest::keyClick(&w.edit, Qt::Key_Y);
    EXPECT_EQ(w.edit.Text(), QStringLiteral("abcx\u20ACy"));
}

// A key press as the X server delivers a character that no key of the layout
// carries (an input tool maps it to a spare key code for the moment).
void TypeUnmappedKey(QWidget *widget, int key, quint32 keysym, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, 8, keysym, 0, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, 8, 0, 0, QString());
    QApplication::sendEvent(widget, &release);
}

TEST(EditInput, ComposedAndInputMethodTextArrivesOnceInOrder)
{
    Window w;
    w.edit.SetText(QString());
    QTest::keyClicks(&w.edit, QStringLiteral("a"));
    // Composed through an input method: a preedit, then the commit.
    {
        QInputMethodEvent preedit(QStringLiteral("e"), {});
        QApplication::sendEvent(&w.edit, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\u00E9"));
        QApplication::sendEvent(&w.edit, &commit);
    }
    QTest::keyClicks(&w.edit, QStringLiteral("b"));
    // Keys that carry a character the layout has no key for.
    TypeUnmappedKey(&w.edit, Qt::Key_Udiaeresis, 0xfc, QStringLiteral("\u00FC"));
    TypeUnmappedKey(&w.edit, Qt::Key_Eacute, 0xe9, QStringLiteral("\u00E9"));
    TypeUnmappedKey(&w.edit, 0, 0x20ac, QStringLiteral("\u20AC"));
    TypeUnmappedKey(&w.edit, Qt::Key_Apostrophe, 0x27, QStringLiteral("'"));
    // A dead key typed as a key, then taken back by the commit that composes it.
    QTest::keyClicks(&w.edit, QStringLiteral("`"));
    {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\u00E8"), -1, 1);
        QApplication::sendEvent(&w.edit, &commit);
    }
    QTest::keyClicks(&w.edit, QStringLiteral("c"));
    // Several characters in one commit, and one outside the basic plane.
    {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\u00FC\u00DF\U0001F600"));
        QApplication::sendEvent(&w.edit, &commit);
    }
    EXPECT_EQ(w.edit.Text(), QStringLiteral("a\u00E9b\u00FC\u00E9\u20AC'\u00E8c\u00FC\u00DF\U0001F600"));
    EXPECT_EQ(w.edit.CaretX(), w.edit.Text().size() + 1);
}

TEST(EditInput, TabAndEnterFollowWantTabsAndWantReturns)
{
    Window w;
    w.edit.SetOptions(w.edit.Options() & ~eoTabsToSpaces & ~eoSmartTabs);
    w.edit.SetText(QStringLiteral("ab"));
    w.edit.SetCaretXY({3, 1});
    ASSERT_FALSE(w.edit.WantTabs());
    QTest::keyClick(&w.edit, Qt::Key_Tab);
    EXPECT_EQ(w.edit.Text(), QStringLiteral("ab"));
    EXPECT_FALSE(w.edit.hasFocus());
    w.edit.setFocus();
    w.edit.SetWantTabs(true);
    QTest::keyClick(&w.edit, Qt::Key_Tab);
    EXPECT_EQ(w.edit.Text(), QStringLiteral("ab\t"));
    EXPECT_TRUE(w.edit.hasFocus());

    ASSERT_TRUE(w.edit.WantReturns());
    QTest::keyClick(&w.edit, Qt::Key_Return);
    EXPECT_EQ(w.edit.Lines()->GetCount(), 2);
    w.edit.SetWantReturns(false);
    QTest::keyClick(&w.edit, Qt::Key_Return);
    EXPECT_EQ(w.edit.Lines()->GetCount(), 2);
}

TEST(EditInput, MouseClicksShiftAltDoubleClickAndGutter)
{
    Window w;
    w.edit.Gutter()->SetShowLineNumbers(true);
    w.edit.SetText(QStringLiteral("alpha beta\r\ngamma delta\r\nepsilon"));
    QWidget *vp = w.edit.viewport();
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, w.At(w.edit, 3, 2));
    EXPECT_EQ(w.edit.CaretXY(), (TBufferCoord{3, 2}));
    EXPECT_FALSE(w.edit.SelAvail());
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, w.At(w.edit, 5, 3));
    EXPECT_EQ(w.edit.GetSelText(), QStringLiteral("mma delta\r\nepsi"));

    // A plain click inside the selection collapses it at the click.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, w.At(w.edit, 7, 2));
    EXPECT_FALSE(w.edit.SelAvail());
    EXPECT_EQ(w.edit.CaretXY(), (TBufferCoord{7, 2}));

    // Alt starts a column selection with eoAltSetsColumnMode; a plain click ends it.
    w.edit.SetOptions(w.edit.Options() | eoAltSetsColumnMode);
    QTest::mousePress(vp, Qt::LeftButton, Qt::AltModifier, w.At(w.edit, 2, 1));
    QTest::mouseMove(vp, w.At(w.edit, 4, 3));
    QMouseEvent move(QEvent::MouseMove, w.At(w.edit, 4, 3), vp->mapToGlobal(w.At(w.edit, 4, 3)), Qt::NoButton,
                     Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::AltModifier, w.At(w.edit, 4, 3));
    EXPECT_EQ(w.edit.SelectionMode(), smColumn);
    EXPECT_EQ(w.edit.GetSelText(), QStringLiteral("lp\r\nam\r\nps"));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, w.At(w.edit, 1, 1));
    EXPECT_EQ(w.edit.SelectionMode(), smNormal);

    // A double-click selects the word with the caret at its end.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, w.At(w.edit, 8, 2));
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, w.At(w.edit, 8, 2));
    EXPECT_EQ(w.edit.GetSelText(), QStringLiteral("delta"));
    EXPECT_EQ(w.edit.CaretXY(), (TBufferCoord{12, 2}));

    // A gutter click reports its line.
    int clickedLine = 0;
    w.edit.OnGutterClick = [&](TVeEditCore *, TMouseButton, int, int, int line, TVeEditMark *) {
        clickedLine = line;
    };
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(3, w.edit.RowHeight() * 2 + 3));
    EXPECT_EQ(clickedLine, 3);
}

// Sends a drag of source's selection over target and drops it at the pixel.
void Drop(TVeEdit &source, TVeEdit &target, QPoint at, Qt::KeyboardModifiers modifiers)
{
    auto *data = new TVeEditDragData(&source);
    data->setText(source.GetSelText());
    source.SetDragging(&source == &target);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target.viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target.viewport(), &drop);
    source.SetDragging(false);
    delete data;
}

TEST(EditInput, DropMovesWithinOneEditorAndCopiesBetweenTwo)
{
    Window w;
    w.edit.SetText(QStringLiteral("one two three"));
    w.edit.SetCaretAndSelection({4, 1}, {1, 1}, {4, 1}); // "one"
    Drop(w.edit, w.edit, w.At(w.edit, 14, 1), Qt::NoModifier);
    EXPECT_EQ(w.edit.Text(), QStringLiteral(" two threeone"));
    EXPECT_EQ(w.edit.GetSelText(), QStringLiteral("one"));
    w.edit.Undo();
    EXPECT_EQ(w.edit.Text(), QStringLiteral("one two three"));

    w.other.SetText(QStringLiteral("xy"));
    w.edit.SetCaretAndSelection({8, 1}, {5, 1}, {8, 1}); // "two"
    Drop(w.edit, w.other, w.At(w.other, 2, 1), Qt::NoModifier);
    EXPECT_EQ(w.other.Text(), QStringLiteral("xtwoy"));
    EXPECT_EQ(w.edit.Text(), QStringLiteral("one two three"));
    // Shift moves; the source records its own undo step.
    w.edit.SetCaretAndSelection({8, 1}, {5, 1}, {8, 1});
    Drop(w.edit, w.other, w.At(w.other, 1, 1), Qt::ShiftModifier);
    EXPECT_EQ(w.other.Text(), QStringLiteral("twoxtwoy"));
    EXPECT_EQ(w.edit.Text(), QStringLiteral("one  three"));
    w.edit.Undo();
    EXPECT_EQ(w.edit.Text(), QStringLiteral("one two three"));
    // Out of a read-only editor text is copied, never moved.
    w.edit.SetReadOnly(true);
    w.edit.SetCaretAndSelection({4, 1}, {1, 1}, {4, 1});
    Drop(w.edit, w.other, w.At(w.other, 1, 1), Qt::ShiftModifier);
    EXPECT_EQ(w.other.Text(), QStringLiteral("onetwoxtwoy"));
    EXPECT_EQ(w.edit.Text(), QStringLiteral("one two three"));
    // A read-only target takes nothing.
    w.other.SetReadOnly(true);
    Drop(w.edit, w.other, w.At(w.other, 1, 1), Qt::NoModifier);
    EXPECT_EQ(w.other.Text(), QStringLiteral("onetwoxtwoy"));
}

TEST(EditInput, ColumnBlockRoundTripsThroughTheSystemClipboard)
{
    Window w;
    w.edit.SetText(QStringLiteral("abc\r\nd\r\nefghij"));
    w.edit.SetSelectionMode(smColumn);
    w.edit.SetCaretAndSelection({4, 3}, {2, 1}, {4, 3});
    w.edit.CopyToClipboard();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Other programs get the platform's line break.
    EXPECT_EQ(data->text(), QStringLiteral("bc\n  \nfg"));
    const QByteArray block = data->data(QString::fromLatin1(kVeEditBlockMimeType));
    ASSERT_FALSE(block.isEmpty());
    EXPECT_EQ(block, QByteArray("\x02" "bc\r\n  \r\nfg", 11) + QByteArray(1, '\0'));

    // Another editor in normal mode pastes it back as a column.
    w.other.SetText(QStringLiteral("12345\r\n12345\r\n12345"));
    w.other.SetCaretXY({3, 1});
    w.other.PasteFromClipboard();
    EXPECT_EQ(w.other.Text(), QStringLiteral("12bc345\r\n12  345\r\n12fg345"));
    w.other.Undo();
    EXPECT_EQ(w.other.Text(), QStringLiteral("12345\r\n12345\r\n12345"));

    // Text from another program pastes in the editor's own mode; a block
    // from outside that names no mode does too.
    auto *foreign = new QMimeData;
    foreign->setText(QStringLiteral("X\r\nY"));
    foreign->setData(QString::fromLatin1(kVeEditBlockMimeType), QByteArray("\x07", 1));
    QGuiApplication::clipboard()->setMimeData(foreign);
    w.other.SetCaretXY({1, 1});
    w.other.PasteFromClipboard();
    EXPECT_EQ(w.other.Text(), QStringLiteral("X\r\nY12345\r\n12345\r\n12345"));
}

TEST(EditInput, CopiedAndDraggedLinesCarryThePlatformLineBreak)
{
    Window w;
    // A file with CR LF breaks, one with LF: the clipboard gets LF either way.
    for (const char *text : {"one\r\ntwo\r\nthree", "one\ntwo\nthree"}) {
        w.edit.SetText(QString::fromLatin1(text));
        w.edit.SelectAll();
        w.edit.CopyToClipboard();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one\ntwo\nthree")) << text;
    }
    // Line mode ends in a break; cut too.
    w.edit.SetText(QStringLiteral("a\r\nb\r\nc"));
    w.edit.SetSelectionMode(smLine);
    w.edit.SetCaretAndSelection({1, 2}, {1, 1}, {1, 2});
    w.edit.CutToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\nb\n"));
    EXPECT_EQ(w.edit.Text(), QStringLiteral("c"));
    // Pasted back, the lines are lines again, in the file's own break style.
    w.edit.SetCaretXY({1, 1});
    w.edit.PasteFromClipboard();
    EXPECT_EQ(w.edit.Text(), QStringLiteral("a\r\nb\r\nc"));
    EXPECT_FALSE(w.edit.Text().contains(QStringLiteral("\r\r")));
    EXPECT_EQ(WithPlatformLineBreaks(QStringLiteral("x\r\ny\r\n")), QStringLiteral("x\ny\n"));
}

} // namespace

} // namespace edit_input_test
