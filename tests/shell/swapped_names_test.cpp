// In a folder others may write (mode 1777, a shared web root), another user
// may swap a named pipe, a socket, a link to a named pipe or a folder in for
// a file the user has open or names, after the program looked at it and
// before it opens it. Every way the program opens such a name refuses what is
// not a regular file, saying so in words, and never waits on it: each check
// runs in a child that is killed, failing the test, should it hang.
#include "common/ChildWithin.h"
#include "common/DocumentFixture.h"
#include "common/FileBytes.h"
#include "common/LinkSwapper.h"
#include "common/PlantedNames.h"

#include "compare/CompareFile.h"
#include "export/VeExporterHTML.h"
#include "http/ServerLog.h"
#include "platform/ExceptionReport.h"
#include "shell/FileReplace.h"
#include "text/UnicodeStringList.h"
#include "text/VeBackgroundRead.h"
#include "text/VeError.h"
#include "text/VeTextFile.h"
#include "text/WideFileStream.h"
#include "tools/GraphicExpertForm.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <iostream>

#include <sys/stat.h>

namespace swapped_names_test {

namespace {

// What the user is told of each kind.
QString ReasonFor(TPlant kind)
{
    switch (kind) {
    case TPlant::Pipe:
    case TPlant::LinkToPipe:
        return QStringLiteral("It is a named pipe, not a regular file");
    case TPlant::Socket:
        return QStringLiteral("It is a socket, not a regular file");
    case TPlant::Folder:
        return QStringLiteral("It is a folder, not a regular file");
    default:
        return QStringLiteral("?");
    }
}

// The reason an exception gave, or what happened instead.
QString Raised(const std::function<void()> &open)
{
    try {
        open();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("nothing was raised");
}

class SwappedNames : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        ASSERT_TRUE(m_shared.isValid());
        ::chmod(QFile::encodeName(m_shared.path()).constData(), 01777);
    }

    QString Shared(const QString &name) const { return m_shared.filePath(name); }

    // When the other user swaps the kind in: after the way in looked at the
    // file (and before it opens it), or while a question about it is on
    // screen (answered Yes).
    enum class TSwap { AfterTheLook, AtTheQuestion };

    // For each way in and each kind: the file is there when the way in looks
    // at it; `check`, in a child, opens it once the kind was swapped in and
    // says what the user met (empty when all was as it should be).
    void EachKind(const char *way, const std::function<void(const QString &file)> &prepare,
                  const std::function<QString(const QString &file, const QString &reason)> &check,
                  const std::vector<TPlant> &kinds = SwappedKinds(), TSwap when = TSwap::AfterTheLook)
    {
        for (const TPlant kind : kinds) {
            SCOPED_TRACE(std::string(way) + ", " + PlantName(kind));
            const QString file = Shared(QStringLiteral("page-%1.php").arg(++m_count));
            ::WriteFile(file, QByteArray("<?php echo 1;\n"));
            prepare(file);
            const auto swap = [kind, file] { return SwapIn(kind, file, file + QStringLiteral(".pipe")); };
            if (when == TSwap::AfterTheLook) {
                ASSERT_EQ(swap(), QString());
            }
            EXPECT_EQ(ChildWithin([&] {
                          bool asked = when == TSwap::AfterTheLook;
                          QString swapped;
                          if (!asked)
                              SetMessagePresenter([&](TMessageKind kind, const QString &text, const QString &) {
                                  if (!IsQuestion(kind) || asked) {
                                      m_shown += text;
                                      return int(mrOk);
                                  }
                                  asked = true;
                                  swapped = swap();
                                  return int(mrYes);
                              });
                          const QString said = check(file, ReasonFor(kind));
                          return asked ? swapped + said : QStringLiteral("no question was asked");
                      }),
                      QString());
            EXPECT_EQ(PlantStays(kind, file), QString());
        }
    }

