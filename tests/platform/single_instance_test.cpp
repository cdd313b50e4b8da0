#include "platform/SingleInstance.h"

#include "common/TestPaths.h"
#include "common/Patience.h"
#include "common/QtPrint.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace single_instance_test {

namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        ASSERT_TRUE(m_work.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override
    {
        for (auto &process : m_processes) {
            process->kill();
            process->waitForFinished(2000);
        }
    }

    // The session and display come from `place` (variable=value pairs); the
    // test's own are not passed on.
    QProcess &Launch(const QStringList &arguments, const QString &timeouts = QString(),
                     const QStringList &place = QStringList(),
                     QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (m_sharedTemp.isEmpty()) {
            env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        } else {
            // No session folder: the instances meet in the shared temporary folder.
            env.remove("XDG_RUNTIME_DIR");
            env.insert("TMPDIR", m_sharedTemp);
        }
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_ID"})
            env.remove(name);
        for (const QString &pair : place)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        if (!timeouts.isEmpty())
            env.insert("VANTORA_HELPER_TIMEOUTS", timeouts);
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(m_work.path());
        process->setProcessChannelMode(channels);
        process->start(PlatformHelperPath(), arguments);
        EXPECT_TRUE(process->waitForStarted(kPatienceMs));
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    // The next line the process prints, or "<timeout>".
    static QString NextLine(QProcess &process, int milliseconds = kPatienceMs)
    {
        const QDeadlineTimer deadline(milliseconds);
        while (!process.canReadLine()) {
            if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime())))
                return process.canReadLine() ? QString::fromUtf8(process.readLine()).chopped(1)
                                             : QStringLiteral("<timeout>");
        }
        return QString::fromUtf8(process.readLine()).chopped(1);
    }

    // Runs a later start to its end and returns what it printed.
    QString RunOnce(const QStringList &files, const QString &timeouts = QString(),
                    const QStringList &place = QStringList())
    {
        QProcess &process = Launch(QStringList{"once"} + files, timeouts, place);
        const QString line = NextLine(process);
        EXPECT_TRUE(process.waitForFinished(kPatienceMs));
        EXPECT_EQ(process.exitCode(), 0);
        return line;
    }

    QString SocketPath() const { return m_runtime.path() + u'/' + QString::fromUtf16(kInstanceName) + ".socket"; }

    QTemporaryDir m_runtime;
    QTemporaryDir m_work;
    QString m_sharedTemp; // set: TMPDIR, and no XDG_RUNTIME_DIR
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace

TEST(SingleInstanceMessage, RoundTripAndMalformedInput)
{
    const QStringList files = {"/srv/a.php", "/srv/ä b\nc.php", "/x"};
    const QByteArray message = TSingleInstance::EncodeMessage(files);
    QStringList back;
    ASSERT_TRUE(TSingleInstance::DecodeMessage(message, back));
    EXPECT_EQ(back, files);
    ASSERT_TRUE(TSingleInstance::DecodeMessage(TSingleInstance::EncodeMessage({}), back));
    EXPECT_TRUE(back.isEmpty());

    back = {"kept"};
    const QByteArray bad[] = {
        QByteArray(),
        QByteArray("\0\0\0", 3),
        message.chopped(1),                 // shorter than its length
        message + 'x',                      // longer than its length
        QByteArray("\0\0\0\2a\0", 6) + "b", // last name not closed
        QByteArray("\0\0\0\2\0\0", 6),      // empty names
        QByteArray("\xFF\xFF\xFF\xFF", 4),  // beyond the limit
    };
    for (const QByteArray &bytes : bad)
        EXPECT_FALSE(TSingleInstance::DecodeMessage(bytes, back)) << bytes.toHex().constData();
    EXPECT_EQ(back, QStringList{"kept"});
}

