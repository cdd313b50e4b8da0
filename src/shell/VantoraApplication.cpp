#include "shell/VantoraApplication.h"

#include "controls/UnansweredDialogs.h"
#include "shell/ExceptionForm.h"
#include "shell/LongWork.h"

#include <QEvent>
#include <QSessionManager>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// The signal handler only writes a byte; the user-interface thread reads it.
int g_terminatePipe[2] = {-1, -1};

void TerminateHandler(int signal)
{
    const int saved = errno;
    const char byte = signal == SIGTERM ? 1 : 2;
    [[maybe_unused]] const ssize_t written = ::write(g_terminatePipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TVantoraApplication::TVantoraApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    if (g_terminatePipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_terminatePipe) == 0) {
        m_terminateNotifier = new QSocketNotifier(g_terminatePipe[0], QSocketNotifier::Read, this);
        connect(m_terminateNotifier, &QSocketNotifier::activated, this, [this] { TerminateSignalReceived(); });
        struct sigaction action = {};
        action.sa_handler = TerminateHandler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGHUP, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }
    connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) { CommitData(manager); });
}

TVantoraApplication::~TVantoraApplication()
{
    if (m_terminateNotifier) {
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        delete m_terminateNotifier;
        ::close(g_terminatePipe[0]);
        ::close(g_terminatePipe[1]);
        g_terminatePipe[0] = g_terminatePipe[1] = -1;
    }
}

void TVantoraApplication::TerminateSignalReceived()
{
    char bytes[16];
    bool hangUp = false;
    for (ssize_t n; (n = ::read(g_terminatePipe[0], bytes, sizeof bytes)) > 0;)
        hangUp = hangUp || std::find(bytes, bytes + n, 2) != bytes + n;
    EndRequested(hangUp ? erHangUp : erTerminate);
}

void TVantoraApplication::EndRequested(TEndRequest request)
{
    if (m_mainLoopRuns) {
        // Long work (a save, a Replace All, the questions of the end) is
        // never cut: the request waits until it is done. One that cannot wait
        // for an answer cancels the work first where it can (its questions and
        // progress closed unanswered, what it did undone), and from then on
        // every question goes unanswered, whoever asks it, until the program
        // has ended: those of an earlier request too.
        if (request == erHangUp) {
            if (!m_closingDialogs) {
                m_closingDialogs = true;
                CloseDialogsUnanswered();
            }
            TLongWork::Cancel();
        }
        // The requests that wait are one: the strongest is carried out, once,
        // as it stands when its turn comes.
        const bool waiting = m_waiting != erNone;
        m_waiting = std::max(m_waiting, request);
        if (!waiting)
            TLongWork::WhenDone(this, [this] { CarryOut(std::exchange(m_waiting, erNone)); });
        return;
    }
    // Before the main loop nothing else would end the dialog that waits for
    // an answer, nor those after it: they go unanswered, and what they ask
    // about stays for the next start.
    const bool first = m_held == erNone;
    m_held = std::max(m_held, request);
    if (first)
        CloseDialogsUnanswered();
}

void TVantoraApplication::CarryOut(TEndRequest request)
{
    switch (request) {
    case erNone:
        break;
    case erTerminate:
        OnTerminateRequest ? OnTerminateRequest() : quit();
        break;
    case erQuit:
        // As the session manager ends the program: the toolkit closes the
        // windows (with their questions) and ends the loop.
        QCoreApplication::postEvent(this, new QEvent(QEvent::Quit));
        break;
    case erHangUp:
        OnHangUp ? OnHangUp() : quit();
        break;
    }
}

int TVantoraApplication::RunMainLoop()
{
    // A hang-up held from the start goes on closing the questions until the
    // program has ended; the others ask theirs.
    const TEndRequest held = std::exchange(m_held, erNone);
    if (held == erHangUp)
        m_closingDialogs = true;
    else if (held != erNone)
        StopClosingDialogs();
    m_mainLoopRuns = true;
    if (held != erNone)
        QMetaObject::invokeMethod(this, [this, held] { CarryOut(held); }, Qt::QueuedConnection);
    const int result = exec();
    m_mainLoopRuns = false;
    m_waiting = erNone;
    if (std::exchange(m_closingDialogs, false))
        StopClosingDialogs();
    return result;
}

bool TVantoraApplication::event(QEvent *event)
{
    // The session manager ends the program with this event; before the main
    // loop its ending of the loops would be lost.
    if (event->type() == QEvent::Quit && !m_mainLoopRuns) {
        event->accept();
        EndRequested(erQuit);
        return true;
    }
    return QApplication::event(event);
}

void TVantoraApplication::CommitData(QSessionManager &manager)
{
    if (!OnQueryEndSession)
        return;
    if (!manager.allowsInteraction()) {
        // Without a chance to ask, the session waits for nobody; the
        // documents stay as they are on disk.
        return;
    }
    const bool mayEnd = OnQueryEndSession();
    manager.release();
    if (!mayEnd)
        manager.cancel();
}

bool TVantoraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const TExceptionInfo info = DescribeCurrentException();
        try {
            ExceptionHandler(info);
        } catch (...) {
            // The report itself failed: nothing more can be shown.
        }
        return false;
    }
}
