#pragma once
// One FTP client with a thread of its own, for the windows that keep a
// connection open (the FTP explorer, the project explorer's remote view).
//
// Every call of the client blocks, so the client is only ever driven by the
// worker thread: the user-interface thread hands it jobs. Run waits for its
// job while the calling thread's event loop goes on (the window stays painted
// and a Cancel button works); Post queues a job and returns at once (the
// keep-alive commands). Jobs run one after the other in the order given.
//
// The client's events (OnLog, OnWork...) are called on the worker thread;
// whoever sets them passes the values on with a queued call.

#include "ftp/FtpClient.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TFtpWorker
{
public:
    using TJob = std::function<void(TFtpClient &)>;

    TFtpWorker();
    // Cancels what runs, drops what waits, closes the connection.
    ~TFtpWorker();
    TFtpWorker(const TFtpWorker &) = delete;
    TFtpWorker &operator=(const TFtpWorker &) = delete;

    // Set the connection and the events only while no job runs or waits.
    TFtpClient &Client() { return m_client; }

    // Runs the job on the worker thread and returns when it ended; the calling
    // thread processes its events meanwhile. The job's exception is raised
    // here.
    void Run(const TJob &job);
    // Queues the job; an exception it raises is written to the log
    // (LogException) and otherwise dropped.
    void Post(const TJob &job);

    // Whether a job runs or waits.
    bool Busy() const { return m_pending.load() > 0; }
    // Whether the connection was open when the last job ended, or when the
    // job that runs last noted it.
    bool Connected() const { return m_connected.load(); }
    // From a job, on the worker thread: Connected() says from now on whether
    // the connection is open, while the job goes on.
    void NoteConnection() { m_connected = m_client.Connected(); }
    // Stops the running job (from the user-interface thread); see
    // TFtpClient::Cancel.
    void Cancel() { m_client.Cancel(); }

private:
    void Loop();

    TFtpClient m_client;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stop = false;
    std::atomic<int> m_pending{0};
    std::atomic<bool> m_connected{false};
    std::thread m_thread;
};
