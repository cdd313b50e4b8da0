// Replace All in the main window over real files, the editor set up as the
// program sets it up (trailing blanks trimmed), driven through the Replace
// dialog and its question as a user drives them, and the saved bytes compared
// with a reference made apart from the editor: each line of the file replaced
// whole by QString::replace, each line a replacement changed trimmed once.

#include "common/MainFormFixture.h"

#include "editor/CustomVeEdit.h"
#include "findui/SearchForm.h"
#include "shell/ConfirmationForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

namespace replace_all_test {

namespace {

QString TrimmedEnd(const QString &line)
{
    qsizetype n = line.size();
    while (n > 0 && (line[n - 1] == u' ' || line[n - 1] == u'\t'))
        --n;
    return line.left(n);
}

// The file's bytes after replacing every match of the pattern, line by line
// as the lines were (an anchor or a look-behind sees the line's own text,
// never a piece of it that a replacement broke off); the empty line after the
// final line break is no line. `replacement` is the Replace box's text, where
// \n stands for a line break. Counts the matches into `matches`.
QByteArray Reference(const QByteArray &file, const QString &pattern, bool regex, const QString &replacement,
                     int &matches)
{
    const QRegularExpression expression(regex ? pattern : QRegularExpression::escape(pattern));
    QString inserted = replacement;
    if (regex)
        inserted.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    QStringList lines = QString::fromUtf8(file).split(u'\n');
    const bool finalBreak = lines.size() > 1 && lines.back().isEmpty();
    if (finalBreak)
        lines.removeLast();
    matches = 0;
    QStringList out;
    for (QString line : lines) {
        int here = 0;
        for (auto it = expression.globalMatch(line); it.hasNext(); it.next())
            ++here;
        matches += here;
        if (here == 0) {
            out << line;
            continue;
        }
        for (const QString &piece : line.replace(expression, inserted).split(u'\n'))
            out << TrimmedEnd(piece);
    }
    return (out.join(u'\n') + (finalBreak ? QStringLiteral("\n") : QString())).toUtf8();
}

enum class Answer { YesToAll, YesEach };

class ReplaceAll : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        CreateForm();
        Form->show();
    }

    // Opens the file, replaces through the dialogs answering the question
    // as told, saves; the questions asked.
    int ReplaceAndSave(const QString &path, const QString &search, bool regex, const QString &replacement,
                       Answer answer)
    {
        TEditorForm *form = Form->LoadFile(path);
        EXPECT_NE(form, nullptr);
        if (!form)
            return -1;
        EXPECT_TRUE(form->Editor->HasOption(eoTrimTrailingSpaces)) << "trimming is on as shipped";
        int questions = 0;
        QTimer answering;
        answering.setInterval(5);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto *dialog = dynamic_cast<TReplaceForm *>(modal)) {
                dialog->cmbSearchText->setEditText(search);
                dialog->cmbReplaceText->setEditText(replacement);
                dialog->cbCaseSensitive->setChecked(true);
                dialog->cbWholeWords->setChecked(false);
                dialog->cbFromCaret->setChecked(false);
                dialog->cbSelectedOnly->setChecked(false);
                dialog->cbRegExp->setChecked(regex);
                dialog->rbDown->setChecked(true);
                Press(dialog, QStringLiteral("Find"));
            } else if (auto *confirm = dynamic_cast<TConfirmationForm *>(modal)) {
                ++questions;
                (answer == Answer::YesEach ? confirm->btnYes : confirm->btnYesToAll)->click();
            } else {
                ADD_FAILURE() << "unexpected dialog " << modal->metaObject()->className();
                modal->close();
            }
        });
        answering.start();
        Form->ExecReplace();
        answering.stop();
        EXPECT_TRUE(form->DoSaveFile());
        return questions;
    }

    static void Press(QWidget *dialog, const QString &text)
    {
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->text() == text) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << text.toStdString();
    }
};

} // namespace

TEST_F(ReplaceAll, SavesWhatEachLineReplacedWholeGives)
{
    // The reference gives what sed's s///g and vim's :%s give on such lines
    // (vim puts no empty match at a line's end), and trims.
    int matches = 0;
    EXPECT_EQ(Reference(".cv02 {  \n", QStringLiteral(" "), false, QStringLiteral("_"), matches), ".cv02_{__\n");
    EXPECT_EQ(matches, 3);
    EXPECT_EQ(Reference("   x\n", QStringLiteral("^ "), true, QStringLiteral("\\n"), matches), "\n  x\n");
    EXPECT_EQ(Reference("a   b", QStringLiteral("(?<= ) "), true, QStringLiteral("\\n"), matches), "a\n\nb");
    EXPECT_EQ(Reference("ab\n", QStringLiteral("x*"), true, QStringLiteral("-"), matches), "-a-b-\n");

    // Lines ending in blanks and tabs, runs of blanks, leading blanks, an
    // empty line and a final line break.
    const QByteArray sheet = ".cv02 {  \n"
                             "  color: red;\t \n"
                             "\n"
                             "    margin:  0 auto;   \n"
                             "}\n";
    struct Case {
        const char *name;
        bool regex;
        const char16_t *search;
        const char16_t *replacement;
    };
    const Case cases[] = {
        // Each blank of a line, those at its end too: the line is trimmed
        // once, after its last replacement.
        {"blanks", false, u" ", u"_"},
        {"blanks after a word", true, u"(?<=\\S) ", u"_"},
        // A line break in the replacement: the rest of the line is no line
        // of its own to anchor or look behind in.
        {"the first leading blank", true, u"^ ", u"\\n"},
        {"a blank after a blank", true, u"(?<= ) ", u"\\n"},
        // Empty matches fill every line, not the end after the last break.
        {"empty matches", true, u"x*", u"-"},
        {"line starts", true, u"^", u"# "},
    };
    int file = 0;
    for (const Case &c : cases) {
        for (Answer answer : {Answer::YesToAll, Answer::YesEach}) {
            const QString name = QStringLiteral("%1, %2").arg(QLatin1String(c.name),
                                                              answer == Answer::YesToAll ? "Yes to All" : "Yes each");
            const QString path = WriteFile(QStringLiteral("sheet%1.css").arg(++file), sheet);
            const QString search = QString::fromUtf16(c.search), replacement = QString::fromUtf16(c.replacement);
            const QByteArray expected = Reference(sheet, search, c.regex, replacement, matches);
            const int questions = ReplaceAndSave(path, search, c.regex, replacement, answer);
            EXPECT_EQ(ReadFile(path), expected) << qPrintable(name);
            EXPECT_EQ(questions, answer == Answer::YesEach ? matches : 1) << qPrintable(name);
        }
    }
}

} // namespace replace_all_test
