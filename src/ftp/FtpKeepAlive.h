#pragma once
// Keeps an idle FTP connection open: on each tick of its timer one harmless
// command chosen at random (a listing of the current folder, PWD, "REST 0" or
// NOOP; NOOP in place of "REST 0" while the transfer type is ASCII) goes to
// the server, and the next tick comes after a random 30 to 59
// seconds. A tick that finds the connection closed stops the timer; a
// transfer's end starts it again. A tick while a job runs or waits is skipped.

#include <QObject>
#include <QTimer>

#include <functional>
#include <random>

class TFtpClient;
class TFtpWorker;

class TFtpKeepAlive : public QObject
{
public:
    explicit TFtpKeepAlive(TFtpWorker &worker, QObject *parent = nullptr);

    // The timer: disabled at first, 60 seconds to the first tick.
    QTimer &Timer() { return m_timer; }
    bool Active() const { return m_timer.isActive(); }
    void Start() { m_timer.start(); }
    void Stop() { m_timer.stop(); }

    // What one tick does (DoNOOP).
    void Tick();

    // The command of a choice 0 to 3, run on the worker thread.
    static void Send(TFtpClient &client, int choice);
    // The interval after a tick, in milliseconds; tests shorten it.
    std::function<int()> NextInterval;

private:
    TFtpWorker &m_worker;
    QTimer m_timer;
    std::mt19937 m_random;
};
