#include "text/VeFileSave.h"

#include "text/VeError.h"
#include "text/VeTextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_copyFolderMutex;
QString g_copyFolder;

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void Fail(const QString &fileName, int error)
{
    throw EFCreateError(FileCreateMessage(fileName, Reason(error)));
}

// The file a save of the name writes: links are followed, so that they stay.
QString ResolveTarget(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A link to a file still to be made: the file goes where it points.
    const QString target = info.symLinkTarget();
    return target.isEmpty() ? info.absoluteFilePath() : target;
}

bool InOwnGroups(gid_t group)
{
    if (group == getegid())
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(count);
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[i] == group)
            return true;
    return false;
}

// Closes a descriptor when the scope ends, and removes the file it was opened
// for unless told to keep it.
class TFileGuard
{
public:
    TFileGuard(int fd, QByteArray path) : Fd(fd), m_path(std::move(path)) {}
    ~TFileGuard()
    {
        if (Fd >= 0)
            ::close(Fd);
        if (!m_keep && !m_path.isEmpty())
            ::unlink(m_path.constData());
    }
    TFileGuard(const TFileGuard &) = delete;
    TFileGuard &operator=(const TFileGuard &) = delete;

    // Closes now; returns the error of close, 0 when none.
    int Close()
    {
        const int result = ::close(Fd) == 0 ? 0 : errno;
        Fd = -1;
        return result;
    }
    void Keep() { m_keep = true; }
    const QByteArray &Path() const { return m_path; }

    int Fd;

private:
    QByteArray m_path;
    bool m_keep = false;
};

// A write-only device over a descriptor that keeps the system's error.
class TDescriptorWriter : public QIODevice
{
public:
    explicit TDescriptorWriter(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    // Writes what is buffered; false with Error() set when the system refused.
    bool Finish() { return Drain(); }
    int Error() const { return m_error; }
    qint64 Written() const { return m_written; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_error)
            return -1;
        m_buffer.append(data, size);
        if (m_buffer.size() >= (1 << 16) && !Drain())
            return -1;
        return size;
    }

private:
    bool Drain()
    {
        qsizetype done = 0;
        while (done < m_buffer.size() && !m_error) {
            const ssize_t n = ::write(m_fd, m_buffer.constData() + done, size_t(m_buffer.size() - done));
            if (n > 0) {
                done += n;
                m_written += n;
            } else if (n < 0 && errno != EINTR) {
                m_error = errno;
                setErrorString(Reason(m_error));
            } else if (n == 0) {
                m_error = EIO;
            }
        }
        m_buffer.remove(0, done);
        return m_error == 0;
    }

    int m_fd;
    int m_error = 0;
    qint64 m_written = 0;
    QByteArray m_buffer;
};

// Opens a new file "<prefix><six letters>" exclusively; -1 with errno set when it cannot.
int OpenFresh(const QString &prefix, mode_t mode, QByteArray &path)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = QFile::encodeName(prefix);
        for (int i = 0; i < 6; ++i)
            name.append(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            path = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

void SyncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies the rest of `from` to `to`; 0 or the system's error.
int CopyBytes(int from, int to)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : EIO;
            done += w;
        }
    }
}

enum class TOutcome { Saved, NotWritten, TryInPlace };

TOutcome SaveByRename(const QString &fileName, const QString &target, const TVeSaveFacts &facts,
                      const std::function<bool(QIODevice &out)> &write)
{
    const QFileInfo info(target);
    QByteArray temporary;
    const int fd = OpenFresh(info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.', 0666, temporary);
    if (fd < 0) {
        if (facts.Exists && (errno == EACCES || errno == EPERM))
            return TOutcome::TryInPlace; // the folder takes no new file; the file itself may be writable
        Fail(fileName, errno);
    }
    TFileGuard file(fd, temporary);
    if (facts.Exists) {
        struct stat made {
        };
        if (::fstat(fd, &made) != 0)
            Fail(fileName, errno);
        if ((made.st_uid != facts.Owner || made.st_gid != facts.Group) && ::fchown(fd, facts.Owner, facts.Group) != 0)
            return TOutcome::TryInPlace;
        // After the owner: a change of owner clears the set-user and set-group bits.
        if (::fchmod(fd, facts.Mode & 07777) != 0)
            Fail(fileName, errno);
    }
    TDescriptorWriter out(fd);
    bool written = false;
    try {
        written = write(out);
    } catch (...) {
        // The writer gave up because the system refused a write: the
        // system's reason is the one to tell.
        if (out.Error())
            Fail(fileName, out.Error());
        throw;
    }
    if (out.Error())
        Fail(fileName, out.Error()); // a write refused by the system is no change of mind
    if (!written)
        return TOutcome::NotWritten;
    if (!out.Finish())
        Fail(fileName, out.Error());
    if (::fsync(fd) != 0)
        Fail(fileName, errno);
    if (const int error = file.Close())
        Fail(fileName, error);
    // rename(2) puts the new file in place at once: the name shows the old or
    // the new text, never a part.
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0)
        Fail(fileName, errno);
    file.Keep();
    SyncFolder(info.absolutePath());
    return TOutcome::Saved;
}

