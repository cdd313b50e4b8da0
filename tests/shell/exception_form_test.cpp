#include "shell/ExceptionForm.h"
#include "controls/MessageDialogs.h"

#include "platform/CrashLog.h"
#include "settings/MessageBoxes.h"
#include "platform/VeError.h"

#include "common/TestPaths.h"
#include "common/QtPrint.h"
#include "common/Patience.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <thread>

namespace exception_form_test {

namespace {

__attribute__((noinline)) void OpenTheFile(int attempts)
{
    if (attempts > 0)
        throw EVeError(QStringLiteral("Cannot open the file"));
}

TExceptionInfo CaughtInfo()
{
    StartExceptionTracking();
    TExceptionInfo info;
    try {
        OpenTheFile(1);
    } catch (...) {
        info = DescribeCurrentException();
    }
    StopExceptionTracking();
    return info;
}

bool WaitUntil(const std::function<bool()> &condition, int milliseconds = kPatienceMs)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

TExceptionForm *ShownReport()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *form = dynamic_cast<TExceptionForm *>(widget); form && form->isVisible() && form->ReportReady())
            return form;
    return nullptr;
}

// Runs inspect on the next exception report that shows, then closes it. The
// report is modal, so this polls from the report's own event loop.
class TReportWatcher
{
public:
    explicit TReportWatcher(std::function<void(TExceptionForm &)> inspect) : m_inspect(std::move(inspect))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (TExceptionForm *form = ShownReport()) {
                m_timer.stop();
                ++Seen;
                m_inspect(*form);
                form->accept();
            } else if (m_deadline.hasExpired()) {
                m_timer.stop();
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
            }
        });
        m_timer.start();
    }
    int Seen = 0;

private:
    std::function<void(TExceptionForm &)> m_inspect;
    QTimer m_timer;
    QDeadlineTimer m_deadline{kPatienceMs};
};

// Records the plain message boxes.
class TScriptedMessages
{
public:
    TScriptedMessages()
    {
        m_old = SetMessagePresenter([this](TMessageKind kind, const QString &text, const QString &caption) {
            Shown.append({kind, text, caption});
            return int(mrOk);
        });
    }
    ~TScriptedMessages() { SetMessagePresenter(m_old); }
    struct TShown {
        TMessageKind Kind;
        QString Text, Caption;
    };
    QList<TShown> Shown;

private:
    TMessagePresenter m_old;
};

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ExpectInOrder(const QString &text, const QStringList &parts)
{
    qsizetype last = -1;
    for (const QString &part : parts) {
        const qsizetype at = text.indexOf(part, last + 1);
        EXPECT_GT(at, last) << part.toStdString() << "\n--- in ---\n" << text.left(4000).toStdString();
        if (at >= 0)
            last = at;
    }
}

} // namespace

TEST(ExceptionForm, ReportOfAThrownException)
{
    QWidget window;
    window.setObjectName("MainWindow");
    auto *edit = new QLineEdit(&window);
    edit->setObjectName("SearchEdit");
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == edit; }));

    const TExceptionInfo info = CaughtInfo();
    TExceptionForm form;
    form.Prepare(info);
    EXPECT_EQ(form.windowTitle(), "Vantora 2010 - application error");
    form.show();
    EXPECT_FALSE(form.SendBtn->isEnabled());
    EXPECT_FALSE(form.SaveBtn->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return form.ReportReady(); }));
    EXPECT_TRUE(form.SendBtn->isEnabled());
    EXPECT_TRUE(form.SaveBtn->isEnabled());
    EXPECT_TRUE(form.DetailsBtn->isEnabled());

    EXPECT_TRUE(form.TextMemo->toPlainText().startsWith("There was an error during the execution of this program.\n"));
    EXPECT_TRUE(form.TextMemo->toPlainText().endsWith("\n\nCannot open the file."));
    const QString details = form.DetailsMemo->toPlainText();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    ExpectInOrder(details,
                  {
                      "Exception log with detailed tech info. Generated on ",
                      " Application title: Vantora 2010\n",
                      "Exception class: EVeError\nException message: Cannot open the file.\nException address: ",
                      "Main thread ID = " + pid + "\nException thread ID = " + pid + "\n",
                      "Exception stack\nStack list, generated ",
                      "OpenTheFile",
                      "Call stack for main thread\n",
                      "\nSystem   : ",
                      "\nDisplay  : ",
                      "\nList of loaded modules:\n",
                      "\nActive Controls hierarchy:\nQLineEdit \"SearchEdit\"\nQWidget \"MainWindow\"\n",
                  });
    EXPECT_EQ(form.GetReportAsText(), form.TextMemo->toPlainText() + "\n\n" + details);

    // Saving twice appends a second stamped report.
    QTemporaryDir dir;
    const QString log = dir.filePath("vantora-exception.log");
    ASSERT_TRUE(form.SaveToLogFile(log));
    ASSERT_TRUE(form.SaveToLogFile(log));
    const QString saved = QString::fromUtf8(ReadAll(log));
    EXPECT_EQ(saved.count(form.GetReportAsText()), 2);
    EXPECT_EQ(saved.count(QRegularExpression("^=+ \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d =+$",
                                             QRegularExpression::MultilineOption)),
              2);

    // Ctrl+C anywhere copies the whole report.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(form.OkBtn, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), form.GetReportAsText());
    QGuiApplication::clipboard()->clear();
    form.TextMemo->setFocus();
    QTest::keyClick(form.TextMemo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), form.GetReportAsText());

    // The error icon stands left of the summary.
    const QImage image = form.grab().toImage();
    const QRect memo = form.TextMemo->geometry();
    QSet<QRgb> colours;
    for (int y = memo.top(); y < memo.top() + 32 && y < image.height(); ++y)
        for (int x = std::max(0, memo.left() - 47); x < memo.left() - 15; ++x)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 2);
}

