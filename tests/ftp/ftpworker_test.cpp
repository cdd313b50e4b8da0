// The FTP client on a thread of its own against a real FTP server: jobs run
// in order while the caller's event loop goes on, a failure reaches the
// caller, cancel ends a transfer, and the keep-alive sends its commands while
// connected and stops its timer once the connection is gone.

#include "common/Patience.h"
#include "common/PyFtpServer.h"
#include "common/ThreadGate.h"

#include "ftp/FtpError.h"
#include "ftp/FtpKeepAlive.h"
#include "ftp/FtpSocket.h"
#include "ftp/FtpWorker.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

class FtpWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<TPyFtpServer>(root.path().toStdString(), "site", "Worker-Pass");
        ASSERT_GT(server->Port(), 0) << "the FTP server did not start (python3-pyftpdlib missing?)";
        TFtpClient &client = worker.Client();
        client.Host = "127.0.0.1";
        client.Port = server->Port();
        client.Username = "site";
        client.Password = "Worker-Pass";
        client.OnLog = [this](const std::string &line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
    }

    std::vector<std::string> Log()
    {
        std::lock_guard lock(logMutex);
        return log;
    }

    QTemporaryDir root;
    // The log outlives the worker: its client still logs while it disconnects.
    std::mutex logMutex;
    std::vector<std::string> log;
    std::unique_ptr<TPyFtpServer> server;
    TFtpWorker worker;
};

TEST_F(FtpWorkerTest, RunKeepsTheEventLoopGoingAndRaisesTheJobsError)
{
    QFile file(root.filePath("data.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4 << 20, 'x'));
    file.close();

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    QByteArray received;
    worker.Run([&](TFtpClient &client) {
        client.Connect();
        QBuffer sink(&received);
        sink.open(QIODevice::WriteOnly);
        client.Get("data.bin", sink);
    });
    EXPECT_EQ(received.size(), 4 << 20);
    EXPECT_TRUE(worker.Connected());
    EXPECT_FALSE(worker.Busy());

    std::int64_t size = -2;
    worker.Run([&](TFtpClient &client) { size = client.Size("data.bin"); });
    EXPECT_EQ(size, 4 << 20);
    try {
        worker.Run([](TFtpClient &client) { client.ChangeDir("no-such-folder"); });
        ADD_FAILURE() << "no error";
    } catch (const EFtpError &error) {
        EXPECT_EQ(error.ReplyCode(), 550);
    }
    EXPECT_TRUE(worker.Connected()); // a refused command keeps the session
    timer.stop();
    EXPECT_GT(ticks, 0);

    // Posted jobs run in order, before a later Run.
    std::vector<int> order;
    worker.Post([&](TFtpClient &) { order.push_back(1); });
    worker.Post([](TFtpClient &) { throw EFtpError("posted failure"); });
    worker.Run([&](TFtpClient &) { order.push_back(2); });
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    const std::vector<std::string> lines = Log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "EXCEPTION:> posted failure"), lines.end());
}

