#pragma once
// The application object: every event goes through notify, where an exception
// that an event handler (painting included) let through is caught and shown
// in the exception report; the program goes on.
//
// SIGTERM and the end of the desktop session do not end the program at once:
// they ask the same questions as closing the main window, and the program
// stays when the user keeps a document open. SIGHUP (the terminal or the
// remote session is gone) ends it without a question, which nobody might be
// there to answer.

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

    // SIGTERM arrived (called on the user-interface thread).
    std::function<void()> OnTerminateRequest;
    // SIGHUP arrived (called on the user-interface thread); without a
    // handler, the program quits.
    std::function<void()> OnHangUp;
    // The session ends: returns whether the program may end.
    std::function<bool()> OnQueryEndSession;

private:
    void TerminateSignalReceived();
    void CommitData(QSessionManager &manager);

    QSocketNotifier *m_terminateNotifier = nullptr;
};