TEST(ExceptionForm, TheActiveControlsAreThoseOfTheMomentOfTheError)
{
    // The control that had the focus is gone before the details are built
    // (a dialog the error closed), and then no window is active at all.
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active);
        QMainWindow window;
        window.setObjectName("MainWindow");
        auto *panel = new QWidget(&window);
        panel->setObjectName("Panel");
        window.setCentralWidget(panel);
        auto *edit = new QLineEdit(panel);
        edit->setObjectName("FindEdit");
        window.show();
        if (active) {
            QApplication::setActiveWindow(&window);
            edit->setFocus();
            ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == edit; }));
        } else {
            QApplication::setActiveWindow(nullptr);
            edit->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), nullptr);
        }
        TExceptionForm form;
        form.Prepare(CaughtInfo());
        if (active)
            delete edit;
        form.show();
        ASSERT_TRUE(WaitUntil([&] { return form.ReportReady(); }));
        const QString details = form.DetailsMemo->toPlainText();
        const QString expected = QStringLiteral(
            "Active Controls hierarchy:\nQLineEdit \"FindEdit\"\nQWidget \"Panel\"\nQMainWindow \"MainWindow\"\n");
        EXPECT_TRUE(details.contains(expected)) << details.right(400).toStdString();
        form.close();
    }
}

TEST(ExceptionForm, DetailsOpenAndClose)
{
    TExceptionForm form;
    form.Prepare(CaughtInfo());
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return form.ReportReady(); }));
    const int collapsed = form.height();
    EXPECT_EQ(form.DetailsBtn->text(), "&Details >>");
    EXPECT_FALSE(form.DetailsMemo->isVisible());

    QTest::mouseClick(form.DetailsBtn, Qt::LeftButton);
    EXPECT_EQ(form.DetailsBtn->text(), "<< &Details");
    EXPECT_TRUE(form.DetailsMemo->isVisible());
    EXPECT_TRUE(form.DetailsMemo->isEnabled());
    EXPECT_GE(form.height(), collapsed + 100);

    QTest::mouseClick(form.DetailsBtn, Qt::LeftButton);
    EXPECT_EQ(form.DetailsBtn->text(), "&Details >>");
    EXPECT_FALSE(form.DetailsMemo->isVisible());
    EXPECT_EQ(form.height(), collapsed);
}

TEST(ExceptionForm, SendHandsTheReportToTheMailProgram)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("argv");
    const QString program = dir.filePath("fake-mail");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + QFile::encodeName(out) + ".tmp\"\nmv \"" +
                     QFile::encodeName(out) + ".tmp\" \"" + QFile::encodeName(out) + "\"\n");
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString oldProgram = std::exchange(TExceptionForm::MailProgram, program);
    TScriptedMessages messages;

    TExceptionForm form;
    form.Prepare(CaughtInfo());
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return form.ReportReady(); }));
    QTest::mouseClick(form.SendBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out); }));
    const QList<QByteArray> argv = ReadAll(out).split('\0');
    ASSERT_EQ(argv.size(), 7);
    EXPECT_EQ(argv[2], "bug report");
    EXPECT_EQ(QString::fromUtf8(argv[4]), form.GetReportAsText());
    EXPECT_EQ(QString::fromUtf8(argv[5]), TExceptionForm::ReportRecipient());
    EXPECT_TRUE(messages.Shown.isEmpty());

    TExceptionForm::MailProgram = dir.filePath("no-mail-program");
    QTest::mouseClick(form.SendBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !messages.Shown.isEmpty(); }));
    EXPECT_EQ(messages.Shown[0].Kind, TMessageKind::mkError);
    EXPECT_TRUE(messages.Shown[0].Text.startsWith("MAPI Error: (-1) ")) << messages.Shown[0].Text.toStdString();

    // An opener that finds no mail program: its words are shown, even once
    // the report is closed.
    const QString opener = dir.filePath("no-method");
    {
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"xdg-email: no method available for opening 'mailto:x'\" >&2\nexit 3\n");
    }
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TExceptionForm::MailProgram = opener;
    QTest::mouseClick(form.SendBtn, Qt::LeftButton);
    form.close();
    ASSERT_TRUE(WaitUntil([&] { return messages.Shown.size() == 2; }));
    EXPECT_EQ(messages.Shown[1].Kind, TMessageKind::mkError);
    EXPECT_EQ(messages.Shown[1].Text, "MAPI Error: (3) \"xdg-email: no method available for opening 'mailto:x'\"");
    EXPECT_EQ(messages.Shown[1].Caption, "Vantora 2010");
    TExceptionForm::MailProgram = oldProgram;
}