TEST_F(FtpWorkerTest, CancelEndsATransfer)
{
    QFile file(root.filePath("big.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64 << 20, 'y'));
    file.close();
    worker.Client().OnWork = [this](std::int64_t) { worker.Cancel(); };
    QByteArray received;
    EXPECT_THROW(worker.Run([&](TFtpClient &client) {
        client.Connect();
        QBuffer sink(&received);
        sink.open(QIODevice::WriteOnly);
        client.Get("big.bin", sink);
    }),
                 EFtpCancelled);
    EXPECT_FALSE(worker.Connected());
    EXPECT_LT(received.size(), 64 << 20);
}

TEST_F(FtpWorkerTest, KeepAliveSendsWhileConnectedAndStopsWhenDisconnected)
{
    worker.Run([](TFtpClient &client) { client.Connect(); });
    TFtpKeepAlive keepAlive(worker);
    keepAlive.NextInterval = [] { return 20; };
    keepAlive.Timer().setInterval(20);
    keepAlive.Start();
    const auto sent = [this] {
        int count = 0;
        for (const std::string &line : Log())
            if (line == "COMMAND:> NOOP" || line == "COMMAND:> PWD" || line == "COMMAND:> REST 0" ||
                line.rfind("COMMAND:> LIST", 0) == 0)
                ++count;
        return count;
    };
    QElapsedTimer clock;
    clock.start();
    while (sent() < 4 && clock.elapsed() < kPatienceMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(sent(), 4);
    EXPECT_TRUE(keepAlive.Active());

    // The server goes: the next command fails and closes the connection, and
    // the tick after that stops the timer.
    server->Kill();
    clock.restart();
    while (keepAlive.Active() && clock.elapsed() < kPatienceMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(keepAlive.Active());
    EXPECT_FALSE(worker.Connected());

    // A tick with no connection stops the timer at once.
    keepAlive.Start();
    keepAlive.Tick();
    EXPECT_FALSE(keepAlive.Active());
}

TEST_F(FtpWorkerTest, KeepAliveSendsNoRestInAsciiType)
{
    QFile file(root.filePath("data.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    file.close();
    const auto count = [this](const std::string &prefix) {
        int n = 0;
        for (const std::string &line : Log())
            n += line.rfind(prefix, 0) == 0;
        return n;
    };
    // After a listing the type is ASCII, where the server refuses REST.
    worker.Run([](TFtpClient &client) {
        client.Connect();
        client.List();
        TFtpKeepAlive::Send(client, 2);
    });
    EXPECT_EQ(count("COMMAND:> REST"), 0);
    EXPECT_EQ(count("COMMAND:> NOOP"), 1);
    EXPECT_EQ(count("501"), 0);
    // In binary type (after a download) "REST 0" is accepted.
    worker.Run([](TFtpClient &client) {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        client.Get("data.bin", sink);
        TFtpKeepAlive::Send(client, 2);
    });
    EXPECT_EQ(count("COMMAND:> REST 0"), 1);
    EXPECT_EQ(count("350"), 1);
    EXPECT_EQ(count("501"), 0);
}

TEST_F(FtpWorkerTest, AConnectionTheServerClosedIsNoticedWithoutACommand)
{
    bool alive = false;
    worker.Run([&](TFtpClient &client) {
        client.Connect();
        alive = client.CheckAlive();
    });
    EXPECT_TRUE(alive);
    const std::size_t sentBefore = Log().size();
    ASSERT_TRUE(server->DropConnections());
    // The close reaches us some time after the server did it.
    QElapsedTimer clock;
    clock.start();
    while (alive && clock.elapsed() < kPatienceMs)
        worker.Run([&](TFtpClient &client) { alive = client.CheckAlive(); });
    EXPECT_FALSE(alive);
    EXPECT_FALSE(worker.Connected());
    for (std::size_t i = sentBefore; i < Log().size(); ++i)
        EXPECT_NE(Log()[i].rfind("COMMAND:>", 0), 0u) << Log()[i];
}

// The host name's lookup cannot be stopped (the system's resolver may wait
// half a minute for a name server): whatever stops the worker returns while
// the lookup is held, and the lookup, once let go, ends touching nothing.
TEST(FtpWorkerLookup, StoppingAWorkerThatLooksUpItsHostReturnsAtOnce)
{
    for (const bool cancelFirst : {false, true}) {
        SCOPED_TRACE(cancelFirst ? "cancelled, then the worker goes" : "the worker goes");
        auto latch = std::make_shared<TThreadGate>();
        TFtpSocket::SetLookupHook([latch] { latch->Pass(); });
        auto ended = std::make_shared<std::atomic<bool>>(false);
        {
            TFtpWorker worker;
            worker.Client().Host = "localhost";
            worker.Client().Port = 21;
            worker.Post([ended](TFtpClient &client) {
                try {
                    client.Connect();
                } catch (const EFtpError &) {
                }
                *ended = true;
            });
            ASSERT_TRUE(latch->SomeHeld());
            if (cancelFirst) {
                worker.Cancel();
                const QDeadlineTimer patience(kPatienceMs);
                while (!*ended && !patience.hasExpired())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                EXPECT_TRUE(*ended) << "the connect ended on the cancel";
            }
        }
        EXPECT_FALSE(latch->TimedOut()) << "waited for the lookup";
        TFtpSocket::SetLookupHook(nullptr);
        latch->Open();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
