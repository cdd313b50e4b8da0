// In a folder others may write (mode 1777, a shared web root), another user
// may swap a named pipe, a socket, a link to a named pipe or a folder in for
// a file the user has open or names, after the program looked at it and
// before it opens it. Every way the program opens such a name refuses what is
// not a regular file, saying so in words, and never waits on it: each check
// runs in a child that is killed, failing the test, should it hang.
#include "common/ChildWithin.h"
#include "common/DocumentFixture.h"
#include "common/FileBytes.h"
#include "common/PlantedNames.h"

#include "compare/CompareFile.h"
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

} // namespace swapped_names_test
