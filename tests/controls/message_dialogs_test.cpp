// The question boxes met by a user who types on: a question one of whose
// answers loses work is answered by typed keys only with the button that
// keeps it, and the focus never reaches another button; a click and Alt with
// a button's letter still answer. The save dialogs ask before a file is
// replaced through the same box.
#include "common/TypedQuestions.h"

#include "controls/MessageDialogs.h"
#include "controls/SaveFileDialog.h"
#include "settings/MessageBoxes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace message_dialogs_test {

namespace {

// The real boxes for the time of a test.
class MessageDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = SetMessagePresenter(nullptr);
        InstallMessageDialogs();
    }
    void TearDown() override { SetMessagePresenter(m_previous); }

private:
    TMessagePresenter m_previous;
};

struct TRiskyKind {
    const char *Name;
    std::function<int()> Ask;
    int Keeping;
};

const std::vector<TRiskyKind> &RiskyKinds()
{
    static const std::vector<TRiskyKind> kinds = {
        {"Yes / No, No kept", [] { return QuestionDefaultNo(QStringLiteral("Lose it?")); }, mrNo},
        {"Yes / No / Cancel, Cancel kept", [] { return QuestionCancel(QStringLiteral("Save it?")); }, mrCancel},
    };
    return kinds;
}

// Watches the buttons of each box that comes up: whether one but the
// default button ever held the focus.
class TFocusWatch
{
public:
    TFocusWatch()
    {
        m_connection = QObject::connect(qApp, &QApplication::focusChanged, [this](QWidget *, QWidget *now) {
            auto *box = now ? qobject_cast<QMessageBox *>(now->window()) : nullptr;
            if (box && now != box->defaultButton() && qobject_cast<QAbstractButton *>(now))
                OtherButtonFocused = true;
        });
    }
    ~TFocusWatch() { QObject::disconnect(m_connection); }

    bool OtherButtonFocused = false;

private:
    QMetaObject::Connection m_connection;
};

} // namespace

TEST_F(MessageDialogs, TypedKeysAnswerAQuestionThatCanLoseWorkOnlyWithTheKeepingButton)
{
    for (const TRiskyKind &kind : RiskyKinds()) {
        for (const TTyping &typing : TypingsThatMayMeetAQuestion()) {
            SCOPED_TRACE(std::string(kind.Name) + " / " + typing.Name);
            TFocusWatch focus;
            TTypedQuestions typed(typing.Keys);
            EXPECT_EQ(kind.Ask(), kind.Keeping);
            ASSERT_EQ(typed.Seen.size(), 1u);
            EXPECT_FALSE(typed.Seen[0].AnsweredByTyping);
            EXPECT_FALSE(focus.OtherButtonFocused);
        }
    }
    // A question that loses nothing keeps its keys: Enter presses Yes.
    TTypedQuestions typed(std::vector<TTypedKey>{{Qt::Key_Return}});
    EXPECT_EQ(Question(QStringLiteral("Go on?")), mrYes);
}

TEST_F(MessageDialogs, AClickOrTheAltChordStillAnswers)
{
    const struct {
        std::function<int()> Ask;
        QMessageBox::StandardButton Button;
        Qt::Key Chord;
        int Answer;
    } cases[] = {
        {RiskyKinds()[0].Ask, QMessageBox::Yes, Qt::Key_Y, mrYes},
        {RiskyKinds()[1].Ask, QMessageBox::Yes, Qt::Key_Y, mrYes},
        {RiskyKinds()[1].Ask, QMessageBox::No, Qt::Key_N, mrNo},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Answer);
        {
            auto clicked = TAnsweredQuestions::Click(c.Button);
            EXPECT_EQ(c.Ask(), c.Answer);
        }
        {
            auto chord = TAnsweredQuestions::Chord(c.Chord);
            EXPECT_EQ(c.Ask(), c.Answer);
        }
    }
}