// Writes the old file itself, with a whole copy of the old bytes kept in the
// copy folder until the new ones are complete.
TOutcome SaveInPlace(const QString &fileName, const QString &target, const std::function<bool(QIODevice &out)> &write)
{
    const QByteArray path = QFile::encodeName(target);
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        Fail(fileName, errno);
    TFileGuard file(fd, QByteArray());
    const int in = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        Fail(fileName, errno);
    TFileGuard source(in, QByteArray());

    const QString folder = SaveCopyFolder();
    if (!QDir().mkpath(folder))
        Fail(fileName, errno ? errno : EACCES);
    QByteArray copyPath;
    const int copyFd = OpenFresh(folder + u'/' + QFileInfo(target).fileName() + u'.', 0600, copyPath);
    if (copyFd < 0)
        Fail(fileName, errno);
    TFileGuard copy(copyFd, copyPath);
    if (const int error = CopyBytes(in, copyFd))
        Fail(fileName, error);
    if (::fsync(copyFd) != 0)
        Fail(fileName, errno);
    struct stat old {
    };
    if (::fstat(in, &old) != 0)
        Fail(fileName, errno);

    // From here on a failure puts the old bytes back from the copy.
    int error = 0;
    bool written = false;
    std::exception_ptr thrown;
    TDescriptorWriter out(fd);
    try {
        written = write(out);
        if (out.Error()) {
            error = out.Error();
        } else if (!written) {
            if (out.Written() == 0)
                return TOutcome::NotWritten;
            error = ECANCELED;
        } else if (!out.Finish()) {
            error = out.Error();
        } else if (::ftruncate(fd, out.Written()) != 0 || ::fsync(fd) != 0) {
            error = errno;
        }
    } catch (...) {
        error = out.Error();
        if (!error) {
            thrown = std::current_exception();
            error = EIO;
        }
    }
    if (error == 0)
        return TOutcome::Saved; // the guard removes the copy

    const auto restore = [&] {
        const int reader = ::open(copyPath.constData(), O_RDONLY | O_CLOEXEC);
        if (reader < 0)
            return false;
        TFileGuard back(reader, QByteArray());
        return ::lseek(fd, 0, SEEK_SET) == 0 && CopyBytes(reader, fd) == 0 && ::ftruncate(fd, old.st_size) == 0 &&
               ::fsync(fd) == 0;
    };
    if (!restore()) {
        copy.Keep();
        const QString kept = QFile::decodeName(copyPath);
        throw EFCreateError(FileCreateMessage(
            fileName, QStringLiteral("%1. The old text is kept in \"%2\".").arg(Reason(error), kept)));
    }
    if (thrown)
        std::rethrow_exception(thrown);
    Fail(fileName, error);
}

} // namespace

TVeSaveFacts SaveFactsOf(const QString &fileName)
{
    TVeSaveFacts facts;
    const QString target = ResolveTarget(fileName);
    struct stat st {
    };
    facts.Exists = ::stat(QFile::encodeName(target).constData(), &st) == 0 && S_ISREG(st.st_mode);
    facts.FolderWritable = ::access(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), W_OK | X_OK) == 0;
    if (facts.Exists) {
        facts.Owner = st.st_uid;
        facts.Group = st.st_gid;
        facts.Mode = st.st_mode;
        facts.Links = st.st_nlink;
        facts.CanChown = geteuid() == 0 || (st.st_uid == geteuid() && InOwnGroups(st.st_gid));
    }
    return facts;
}

TVeSaveMethod ChooseSaveMethod(const TVeSaveFacts &facts)
{
    if (!facts.Exists)
        return TVeSaveMethod::Rename;
    if (!facts.FolderWritable || facts.Links > 1 || !facts.CanChown)
        return TVeSaveMethod::InPlace;
    return TVeSaveMethod::Rename;
}

bool IsReadOnlyFile(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(ResolveTarget(fileName));
    struct stat st {
    };
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return (st.st_mode & 0222) == 0 || ::access(path.constData(), W_OK) != 0;
}

void SetSaveCopyFolder(const QString &folder)
{
    std::lock_guard lock(g_copyFolderMutex);
    g_copyFolder = folder;
}

QString SaveCopyFolder()
{
    {
        std::lock_guard lock(g_copyFolderMutex);
        if (!g_copyFolder.isEmpty())
            return g_copyFolder;
    }
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/saving");
}

bool SaveFile(const QString &fileName, const std::function<bool(QIODevice &out)> &write)
{
    const QString target = ResolveTarget(fileName);
    const TVeSaveFacts facts = SaveFactsOf(target);
    TOutcome outcome = TOutcome::TryInPlace;
    if (ChooseSaveMethod(facts) == TVeSaveMethod::Rename)
        outcome = SaveByRename(fileName, target, facts, write);
    if (outcome == TOutcome::TryInPlace)
        outcome = SaveInPlace(fileName, target, write);
    return outcome == TOutcome::Saved;
}
