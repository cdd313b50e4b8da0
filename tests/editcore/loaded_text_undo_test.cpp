// Editing a text as loaded (each line still in the loaded blocks) and undoing
// it: typing inside a line, breaking and joining lines, deleting lines at the
// text's ends; after undoing everything the file text is byte for byte the
// one loaded, every kind of line break included.

#include "common/LoadedText.h"
#include "editcore/VeEditCore.h"
#include "editcore/VeEditorCommand.h"
#include "editcore/VeNullEditView.h"
#include "text/VeEditStringList.h"
#include "text/VeTextFile.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace loaded_text_undo_test {

namespace {

QByteArray Utf16File(const QString &text)
{
    return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// Each edit: a place, then commands and typed characters.
struct Edit {
    int line, column;
    std::vector<TVeEditorCommand> commands;
    QString typed;
};

// Loads the bytes, makes the edits, undoes them all and redoes them all.
void EditUndoRedo(const QByteArray &file, const QString &loaded, const std::vector<Edit> &edits)
{
    TVeNullEditView view;
    TVeEditCore edit;
    edit.SetView(&view);
    edit.SetCharExtent(8, 16);
    edit.SetClientSize(2 + 40 * 8, 10 * 16);
    edit.SizeOrFontChanged(false);
    LoadBytes(*edit.Lines(), file);
    edit.ClearUndo();
    ASSERT_EQ(FileText(*edit.Lines()), loaded);
    for (const Edit &step : edits) {
        edit.SetCaretXY(TBufferCoord{step.column, std::min(step.line, edit.Lines()->GetCount())});
        for (const TVeEditorCommand command : step.commands)
            edit.CommandProcessor(command, QChar());
        for (const QChar c : step.typed)
            edit.CommandProcessor(ecChar, c);
    }
    const QString edited = FileText(*edit.Lines());
    EXPECT_TRUE(edited.contains(u"xyz"_qs)) << edited.toStdString();
    while (edit.CanUndo())
        edit.CommandProcessor(ecUndo, QChar());
    EXPECT_EQ(FileText(*edit.Lines()), loaded);
    while (edit.CanRedo())
        edit.CommandProcessor(ecRedo, QChar());
    EXPECT_EQ(FileText(*edit.Lines()), edited);
}

} // namespace

TEST(LoadedTextUndo, EditsInsideLinesKeepEveryKindOfBreak)
{
    // Lines keep the breaks they came with through edits inside them.
    const QString loaded = QStringLiteral("<?php\r\n\t$a = 1;\n\n$b\u20ac = 2;\r\u2028$c = 3;\u2028\r\n"
                                          "\u4e00 \U0001F600\u2028\r\necho $a;\r\n\nlast");
    const std::vector<Edit> edits = {
        {2, 3, {}, u"xyz"_qs},                // typing inside a line
        {4, 2, {ecLineBreak}, {}},            // a break inside a line
        {7, 3, {ecDeleteChar}, {}},           // a character out of a line
        {11, 2, {ecDeleteLastChar}, u"Q"_qs}, // the last line, which has no break
        {1, 1, {ecLineEnd}, u"!"_qs},         // the first line's end
    };
    for (const QByteArray &file : {loaded.toUtf8(), Utf16File(loaded)}) {
        SCOPED_TRACE(file.startsWith("\xFF\xFE") ? "UTF-16" : "UTF-8");
        EditUndoRedo(file, loaded, edits);
    }
}

TEST(LoadedTextUndo, LinesComeAndGoAtTheEdges)
{
    // One kind of break: lines that go and come back take it too.
    const QString loaded = QStringLiteral("<?php\n\t$a = 1;\n\n$b\u20ac = 2;\n\u4e00 \U0001F600\necho $a;\n\nlast");
    const std::vector<Edit> edits = {
        {2, 3, {}, u"xyz"_qs},                            // typing inside a line
        {1, 1, {ecDeleteLine}, {}},                       // the first line goes
        {7, 1, {ecDeleteLastChar}, {}},                   // the last line joins the one before
        {3, 1, {ecLineEnd, ecDeleteChar}, {}},            // two lines join
        {4, 1, {ecInsertLine}, u"new"_qs},                // a new line between loaded ones
        {1, 1, {ecEditorBottom, ecLineBreak}, u"end"_qs}, // a line after the last
        {1, 1, {ecInsertLine}, {}},                       // one before the first
    };
    for (const QByteArray &file : {loaded.toUtf8(), Utf16File(loaded)}) {
        SCOPED_TRACE(file.startsWith("\xFF\xFE") ? "UTF-16" : "UTF-8");
        EditUndoRedo(file, loaded, edits);
    }
}

} // namespace loaded_text_undo_test