// Save As over a file that is there: the dialog's name is confirmed with
// Enter as the user does, and the question that follows is the guarded one.
// No typed key replaces the file (No goes back to the dialog, which is then
// cancelled); Alt+Y does.
TEST_F(MessageDialogs, ASaveDialogAsksThroughTheGuardedQuestionBeforeReplacingAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString theirs = dir.filePath(QStringLiteral("theirs.php"));
    {
        QFile file(theirs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("theirs\n");
    }
    const auto run = [&](const QString &name, const std::vector<TTypedKey> &answer, QStringList &asked) {
        QFileDialog dialog(nullptr, QString(), name);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QPointer<QWidget> last;
        QElapsedTimer again;
        int dialogs = 0;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // A box of the dialog's own may be modal to its window only.
            QWidget *modal = QApplication::activeModalWidget();
            for (QWidget *window : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox *>(window) && window->isVisible())
                    modal = window;
            bool chord = false;
            for (const TTypedKey &key : answer)
                chord = chord || key.Modifiers.testFlag(Qt::AltModifier);
            if (modal && modal == last) {
                // On a busy machine a box may be up before it takes a key:
                // while it stays with no button down, the chord (or, after
                // other typing, Escape) is given again now and then.
                auto *box = qobject_cast<QMessageBox *>(modal);
                if (!box || !box->isVisible() || again.elapsed() < 500)
                    return;
                for (QAbstractButton *button : box->buttons())
                    if (button->isDown())
                        return;
                again.start();
                if (chord)
                    TypeInto(box, answer);
                else
                    QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            if (!modal)
                return;
            last = modal;
            again.start();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                asked.append(box->text());
                TypeInto(box, answer);
                // A chord's click is on its way while its button is down.
                bool pressed = false;
                for (QAbstractButton *button : last ? box->buttons() : QList<QAbstractButton *>())
                    pressed = pressed || button->isDown();
                // An Alt chord answers, though its click may come late on a
                // busy machine: only other typing is ended with Escape.
                if (last && box->isVisible() && !pressed && !chord)
                    QTest::keyClick(box, Qt::Key_Escape);
            } else if (modal == &dialog && dialogs++ == 0) {
                // Enter in the name field takes the name.
                auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                if (!field) {
                    ADD_FAILURE() << "no name field";
                    dialog.reject();
                    return;
                }
                field->setFocus();
                // Not from within the watch: a box the key opens must meet it.
                QTimer::singleShot(0, field, [field] { QTest::keyClick(field, Qt::Key_Return); });
            } else if (modal == &dialog) {
                dialog.reject();
            }
        });
        timer.start();
        return ExecSaveFileDialog(dialog);
    };
    for (const TTyping &typing : TypingsThatMayMeetAQuestion()) {
        SCOPED_TRACE(typing.Name);
        QStringList asked;
        EXPECT_TRUE(run(theirs, typing.Keys, asked).isEmpty());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].contains(QStringLiteral("already exists"))) << asked[0].toStdString();
    }
    QStringList asked;
    EXPECT_EQ(run(theirs, {{Qt::Key_Y, Qt::AltModifier}}, asked), theirs);
    EXPECT_EQ(asked.size(), 1);

    // A new name asks nothing.
    asked.clear();
    const QString fresh = dir.filePath(QStringLiteral("new.php"));
    EXPECT_EQ(run(fresh, {}, asked), fresh);
    EXPECT_TRUE(asked.isEmpty());
}

// A question asked while a window of the program stays on top (a transfer's
// progress window asks whether to overwrite a changed file) comes above it:
// it stays on top too, or the window manager keeps it out of sight under
// that window. With no such window it is a box like any other.
TEST_F(MessageDialogs, AQuestionComesAboveAWindowOfTheProgramThatStaysOnTop)
{
    for (const bool onTop : {false, true}) {
        SCOPED_TRACE(onTop ? "a window stays on top" : "none stays on top");
        QDialog transfer;
        transfer.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint |
                                (onTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
        transfer.setWindowModality(Qt::ApplicationModal);
        transfer.show();
        bool seen = false;
        bool boxOnTop = false;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || seen)
                return;
            seen = true;
            boxOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
        timer.start();
        EXPECT_EQ(QuestionDefaultNo(QStringLiteral("Overwrite it?")), mrNo);
        EXPECT_TRUE(seen);
        EXPECT_EQ(boxOnTop, onTop);
    }
}

} // namespace message_dialogs_test
