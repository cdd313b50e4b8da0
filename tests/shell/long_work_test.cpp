// Long work that lets the event loop run (a save under its pulse, Save All,
// Close All, the questions of the program's end, a Replace All) holds the
// documents: each thing that arrives meanwhile (a hand-over, a drop, a
// background read's end, a signal, the timed save, the check for files
// changed elsewhere) waits until the work is done and then comes, as at any
// other time. In the main window on the offscreen platform, inside the
// program's own main loop, the signals raised for real.

#include "common/MainFormFixture.h"
#include "common/Patience.h"

#include "editor/CustomVeEdit.h"
#include "settings/Configuration.h"
#include "shell/MdiTabControl.h"
#include "shell/VantoraApplication.h"
#include "text/VeEditSearch.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <functional>
#include <string>

namespace long_work_test {

namespace {

class LongWorkTest : public MainFormFixture
{
protected:
    static TVantoraApplication &App() { return *static_cast<TVantoraApplication *>(qApp); }

    // Runs body inside the program's main loop, where the requests to end
    // the program are carried out (before it they are held for it).
    static void InMainLoop(const std::function<void()> &body)
    {
        QTimer::singleShot(0, qApp, [&body] {
            body();
            QCoreApplication::exit(0);
        });
        App().RunMainLoop();
    }

    TEditorForm *Window(const QString &path) const
    {
        for (TEditorForm *form : Form->DocumentWindows())
            if (form->LocalFile() == path)
                return form;
        return nullptr;
    }