TEST_F(SingleInstanceTest, SecondStartHandsOverFilesAndAnEmptyStartBringsToFront)
{
    QProcess &first = Launch({"serve"});
    ASSERT_EQ(NextLine(first), "first");

    const QString work = QDir(m_work.path()).canonicalPath();
    EXPECT_EQ(RunOnce({"a.php", "sub/../sub/b.php", "/abs/c.php"}), "handed-over");
    EXPECT_EQ(NextLine(first), "files: " + work + "/a.php|" + work + "/sub/b.php|/abs/c.php");

    EXPECT_EQ(RunOnce({}), "handed-over");
    EXPECT_EQ(NextLine(first), "front");

    // Only the user may reach the socket.
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(SocketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(SingleInstanceTest, EachDisplayAndLoginSessionHasItsOwnInstance)
{
    const QStringList here = {"DISPLAY=:41", "XDG_SESSION_ID=7"};
    QProcess &first = Launch({"serve"}, QString(), here);
    ASSERT_EQ(NextLine(first), "first");

    struct Case {
        QStringList place;
        const char *expected;
    };
    const Case cases[] = {
        {{"DISPLAY=:42", "XDG_SESSION_ID=7"}, "first"},          // another X display
        {{"DISPLAY=:41", "XDG_SESSION_ID=8"}, "first"},          // another login
        {{"DISPLAY=localhost:41", "XDG_SESSION_ID=7"}, "first"}, // a forwarded display
        {{"WAYLAND_DISPLAY=wayland-1", "XDG_SESSION_ID=7"}, "first"},
        {{"DISPLAY=:41.0", "XDG_SESSION_ID=7"}, "handed-over"}, // the same display, screen named
        {{"DISPLAY=unix:41", "XDG_SESSION_ID=7"}, "handed-over"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RunOnce({"/srv/" + c.place.join(u'+') + ".php"}, QString(), c.place), QString::fromLatin1(c.expected))
            << c.place.join(u' ').toStdString();
    // Only the two starts on its own display reached the first instance.
    EXPECT_EQ(NextLine(first), "files: /srv/DISPLAY=:41.0+XDG_SESSION_ID=7.php");
    EXPECT_EQ(NextLine(first), "files: /srv/DISPLAY=unix:41+XDG_SESSION_ID=7.php");

    // A display given as a long path still makes a usable name.
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":3");
    const QString plain = TSingleInstance::SessionName();
    qputenv("DISPLAY", "/private/tmp/com.example.launchd.AbCdEf0123/org.example:0");
    const QString path = TSingleInstance::SessionName();
    qputenv("DISPLAY", saved);
    EXPECT_TRUE(plain.endsWith("-x_3")) << plain.toStdString();
    EXPECT_FALSE(path.contains(u'/')) << path.toStdString();
    EXPECT_LT(path.size(), plain.size() + 20);
}

TEST_F(SingleInstanceTest, GarbageOnTheSocketIsDroppedAndServingGoesOn)
{
    QProcess &first = Launch({"serve"});
    ASSERT_EQ(NextLine(first), "first");

    for (const QByteArray &garbage : {QByteArray("\xFF\xFF\xFF\xFFxyz", 7), QByteArray("\0\0\0\2ab", 6)}) {
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        ASSERT_TRUE(socket.waitForConnected(kPatienceMs));
        socket.write(garbage);
        socket.waitForBytesWritten(kPatienceMs);
        // No acknowledgement: the connection is closed.
        if (socket.state() == QLocalSocket::ConnectedState)
            socket.waitForDisconnected(kPatienceMs);
        EXPECT_EQ(socket.bytesAvailable(), 0);
    }
    EXPECT_EQ(RunOnce({"/after.php"}), "handed-over");
    EXPECT_EQ(NextLine(first), "files: /after.php");
}

TEST_F(SingleInstanceTest, AStaleLockAndSocketAreSurvived)
{
    QProcess &dead = Launch({"serve"});
    ASSERT_EQ(NextLine(dead), "first");
    dead.kill();
    ASSERT_TRUE(dead.waitForFinished(kPatienceMs));
    ASSERT_TRUE(QFile::exists(SocketPath())) << "the killed instance left its socket behind";

    QProcess &next = Launch({"serve"});
    ASSERT_EQ(NextLine(next), "first");
    EXPECT_EQ(RunOnce({"/srv/x.php"}), "handed-over");
    EXPECT_EQ(NextLine(next), "files: /srv/x.php");
}

TEST_F(SingleInstanceTest, AFailedHandOverStartsAnInstanceInstead)
{
    QProcess &mute = Launch({"hold-mute"});
    ASSERT_EQ(NextLine(mute), "holding");
    // The holder takes the connection but never answers.
    EXPECT_EQ(RunOnce({"/srv/x.php"}, "400,400"), "first-alone");

    // Nobody listens although the lock is held: the same.
    mute.kill();
    mute.waitForFinished(kPatienceMs);
    QProcess &again = Launch({"hold-mute"});
    ASSERT_EQ(NextLine(again), "holding");
    QFile::remove(SocketPath());
    EXPECT_EQ(RunOnce({}, "300,300"), "first-alone");
}

// An instance that is ending takes no hand-over: a start meanwhile says that
// it waits, and once the instance is gone it is the one that serves; one
// that waited past its bound starts nothing beside the ending instance.
TEST_F(SingleInstanceTest, AStartWhileTheInstanceEndsWaitsAndThenServesAlone)
{
    QProcess &first = Launch({"serve"});
    ASSERT_EQ(NextLine(first), "first");
    first.write("end\n");
    ASSERT_EQ(NextLine(first), "ending");

    // Not a hand-over to a program that is going, nor a copy beside it.
    QProcess &late = Launch({"once", "/srv/late.php"}, "3000,10000,300", {}, QProcess::SeparateChannels);
    EXPECT_EQ(NextLine(late), "still-ending");
    ASSERT_TRUE(late.waitForFinished(kPatienceMs));
    const QByteArray lateSaid = late.readAllStandardError();
    EXPECT_TRUE(lateSaid.contains("waiting for the running instance to end")) << lateSaid.toStdString();

    QProcess &second = Launch({"serve", "/srv/own.php"}, QString(), {}, QProcess::SeparateChannels);
    QByteArray said;
    const QDeadlineTimer deadline(kPatienceMs);
    while (!said.contains("waiting for the running instance to end") && !deadline.hasExpired() &&
           second.state() == QProcess::Running) {
        second.waitForReadyRead(100);
        said += second.readAllStandardError();
    }
    ASSERT_TRUE(said.contains("waiting for the running instance to end")) << said.toStdString();
    EXPECT_FALSE(second.canReadLine()) << "it started beside the ending instance";

    first.write("quit\n");
    ASSERT_TRUE(first.waitForFinished(kPatienceMs));
    EXPECT_EQ(NextLine(second), "first");
    EXPECT_EQ(RunOnce({"/srv/next.php"}), "handed-over");
    EXPECT_EQ(NextLine(second), "files: /srv/next.php");
}

// Without a session folder and with a temporary folder whose name leaves no
// room for the socket's in an address, the instances still meet, in the
// user's private folder there.
TEST_F(SingleInstanceTest, ALongTemporaryFolderStillHandsOver)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    QString longFolder = shared.path();
    while (longFolder.size() < 150)
        longFolder += QStringLiteral("/a-rather-long-folder-name");
    ASSERT_TRUE(QDir().mkpath(longFolder));
    m_sharedTemp = longFolder;

    QProcess &first = Launch({"serve"});
    ASSERT_EQ(NextLine(first), "first");
    EXPECT_EQ(RunOnce({"/srv/x.php"}), "handed-over");
    EXPECT_EQ(NextLine(first), "files: /srv/x.php");

    // The socket is in the private folder, closed to others.
    const QString folder = longFolder + QStringLiteral("/vantora-runtime-%1").arg(::getuid());
    const QStringList sockets = QDir(folder).entryList(QDir::System);
    ASSERT_EQ(sockets.size(), 1) << sockets.join(u' ').toStdString();
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(folder + u'/' + sockets[0]).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    m_sharedTemp.clear();
}

// Without a session folder the instances meet in the shared temporary
// folder, where another user may have made the program's name first (or the
// user's own folder there may be open to others). That name is left as it
// is, and the first start and a later one still meet, in a private folder of
// the user's beside it; another's folder of the fallback's form is passed by.
TEST_F(SingleInstanceTest, ASharedTemporaryFolderNameHeldByAnotherStillHandsOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs the superuser";
    constexpr uid_t kOther = 65534; // nobody
    enum TKind { Nothing, OthersFolder, OthersOpenFolder, OwnOpenFolder, LinkToOwnFolder, File };
    struct Row {
        TKind Kind;
        const char *What;
    };
    const Row rows[] = {
        {Nothing, "nothing there"},
        {OthersFolder, "another user's private folder"},
        {OthersOpenFolder, "another user's folder open to all"},
        {OwnOpenFolder, "the user's own folder open to all"},
        {LinkToOwnFolder, "another user's link to a private folder of the user's"},
        {File, "another user's file"},
    };
    const QString name = QStringLiteral("vantora-runtime-%1").arg(::getuid());
    // Each row on its own: one that fails leaves the others to run.
    const auto meet = [&](const Row &row) {
        SCOPED_TRACE(row.What);
        QTemporaryDir shared;
        ASSERT_TRUE(shared.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
        m_sharedTemp = shared.path();
        const QString held = shared.filePath(name);
        const QByteArray heldName = QFile::encodeName(held);
        // A folder of the fallback's form that another user made, first by name.
        const QByteArray decoy = QFile::encodeName(shared.filePath(name + QStringLiteral(".000000")));
        ASSERT_EQ(::mkdir(decoy.constData(), 0700), 0);
        ASSERT_EQ(::chown(decoy.constData(), kOther, kOther), 0);
        const QByteArray target = QFile::encodeName(m_work.filePath(QStringLiteral("target")));
        switch (row.Kind) {
        case Nothing:
            break;
        case OthersFolder:
        case OthersOpenFolder:
        case OwnOpenFolder:
            ASSERT_EQ(::mkdir(heldName.constData(), 0700), 0);
            ASSERT_EQ(::chmod(heldName.constData(), row.Kind == OthersFolder ? 0700 : 0777), 0);
            if (row.Kind != OwnOpenFolder) {
                ASSERT_EQ(::chown(heldName.constData(), kOther, kOther), 0);
            }
            break;
        case LinkToOwnFolder:
            ::mkdir(target.constData(), 0700);
            ASSERT_EQ(::symlink(target.constData(), heldName.constData()), 0);
            ASSERT_EQ(::lchown(heldName.constData(), kOther, kOther), 0);
            break;
        case File:
            QFile file(held);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.close();
            ASSERT_EQ(::chown(heldName.constData(), kOther, kOther), 0);
            break;
        }

        QProcess &first = Launch({"serve"});
        ASSERT_EQ(NextLine(first), "first");
        EXPECT_EQ(RunOnce({"/srv/x.php"}), "handed-over");
        EXPECT_EQ(NextLine(first), "files: /srv/x.php");

        // Where they met: the name itself where nothing held it, else a
        // private folder of the user's beside it; nothing went into what
        // another user holds.
        const QStringList sockets =
            QDir(shared.path()).entryList({name + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        QStringList used;
        for (const QString &folder : sockets)
            if (QFileInfo::exists(shared.filePath(folder + u'/' + QString::fromUtf16(kInstanceName) + ".socket")))
                used.append(folder);
        ASSERT_EQ(used.size(), 1) << used.join(u' ').toStdString();
        struct stat st {
        };
        const QByteArray meeting = QFile::encodeName(shared.filePath(used[0]));
        ASSERT_EQ(::lstat(meeting.constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        if (row.Kind == Nothing) {
            EXPECT_EQ(used[0], name);
        } else {
            EXPECT_TRUE(used[0].startsWith(name + u'.')) << used[0].toStdString();
            EXPECT_NE(used[0], name + QStringLiteral(".000000"));
            ASSERT_EQ(::lstat(heldName.constData(), &st), 0);
            if (row.Kind == LinkToOwnFolder) {
                EXPECT_TRUE(QDir(QFile::decodeName(target)).isEmpty());
            } else if (row.Kind != File) {
                EXPECT_TRUE(QDir(held).isEmpty());
            }
        }
        EXPECT_TRUE(QDir(QFile::decodeName(decoy)).isEmpty());

        // A later start after the first ended meets the next one there again.
        first.kill();
        ASSERT_TRUE(first.waitForFinished(kPatienceMs));
        QProcess &next = Launch({"serve"});
        ASSERT_EQ(NextLine(next), "first");
        EXPECT_EQ(RunOnce({"/srv/y.php"}), "handed-over");
        EXPECT_EQ(NextLine(next), "files: /srv/y.php");
        next.kill();
        ASSERT_TRUE(next.waitForFinished(kPatienceMs));
    };
    for (const Row &row : rows)
        meet(row);
    m_sharedTemp.clear();
}

} // namespace single_instance_test