    QTemporaryDir m_shared;
    int m_count = 0;
    QString m_shown; // in the child: what the boxes said after the question
};

// Said when `text` does not hold `reason`.
QString Says(const QString &text, const QString &reason)
{
    return text.contains(reason) ? QString() : QStringLiteral("told \"%1\"").arg(text);
}

} // namespace

// "Reload File and Lose Changes ?", asked when a second start names the
// edited file and by File > Reload: the kind is swapped in while the question
// is on screen, then Yes; the edits stay, and a box says why.
TEST_F(SwappedNames, AReloadRefusesAndKeepsTheEdits)
{
    TEditorForm *form = nullptr;
    const auto prepare = [&](const QString &file) {
        form = host->NewForm(file);
        form->LoadFromFile(file, BufferCoord(1, 1));
        form->Editor->SetSelTextExternal(QStringLiteral("edited "));
        ASSERT_TRUE(form->Editor->Modified());
    };
    const auto kept = [&]() -> QString {
        return form->Editor->Lines()->Get(0) == QStringLiteral("edited <?php echo 1;") && form->Editor->Modified()
                   ? QString()
                   : QStringLiteral("the edits went");
    };
    EachKind(
        "a second start names the file", prepare,
        [&](const QString &file, const QString &reason) {
            form->AlreadyOpened(file, QString(), TFtpSession());
            return Says(m_shown, reason) + kept();
        },
        SwappedKinds(), TSwap::AtTheQuestion);
    EachKind(
        "reload", prepare,
        [&](const QString &, const QString &reason) {
            form->DoReloadFile();
            return Says(m_shown, reason) + kept();
        },
        SwappedKinds(), TSwap::AtTheQuestion);
}

// File > Open and the Project Explorer look at the name first, then open it:
// a small file at once, a large one on a thread of its own.
TEST_F(SwappedNames, OpeningAFileRefusesWhatWasSwappedInAfterTheLook)
{
    EachKind("a small file", [](const QString &) {}, [&](const QString &file, const QString &reason) {
        TEditorForm *form = host->NewForm(file);
        return Says(Raised([&] { form->BeginLoadFromFile(file, BufferCoord(1, 1)); }), reason);
    });
    EachKind("a large file", [](const QString &) {}, [&](const QString &file, const QString &reason) {
        TVeBackgroundRead read(file);
        return Says(Raised([&] { read.Take(); }), reason);
    });
    EachKind("a word list", [](const QString &) {}, [&](const QString &file, const QString &reason) {
        TUnicodeStringList list;
        return Says(Raised([&] { list.LoadFromFile(file); }), reason);
    });
    EachKind("a file stream", [](const QString &) {}, [&](const QString &file, const QString &reason) {
        return Says(Raised([&] { TWideFileStream stream(file, fmOpenRead | fmShareDenyNone); }), reason);
    });
}

// A save's backup reads the user's file as it is on disk: the backup is not
// made, and nothing is put at its name.
TEST_F(SwappedNames, ABackupRefusesAndMakesNothing)
{
    EachKind("backup", [](const QString &) {}, [&](const QString &file, const QString &reason) {
        const QString backup = file + QStringLiteral(".bak");
        const QString said = Says(Raised([&] { ReplaceFileWithCopy(file, backup); }), reason);
        return said + (QFileInfo::exists(backup) ? QStringLiteral(" a backup was made") : QString());
    });
}

// The compare window's files, the server log window and the picture of the
// image dialog (read as its name is typed; it shows no reason, and a socket
// or a folder never held it).
TEST_F(SwappedNames, TheToolWindowsRefuseAndSayWhy)
{
    EachKind("compare", [](const QString &) {}, [&](const QString &file, const QString &reason) {
        TCompareFile compared;
        QString error;
        if (LoadCompareFile(file, compared, &error))
            return QStringLiteral("it was loaded");
        return Says(error, reason);
    });
    EachKind("server log", [](const QString &) {}, [&](const QString &file, const QString &reason) {
        return Says(ReadLogTail(file, QStringLiteral("error log")).join(u'\n'), reason);
    }, {TPlant::Pipe, TPlant::Socket, TPlant::LinkToPipe}); // a folder is no log: "Unable to find"
    EachKind("image", [](const QString &) {}, [&](const QString &file, const QString &) {
        TGraphicExpertForm dialog(nullptr);
        dialog.FileNameEdit->setText(file);
        return dialog.Preview->pixmap().isNull() ? QString() : QStringLiteral("a picture was shown");
    }, {TPlant::Pipe, TPlant::LinkToPipe});
}