    // The questions asked so far that name it: in message boxes, and before
    // a save (the close questions).
    int AskedNaming(const QString &name) const
    {
        int count = 0;
        for (const TShownMessage &question : Questions())
            count += question.Text.contains(name);
        return count;
    }
    int SaveAskedNaming(const QString &name) const { return int(SaveQuestions.filter(name).size()); }
};

// A text is whole when its first and last lines were both replaced or both not.
bool Whole(const TEditorForm *form)
{
    const TVeEditStringList &lines = *form->Editor->Lines();
    return lines.Count() > 1 && lines.Get(0).contains(QStringLiteral("LINE")) ==
                                    lines.Get(lines.Count() - 2).contains(QStringLiteral("LINE"));
}

} // namespace

TEST_F(LongWorkTest, WhatArrivesDuringLongWorkWaitsUntilItIsDone)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < (40 << 20); ++i)
        bytes += "    echo $row" + QByteArray::number(i) + "; // a line of PHP\n";
    const QByteArray replaced = QByteArray(bytes).replace("line", "LINE");

    // The long works; `a` is the large document, the others small ones
    // opened after it: b changed, f changed.
    struct TDocs {
        QPointer<TEditorForm> a, b, f;
    } docs;
    const struct {
        const char *name;
        std::function<void()> work;
    } works[] = {
        {"save", [&] { docs.a->DoSaveFile(); }},
        {"Save All", [&] { Form->ExecSaveAll(); }},
        {"Close All", [&] { Form->ExecCloseAll(); }},
        {"Exit's questions", [&] { Form->close(); }},
        {"Replace All",
         [&] {
             Form->FileTabs()->ActivateForm(docs.a);
             ASSERT_EQ(Form->GetActiveFrame(), docs.a);
             docs.a->Editor->SetSearchEngine(new TVeEditSearch(Form.get()));
             Configuration->SetSearchText(QStringLiteral("line"));
             TVeSearchOptions options = TVeSearchOptions::FromBits(Configuration->SearchOptions);
             options.Include(soReplace).Include(soReplaceAll);
             Form->FindReplaceText(QStringLiteral("LINE"), options);
         }},
    };

    QString big, other, third, dropped, failing;
    int terminated = 0, hungUp = 0, baseline = 0;
    bool keptWhole = false;
    // The next hand-over opens its file.
    const auto nextHandOverOpens = [&] {
        Form->HandOverFiles({dropped});
        return Window(dropped) != nullptr;
    };
    const struct {
        const char *name;
        std::function<void()> during;
        std::function<bool()> held;  // nothing of it happened yet
        std::function<bool()> after; // it happened, as at any other time
    } arrivals[] = {
        // A document handed over comes forward, and the usual question comes
        // once it is done where it holds changes (a Replace All's).
        {"hand-over of the same document", [&] { Form->HandOverFiles({big}); },
         [&] { return Questions().empty() && Form->HandOverPending(); },
         [&] {
             const bool changed = docs.a && docs.a->Editor->Modified();
             return !Form->HandOverPending() && Window(big) && AskedNaming(big) == (changed ? 1 : 0) &&
                    nextHandOverOpens();
         }},
        {"hand-over of another document", [&] { Form->HandOverFiles({other}); },
         [&] { return Questions().empty() && Form->HandOverPending(); },
         [&] {
             const bool changed = docs.b && docs.b->Editor->Modified();
             return !Form->HandOverPending() && AskedNaming(other) == (changed ? 1 : 0) && nextHandOverOpens();
         }},
        {"drop",
         [&] {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(dropped)});
             QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             Form->Drop(drop);
         },
         [&] { return !Window(dropped); }, [&] { return Window(dropped) != nullptr; }},
        {"background read ending",
         [&] {
             const qint64 size = TEditorForm::SetBackgroundLoadSize(0);
             Form->LoadFile(third);
             TEditorForm::SetBackgroundLoadSize(size);
         },
         [&] { return Window(third) && !Window(third)->TextComplete(); },
         [&] { return Window(third) && Window(third)->TextComplete(); }},
        // The window of a read that failed goes once the work is done, not
        // under it (a guarded pointer to it sees it go).
        {"background read failing",
         [&] {
             Form->DocumentLoadFailed(docs.f, QStringLiteral("Cannot read file \"%1\". Not enough memory").arg(failing));
         },
         [&] { return docs.f && MessagesOf(TMessageKind::mkError).isEmpty(); },
         [&] { return !docs.f && MessagesOf(TMessageKind::mkError).size() == 1; }},
        // The end is asked for once the work is done: its question about the
        // changed b.php comes then.
        {"SIGTERM", [&] { ::raise(SIGTERM); }, [&] { return terminated == 0; },
         [&] {
             if (terminated != 1)
                 return false;
             // The changed b.php is asked about (and kept: Cancel), or,
             // all saved, the window closed.
             return docs.b && docs.b->Editor->Modified() ? SaveAskedNaming(other) > baseline : !Form->isVisible();
         }},
        // A hang-up keeps what is unsaved once the work is done (or undone).
        {"SIGHUP", [&] { ::raise(SIGHUP); }, [&] { return hungUp == 0; }, [&] { return hungUp == 1 && keptWhole; }},
        {"SIGINT", [&] { ::raise(SIGINT); }, [&] { return hungUp == 0; }, [&] { return hungUp == 1 && keptWhole; }},
        {"timed save", [&] { Form->DoScheduledBackup(); }, [&] { return ReadFile(other) == "old\n"; },
         [&] { return ReadFile(other) == "new old\n"; }},
        {"changed elsewhere", [&] { emit qApp->applicationStateChanged(Qt::ApplicationActive); },
         [&] { return AskedNaming(QStringLiteral("reload")) == 0; },
         [&] { return AskedNaming(QStringLiteral("reload")) == 1; }},
    };

    // The end a signal asks for: closing, as the program does; a hang-up
    // keeps what is unsaved, which must be whole.
    App().OnTerminateRequest = [&] {
        ++terminated;
        Form->close();
    };
    App().OnHangUp = [&] {
        ++hungUp;
        keptWhole = !docs.a || !docs.a->Editor->Modified() || Whole(docs.a);
    };
    // The large document's changes are saved, the others' kept open.
    SaveAnswer = [](const QString &text) { return text.contains(QStringLiteral("big.php")) ? mrYes : mrCancel; };

    int told = 0;
    for (const auto &work : works)
        for (const auto &arrival : arrivals) {
            SCOPED_TRACE(std::string(work.name) + ", " + arrival.name);
            big = WriteFile(QStringLiteral("big.php"), bytes);
            other = WriteFile(QStringLiteral("b.php"), "old\n");
            third = WriteFile(QStringLiteral("d.php"), "<?php echo 'read';\n");
            dropped = WriteFile(QStringLiteral("c.php"), "<?php echo 'dropped';\n");
            failing = WriteFile(QStringLiteral("f.php"), "old f\n");
            CreateForm();
            Form->show();
            docs.a = Form->LoadFile(big);
            docs.b = Form->LoadFile(other);
            docs.f = Form->LoadFile(failing);
            ASSERT_TRUE(docs.a && docs.b && docs.f);
            ASSERT_TRUE(QTest::qWaitFor([&] { return docs.a->TextComplete(); }, kPatienceMs));
            Type(docs.b, QStringLiteral("new "));
            Type(docs.f, QStringLiteral("new "));
            if (arrival.name == std::string("changed elsewhere"))
                WriteElsewhere(other, "theirs\n");
            if (work.name != std::string("Replace All"))
                Type(docs.a, QStringLiteral("x"));
            Messages.clear();
            SaveQuestions.clear();
            terminated = hungUp = 0;
            keptWhole = false;

            bool working = false, ran = false, held = true;
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, [&] {
                if (!working || (work.name != std::string("Replace All") && !(docs.a && docs.a->SaveRunning())))
                    return;
                if (!ran) {
                    ran = true;
                    baseline = SaveAskedNaming(other);
                    arrival.during();
                }
                held = held && arrival.held();
            });
            InMainLoop([&] {
                tick.start(0);
                working = true;
                work.work();
                working = false;
                tick.stop();
                if (ran) {
                    ++told;
                    EXPECT_TRUE(held) << "it came during the work";
                    EXPECT_TRUE(QTest::qWaitFor(arrival.after, kPatienceMs)) << "it did not come after the work";
                }
                // What the work itself did is whole: the large file holds
                // its text with the change or as it was.
                const QByteArray onDisk = ReadFile(big);
                EXPECT_TRUE(onDisk == "x" + bytes || onDisk == bytes || onDisk == replaced);
            });
            DestroyForm();
        }
    App().OnTerminateRequest = nullptr;
    App().OnHangUp = nullptr;
    RecordProperty("rows that came during the work", told);
    if (told == 0)
        GTEST_SKIP() << "every work was too short for a timer to run";
}

} // namespace long_work_test