namespace {

const QEvent::Type kFailEvent = QEvent::Type(QEvent::registerEventType());

class TFailingWidget : public QWidget
{
public:
    QString Message = "first failure";
    bool FailPainting = false;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == kFailEvent)
            throw EVeError(Message);
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (FailPainting)
            throw std::runtime_error("painting failed");
    }
};

} // namespace

TEST(ExceptionForm, EventHandlerExceptionsReachTheReportOnce)
{
    TScriptedMessages messages;
    TFailingWidget widget;
    widget.resize(100, 100);
    widget.show();

    QString reported;
    TReportWatcher watcher([&](TExceptionForm &form) {
        reported = form.TextMemo->toPlainText();
        EXPECT_TRUE(IsExceptionReportShown());
        // Another failure while the report is open: a plain message.
        widget.Message = "second failure";
        QEvent again(kFailEvent);
        EXPECT_FALSE(QCoreApplication::sendEvent(&widget, &again));
    });
    QCoreApplication::postEvent(&widget, new QEvent(kFailEvent));
    ASSERT_TRUE(WaitUntil([&] { return watcher.Seen == 1 && !IsExceptionReportShown(); }));
    EXPECT_TRUE(reported.endsWith("\n\nfirst failure.")) << reported.toStdString();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, "second failure");
    EXPECT_EQ(messages.Shown[0].Caption, "Vantora 2010");

    // Painting that fails is reported too, and the program goes on.
    QString painted;
    TReportWatcher paintWatcher([&](TExceptionForm &form) {
        painted = form.DetailsMemo->toPlainText();
        widget.FailPainting = false;
    });
    widget.FailPainting = true;
    widget.update();
    ASSERT_TRUE(WaitUntil([&] { return paintWatcher.Seen == 1 && !IsExceptionReportShown(); }));
    EXPECT_TRUE(painted.contains("Exception class: std::runtime_error\nException message: painting failed.\n"))
        << painted.toStdString();
    EXPECT_TRUE(widget.isVisible());
}

TEST(ExceptionForm, AThrowOnAWorkerThreadIsReportedOnTheMainThread)
{
    InitializeHandler();
    qint64 workerId = 0;
    std::thread worker([&] {
        workerId = CurrentThreadId();
        RunTrackedThread("Code explorer parser", "TParserThread", [] { OpenTheFile(3); });
    });
    worker.join();

    QString details;
    TReportWatcher watcher([&](TExceptionForm &form) { details = form.DetailsMemo->toPlainText(); });
    ASSERT_TRUE(WaitUntil([&] { return watcher.Seen == 1 && !IsExceptionReportShown(); }));
    UnInitializeHandler();

    const QString pid = QString::number(QCoreApplication::applicationPid());
    ASSERT_NE(workerId, QCoreApplication::applicationPid());
    ExpectInOrder(details,
                  {
                      "Exception class: EVeError\nException message: Cannot open the file.\n"
                      "Thread: Code explorer parser\n",
                      "Main thread ID = " + pid + "\nException thread ID = " + QString::number(workerId) + "\n",
                      "Exception stack\n",
                      "OpenTheFile",
                  });
}

TEST(ExceptionForm, ACrashLogIsOfferedOnceAtTheNextStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("crash.log");
    OfferCrashLog(path); // nothing to offer: returns at once

    QProcess child;
    child.start(PlatformHelperPath(), {"crash-segv", path});
    ASSERT_TRUE(child.waitForFinished(kPatienceMs));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    QString summary, details;
    bool detailsShown = false;
    TReportWatcher watcher([&](TExceptionForm &form) {
        summary = form.TextMemo->toPlainText();
        details = form.DetailsMemo->toPlainText();
        detailsShown = form.DetailsMemo->isVisible() && form.SaveBtn->isEnabled();
    });
    OfferCrashLog(path);
    EXPECT_EQ(watcher.Seen, 1);
    EXPECT_TRUE(summary.startsWith("The program ended unexpectedly the last time it ran."));
    EXPECT_TRUE(detailsShown);
    ExpectInOrder(details, {"Crash log of Vantora 2010\n", "Cause: SIGSEGV", "\nStack:\n", "CrashHere"});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(path + ".old"));
}

TEST(MessageDialogs, QuestionAnswersWithTheButtonPressed)
{
    const TMessagePresenter old = SetMessagePresenter({});
    InstallMessageDialogs();
    QString text, title;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            timer.stop();
            text = box->text();
            title = box->windowTitle();
            box->button(QMessageBox::No)->click();
        }
    });
    timer.start();
    EXPECT_EQ(Question("Save changes to a.php ?"), mrNo);
    EXPECT_EQ(text, "Save changes to a.php ?");
    EXPECT_EQ(title, "Vantora");
    SetMessagePresenter(old);
}

} // namespace exception_form_test
