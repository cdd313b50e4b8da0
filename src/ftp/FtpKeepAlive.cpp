/*
 * Drives the keep-alive timer. Each tick draws the next interval, skips itself while the worker
 * reports Busy, and stops the timer once the worker is disconnected. Otherwise it posts one of
 * four commands, picked at random on the timer's thread, for Send to run on the worker thread.
 */
#include "ftp/FtpKeepAlive.h"

#include "ftp/FtpClient.h"
#include "ftp/FtpWorker.h"

TFtpKeepAlive::TFtpKeepAlive(TFtpWorker &worker, QObject *parent)
    : QObject(parent), m_worker(worker), m_random(std::random_device{}())
{
    m_timer.setInterval(60000);
    NextInterval = [this] { return std::uniform_int_distribution<int>(30, 59)(m_random) * 1000; };
    connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
}

void TFtpKeepAlive::Tick()
{
    // The interval is drawn before the early returns, so skipped ticks still get a fresh random
    // delay.
    m_timer.setInterval(NextInterval());
    if (m_worker.Busy())
        return;
    if (!m_worker.Connected()) {
        m_timer.stop();
        return;
    }
    const int choice = std::uniform_int_distribution<int>(0, 3)(m_random);
    m_worker.Post([choice](TFtpClient &client) { Send(client, choice); });
}

void TFtpKeepAlive::Send(TFtpClient &client, int choice)
{
    // Checked again here because the connection may close between posting and running.
    if (!client.Connected())
        return;
    switch (choice) {
    case 0:
        client.ListEntries(); // the result is not wanted
        break;
    case 1:
        client.RetrieveCurrentDir();
        break;
    case 2:
        // Servers refuse REST in ASCII type (the type listings leave behind).
        if (client.TransferType() == ftBinary)
            client.Quote("REST 0");
        else
            client.Noop();
        break;
    default:
        client.Noop();
        break;
    }
}
