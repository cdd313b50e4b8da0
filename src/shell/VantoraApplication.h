#pragma once
// The application object: every event goes through notify, where an exception
// that an event handler (painting included) let through is caught and shown
// in the exception report; the program goes on.
//
// SIGTERM and the end of the desktop session do not end the program at once:
// they ask the same questions as closing the main window, and the program
// stays when the user keeps a document open. SIGHUP (the terminal or the
// remote session is gone) and SIGINT (Ctrl+C in the terminal) end it without a
// question, which nobody might be there to answer. In the main loop every
// request waits for the long work that runs (see LongWork.h); those that come
// meanwhile are one, the strongest, carried out once when the work is done. A
// hang-up closes unanswered every question on screen or to come until the
// program has ended, those that an earlier request raised too.
//
// Every request to end the program arrives here, whatever is on screen. Before
// the main loop runs (the questions of the start: a crash report, kept texts,
// unfinished saves, any other) a request is held: the dialog on screen is
// closed unanswered, and so is every later one, so that what they ask about
// stays for the next start; the request is carried out as soon as the main
// loop runs.

#include <QApplication>

#include <functional>

class QSessionManager;
class QSocketNotifier;

class TVantoraApplication : public QApplication
{
public:
    TVantoraApplication(int &argc, char **argv);
    ~TVantoraApplication() override;
    bool notify(QObject *receiver, QEvent *event) override;

    // Runs the main loop; a request to end the program that came before is
    // carried out first. Returns the loop's exit code.
    int RunMainLoop();

    // SIGTERM arrived (called on the user-interface thread).
    std::function<void()> OnTerminateRequest;
    // SIGHUP or SIGINT arrived (called on the user-interface thread); without
    // a handler, the program quits.
    std::function<void()> OnHangUp;
    // The session ends: returns whether the program may end.
    std::function<bool()> OnQueryEndSession;

protected:
    bool event(QEvent *event) override;

private:
    // The ways the program is told to end, weakest first: a hang-up wins over
    // the others (nobody may be there to answer).
    enum TEndRequest { erNone, erTerminate, erQuit, erHangUp };

    void TerminateSignalReceived();
    void CommitData(QSessionManager &manager);
    // The one place where a request to end the program is decided.
    void EndRequested(TEndRequest request);
    void CarryOut(TEndRequest request);

    QSocketNotifier *m_terminateNotifier = nullptr;
    bool m_mainLoopRuns = false;
    TEndRequest m_held = erNone;
    // In the main loop: the request that waits for long work to end.
    TEndRequest m_waiting = erNone;
    // A hang-up came: every question goes unanswered until the main loop ends.
    bool m_closingDialogs = false;
};