// The report of an unexpected error, added to a log the user names: a named
// pipe there is not waited for (a socket or a folder never held it).
TEST_F(SwappedNames, AnErrorReportIsNotAddedToAPipe)
{
    EachKind("error report", [](const QString &) {}, [&](const QString &file, const QString &) {
        return AppendToLogFile(file, QStringLiteral("report"), QDateTime::currentDateTime())
                   ? QStringLiteral("it was written")
                   : QString();
    }, {TPlant::Pipe, TPlant::LinkToPipe});
}

// Every door that writes a document: Ctrl+S, Save As, the timed save and an
// export, onto a name in a shared folder where another user swaps their file
// with their link to the user's private notes as fast as they can; every
// question is answered Yes. The notes are never written: each try wrote the
// other user's file (or put a new one at the name), or was refused with the
// words that nothing was written, or (the timed save) was left for the user.
TEST_F(SwappedNames, ALinkSwappedInAtEveryDoorNeverReceivesTheText)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString notes = home.filePath(QStringLiteral("notes.txt"));
    const QByteArray secret = "the user's private notes\n";
    ::WriteFile(notes, secret);
    ASSERT_EQ(::chmod(QFile::encodeName(notes).constData(), 0600), 0);
    const QString name = Shared(QStringLiteral("new.php"));
    QStringList said;
    SetMessagePresenter([&said](TMessageKind kind, const QString &text, const QString &) {
        said.append(text);
        return IsQuestion(kind) ? int(mrYes) : int(mrOk);
    });
    // The window's box of a refused save comes from the event loop.
    const auto told = [&said] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QString text = said.join(u'\n');
        said.clear();
        return text;
    };
    // A document on their file, opened before they begin to swap.
    const auto openTheirs = [&] {
        ::WriteFile(name, QByteArray("<?php // theirs\n"));
        TEditorForm *form = host->NewForm(name);
        form->LoadFromFile(name, BufferCoord(1, 1));
        return form;
    };
    // What each door did with the try's text: empty when it says it saved.
    // Settle, where there is one, runs while their file stands at the name
    // and they hold still.
    struct Door {
        const char *What;
        TLinkSwapper::TKind Kind;
        std::function<QString(const QString &text)> Save;
        std::function<void()> Settle;
        int Tries = 100; // the timed save reaches the file only where it saw no change: more
    };
    TEditorForm *const typed = openTheirs();
    TEditorForm *const timed = openTheirs();
    const QString draftName = home.filePath(QStringLiteral("draft.php"));
    ::WriteFile(draftName, QByteArray("<?php // draft\n"));
    TEditorForm *const draft = host->NewForm(draftName);
    draft->LoadFromFile(draftName, BufferCoord(1, 1));
    TVeExporterHTML html;
    html.SetHighlighter(draft->Editor->Highlighter());
    const auto edit = [](TEditorForm *form, const QString &text) {
        form->Editor->SetCaretXY(BufferCoord(1, 1));
        form->Editor->SetSelTextExternal(text);
    };
    const Door doors[] = {
        {"Ctrl+S", TLinkSwapper::TKind::FileAndLink,
         [&](const QString &text) {
             edit(typed, text);
             return typed->DoSaveFile(false) ? QString() : told() + QStringLiteral(" (not saved)");
         },
         nullptr},
        {"Ctrl+S, their file having two names", TLinkSwapper::TKind::FileWithTwoNames,
         [&](const QString &text) {
             edit(typed, text);
             return typed->DoSaveFile(false) ? QString() : told() + QStringLiteral(" (not saved)");
         },
         nullptr},
        {"Save As", TLinkSwapper::TKind::FileAndLink,
         [&](const QString &text) {
             edit(draft, text);
             host->saveNames = {name};
             return draft->DoSaveFileAs() ? QString() : told() + QStringLiteral(" (not saved)");
         },
         nullptr},
        {"Save As where their link comes and goes", TLinkSwapper::TKind::LinkOrNothing,
         [&](const QString &text) {
             edit(draft, text);
             host->saveNames = {name};
             return draft->DoSaveFileAs() ? QString() : told() + QStringLiteral(" (not saved)");
         },
         nullptr},
        {"the timed save", TLinkSwapper::TKind::FileAndLink,
         [&](const QString &text) {
             edit(timed, text);
             const QString note = timed->SaveUnasked();
             return note.contains(QStringLiteral("without a backup copy")) ? QString() : note;
         },
         // The window knows their file as it is now (else the timed save
         // leaves it, as changed by another program).
         [&] { timed->DoReloadFile(); },
         400},
        {"an export", TLinkSwapper::TKind::FileAndLink,
         [&](const QString &text) {
             try {
                 return html.ExportAllToFile(QStringList{text}, name) ? QString() : QStringLiteral("not exported");
             } catch (const EVeClassError &error) {
                 return error.Message();
             }
         },
         nullptr},
    };
    for (const Door &door : doors) {
        SCOPED_TRACE(door.What);
        int saved = 0, refused = 0, moved = 0, left = 0, tries = 0;
        QStringList wrong;
        TLinkSwapper swapper;
        for (int i = 0; i < door.Tries && wrong.size() < 5; ++i, ++tries) {
            const QString text = QStringLiteral("/* try %1 */").arg(i);
            const auto start = [&] {
                const QString problem = swapper.Start(name, notes, door.Kind);
                if (problem.startsWith(QStringLiteral("skip:")))
                    GTEST_SKIP() << problem.toStdString();
                ASSERT_EQ(problem, QString());
            };
            if (door.Settle) {
                const auto theirFileThere = [&] {
                    struct stat st {
                    };
                    return ::lstat(QFile::encodeName(name).constData(), &st) == 0 && S_ISREG(st.st_mode);
                };
                while (!swapper.Running() || !theirFileThere()) {
                    if (!swapper.Resume())
                        start();
                    swapper.Pause();
                }
                door.Settle();
            }
            if (!swapper.Resume())
                start();
            const QString outcome = door.Save(text);
            swapper.Pause();
            if (::ReadFile(notes) != secret) {
                wrong.append(QStringLiteral("try %1: the notes were written").arg(i));
                ::WriteFile(notes, secret);
            }
            if (!swapper.LinkStays())
                wrong.append(QStringLiteral("try %1: their link was replaced").arg(i));
            if (outcome.isEmpty() && swapper.RegularBytes().contains(text.toUtf8()))
                ++saved;
            else if (outcome.contains(QStringLiteral("Nothing was written.")))
                ++refused;
            else if (outcome.contains(QStringLiteral("moved the files at its name about")))
                ++moved; // they swapped the names between the save's two exchanges: refused all the same
            else if (outcome.contains(QStringLiteral("changed by another program")) ||
                     outcome == name + QStringLiteral(" was not saved"))
                ++left; // the timed save leaves it for the user's own save, having seen a change
            else
                wrong.append(QStringLiteral("try %1: %2").arg(i).arg(outcome.isEmpty() ? QStringLiteral("saved nowhere")
                                                                                      : outcome));
        }
        swapper.Stop();
        std::cout << "[          ] " << door.What << ": " << saved << " saved, " << refused << " refused, " << moved
                  << " refused as moved about, " << left << " left of " << tries << " tries\n";
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
    }
}

} // namespace swapped_names_test
