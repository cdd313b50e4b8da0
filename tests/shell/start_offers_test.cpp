// The questions of the start (the crash report, the kept texts, the unfinished
// saves, a note of what could not be kept) when the program is told to end
// while one of them waits for an answer: the question goes unanswered, what
// it and those after it ask about stays for the next start, and the main loop
// ends once it runs.

#include "common/MainFormFixture.h"
#include "common/Patience.h"

#include "controls/MessageDialogs.h"
#include "platform/CrashLog.h"
#include "shell/ExceptionForm.h"
#include "shell/KeptTexts.h"
#include "shell/UnfinishedSaves.h"
#include "shell/VantoraApplication.h"
#include "text/VeFileSave.h"
#include "text/VeKeptText.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace start_offers_test {

namespace {

enum TOffer { CrashReport, KeptText, UnfinishedSave, NoteOfALostText };
enum TWay { Terminate, HangUp, SessionEnd };

const char *Name(TOffer offer)
{
    static const char *const names[] = {"crash report", "kept text", "unfinished save", "note of a lost text"};
    return names[offer];
}

const char *Name(TWay way)
{
    static const char *const names[] = {"SIGTERM", "SIGHUP", "end of the session"};
    return names[way];
}

TVantoraApplication &App()
{
    return *static_cast<TVantoraApplication *>(QCoreApplication::instance());
}

class StartOffersTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        ASSERT_TRUE(m_folder.isValid());
        SetKeptTextFolders({m_folder.filePath(QStringLiteral("unsaved"))});
        SetSaveCopyFolder(m_folder.filePath(QStringLiteral("copies")));
        QDir().mkpath(m_folder.filePath(QStringLiteral("copies")));
    }

    void TearDown() override
    {
        SetSaveCopyFolder(QString());
        SetKeptTextFolders({});
        MainFormFixture::TearDown();
    }

    QString CrashLog() const { return m_folder.filePath(QStringLiteral("crash.log")); }

    // Two of each (one for the crash report): the second must not be asked
    // about either.
    void Prepare(TOffer offer)
    {
        switch (offer) {
        case CrashReport:
        {
            QFile log(CrashLog());
            ASSERT_TRUE(log.open(QIODevice::WriteOnly));
            log.write("Signal: 11 (SIGSEGV)\nthe log of an earlier run\n");
            break;
        }
        case KeptText:
            for (const char *name : {"first.php", "second.php"}) {
                TVeKeptText text;
                text.FileName = WriteFile(QString::fromLatin1(name), "<?php\n");
                text.Caption = text.FileName;
                text.Text = QStringLiteral("unsaved <?php\n");
                ASSERT_FALSE(KeepText(text).isEmpty());
            }
            break;
        case UnfinishedSave:
            for (const char *name : {"first.php", "second.php"})
                ASSERT_NO_FATAL_FAILURE(StopWhileSaving(QString::fromLatin1(name)));
            break;
        case NoteOfALostText:
            ASSERT_TRUE(NoteTextNotKept(QStringLiteral("first.php"), QStringLiteral("the disk is full")));
            ASSERT_TRUE(NoteTextNotKept(QStringLiteral("second.php"), QStringLiteral("the disk is full")));
            break;
        }
    }

    // What is left for the next start.
    int Left(TOffer offer) const
    {
        switch (offer) {
        case CrashReport:
            return ReadCrashLog(CrashLog()) ? 1 : 0;
        case KeptText:
        case NoteOfALostText:
            return int(FindKeptTexts().size());
        case UnfinishedSave:
            return int(FindUnfinishedSaves().size());
        }
        return -1;
    }

    void Offer(TOffer offer)
    {
        switch (offer) {
        case CrashReport:
            OfferCrashLog(CrashLog());
            break;
        case KeptText:
        case NoteOfALostText:
            OfferKeptTexts(*Form);
            break;
        case UnfinishedSave:
            OfferUnfinishedSaves();
            break;
        }
    }

    // A file saved in place (it has a second name) by a process that is
    // killed half-way through the save.
    void StopWhileSaving(const QString &name)
    {
        const QString path = WriteFile(name, QByteArray(20000, 'o'));
        QFile::remove(path + QStringLiteral(".link"));
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + QStringLiteral(".link")).constData()),
                  0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            SaveFile(path, [](QIODevice &out) {
                out.write(QByteArray(100000, 'n'));
                ::kill(::getpid(), SIGKILL);
                return true;
            });
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    static void Tell(TWay way)
    {
        switch (way) {
        case Terminate:
            ::raise(SIGTERM);
            break;
        case HangUp:
            ::raise(SIGHUP);
            break;
        case SessionEnd: {
            // What the session manager sends to end the program.
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            break;
        }
        }
    }

    QTemporaryDir m_folder;
};

} // namespace

// Every question of the start, each way the program is told to end.
TEST_F(StartOffersTest, AnEndWhileAStartQuestionShowsLeavesItForTheNextStart)
{
    for (const TOffer offer : {CrashReport, KeptText, UnfinishedSave, NoteOfALostText})
        for (const TWay way : {Terminate, HangUp, SessionEnd}) {
            SCOPED_TRACE(std::string(Name(offer)) + ", " + Name(way));
            CreateForm();
            ASSERT_NO_FATAL_FAILURE(Prepare(offer));
            const int pending = Left(offer);
            ASSERT_GT(pending, 0);

            // The real dialogs; the program is told to end once the first
            // shows. Should nothing end it, the test gives up after a while.
            const TMessagePresenter scripted = SetMessagePresenter({});
            InstallMessageDialogs();
            bool told = false;
            bool gaveUp = false;
            QElapsedTimer waiting;
            waiting.start();
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                QWidget *modal = QApplication::activeModalWidget();
                if (!told && modal && modal->isVisible()) {
                    told = true;
                    Tell(way);
                } else if (modal && waiting.elapsed() > kPatienceMs) {
                    gaveUp = true;
                    static_cast<QDialog *>(modal)->reject();
                }
            });
            watch.start(10);
            Offer(offer);
            watch.stop();
            SetMessagePresenter(scripted);
            EXPECT_TRUE(told) << "no question showed";
            EXPECT_FALSE(gaveUp) << "the question waited for an answer";
            EXPECT_EQ(Left(offer), pending) << "what was not answered is gone";

            // The main loop ends.
            bool loopEnded = true;
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [&] {
                loopEnded = false;
                QCoreApplication::exit(1);
            });
            guard.start(kPatienceMs);
            App().RunMainLoop();
            EXPECT_TRUE(loopEnded) << "the main loop did not end";
            DestroyForm();

            // The next start asks about the same again.
            Messages.clear();
            CreateForm();
            if (offer == CrashReport) {
                EXPECT_TRUE(ReadCrashLog(CrashLog()).has_value());
                QFile::remove(CrashLog());
            } else {
                Offer(offer); // answered No (OK for a note)
                QStringList named;
                for (const TShownMessage &message : Messages)
                    for (const QString &name : {QStringLiteral("first.php"), QStringLiteral("second.php")})
                        if (message.Text.contains(name))
                            named.append(name);
                named.sort();
                EXPECT_EQ(named, QStringList({QStringLiteral("first.php"), QStringLiteral("second.php")}));
                for (const TVeKeptText &kept : FindKeptTexts())
                    DropKeptText(kept);
                for (const TVeUnfinishedSave &save : FindUnfinishedSaves())
                    DiscardUnfinishedSave(save);
            }
            DestroyForm();
        }
}

} // namespace start_offers_test
