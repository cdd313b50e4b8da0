#include "text/VeFileSave.h"

#include "platform/ByteHash.h"
#include "platform/ExistingFile.h"
#include "platform/NewFile.h"
#include "platform/WalkedName.h"
#include "text/VeError.h"
#include "text/VeSavePulse.h"
#include "text/VeTextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

[[noreturn]] void Fail(const QString &fileName, const TExistingFile &refused)
{
    throw EFCreateError(FileCreateMessage(fileName, refused.Reason()));
}

// The copy of a file written in place cannot be kept: the folder is to blame,
// and the file has not been touched.
[[noreturn]] void FailFolder(const QString &fileName, const QString &folder, int error)
{
    throw EFCreateError(QStringLiteral("Cannot save \"%1\": no copy of its old text can be kept in the folder \"%2\". "
                                       "%3. The file is unchanged.")
                            .arg(QFileInfo(fileName).absoluteFilePath(), folder, Reason(error)));
}

// The ends of the names the saves make: the new file of the usual way beside
// the user's file, and in the copy folder the journal and the copy of a file
// written in place. Between the name and the end stand a dot and six letters.
constexpr char kTemporaryEnd[] = ".saving";
constexpr char kJournalEnd[] = ".journal";
constexpr char kCopyEnd[] = ".old";
constexpr char kReplacedEnd[] = ".replaced"; // what a file held before its old text was put back
constexpr int kRandomLength = 6;

bool IsRandomPart(const QByteArray &part)
{
    if (part.size() != kRandomLength)
        return false;
    for (const char c : part)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// True when `entry` is "<prefix><six letters><end>".
bool IsMadeName(const QByteArray &entry, const QByteArray &prefix, const QByteArray &end)
{
    return entry.size() == prefix.size() + kRandomLength + end.size() && entry.startsWith(prefix) &&
           entry.endsWith(end) && IsRandomPart(entry.mid(prefix.size(), kRandomLength));
}

QByteArray FileNameBytes(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// A path that reaches the file open at fd itself, whatever its name is now.
QByteArray PathOfOpen(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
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
// for (path, in the folder open at `folder`) unless told to keep it.
class TFileGuard
{
public:
    TFileGuard(int fd, QByteArray path, int folder = AT_FDCWD) : Fd(fd), m_path(std::move(path)), m_folder(folder)
    {
        if (!m_path.isEmpty() && (Fd < 0 || ::fstat(Fd, &m_made) != 0))
            m_path.clear(); // nothing known to be ours at the name: nothing to remove
    }
    ~TFileGuard()
    {
        if (Fd >= 0)
            ::close(Fd);
        // Only the file this made goes: in a folder others may write, someone
        // else's file can have been moved to the name meanwhile.
        if (!m_keep && !m_path.isEmpty() && HoldsMade())
            ::unlinkat(m_folder, m_path.constData(), 0);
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
    // True while the name still holds the file this made.
    bool HoldsMade() const
    {
        struct stat now {
        };
        return ::fstatat(m_folder, m_path.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == m_made.st_dev &&
               now.st_ino == m_made.st_ino;
    }

    int Fd;

private:
    QByteArray m_path;
    int m_folder;
    struct stat m_made {};
    bool m_keep = false;
};

// Told about each piece a writer puts into the file: before, where it will
// end; after, its bytes as written.
class TWriteObserver
{
public:
    virtual ~TWriteObserver() = default;
    virtual void Before(qint64 end) = 0;
    virtual void After(const char *data, qint64 size) = 0;
};

// A write-only device over a descriptor that keeps the system's error.
class TDescriptorWriter : public QIODevice
{
public:
    explicit TDescriptorWriter(int fd, TWriteObserver *observer = nullptr) : m_fd(fd), m_observer(observer)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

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
            // Watched pieces stay small, so that little is unaccounted for
            // should the program stop in one.
            qsizetype piece = m_buffer.size() - done;
            if (m_observer) {
                piece = std::min<qsizetype>(piece, 1 << 20);
                m_observer->Before(m_written + piece);
            }
            const ssize_t n = ::write(m_fd, m_buffer.constData() + done, size_t(piece));
            if (n > 0) {
                if (m_observer)
                    m_observer->After(m_buffer.constData() + done, n);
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
    TWriteObserver *m_observer;
    int m_error = 0;
    qint64 m_written = 0;
    QByteArray m_buffer;
};

// Opens a new file "<prefix><six letters><end>" for reading and writing,
// through the one door for new files; -1 with errno set when it cannot.
int OpenFresh(const QString &prefix, const char *end, TNewFileMode mode, QByteArray &path)
{
    return CreateNewFileNamed(prefix, end, mode, path, O_RDWR);
}

// Syncs the folder open at `at` (AT_FDCWD: path is the folder).
void SyncFolder(int at, const QByteArray &path = ".")
{
    const int fd = ::openat(at, path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void SyncFolder(const QString &folder)
{
    SyncFolder(AT_FDCWD, QFile::encodeName(folder));
}

// What a copy refused: the reading side or the writing side, with the
// system's error.
struct TCopyError {
    int Read = 0;
    int Write = 0;
    explicit operator bool() const { return Read || Write; }
    int Error() const { return Read ? Read : Write; }
};

// Copies the rest of `from` to `to`; a save's pulse beats between pieces.
TCopyError CopyBytes(int from, int to)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        TVeSavePulse::Beat();
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n == 0)
            return {};
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {errno, 0};
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return {0, w < 0 ? errno : EIO};
            done += w;
        }
    }
}

// ---------------------------------------------------------------- journals

// A journal names what a save has made, so that a start after the program
// stopped mid-way can tidy up: for a write in place, the file (its size, time
// and inode before the write) and the copy of its old text; for the usual
// way, the new file beside the user's. It is written whole before the save
// goes on (its "end" line says so), and is locked while the save runs. A
// write in place then adds a line before each piece it writes ("to" where the
// piece ends) and one after it ("at": the bytes written so far, a digest of
// them, and the file's size and time), so that the next start can tell the
// file as the stop left it from one changed since.
struct TJournal {
    QByteArray Kind; // "in-place" or "rename"
    QByteArray File; // the file written in place, or the new file of the usual way
    qint64 Size = -1;
    qint64 Time = -1; // nanoseconds since the epoch
    qint64 Device = -1, Inode = -1;
    // The last "at" line (none: nothing written yet), and the end of a piece
    // begun after it (-1: none).
    qint64 Written = 0;
    quint64 Digest = 0;
    qint64 SizeAfter = -1, TimeAfter = -1;
    qint64 Pending = -1;
    bool Tracked = false; // the journal has the inode and the progress lines
};

constexpr char kJournalHeadV1[] = "vantora save journal 1";
constexpr char kJournalHead[] = "vantora save journal 2";

QByteArray FormatJournal(const TJournal &journal)
{
    return QByteArray(kJournalHead) + "\nkind " + journal.Kind + "\nfile " + journal.File.toPercentEncoding() +
           "\nsize " + QByteArray::number(journal.Size) + "\ntime " + QByteArray::number(journal.Time) + "\ninode " +
           QByteArray::number(journal.Device) + ' ' + QByteArray::number(journal.Inode) + "\nend\n";
}

// A digest of a run of bytes that does not depend on the pieces they come
// in: whole blocks are chained, the rest is folded in last.
class TBlockDigest
{
public:
    static constexpr qsizetype kBlock = 1 << 16;

    void Add(const char *data, qsizetype size)
    {
        while (size > 0) {
            const qsizetype take = std::min(size, kBlock - m_block.size());
            m_block.append(data, take);
            data += take;
            size -= take;
            if (m_block.size() == kBlock) {
                m_chain = ByteHash(m_block.constData(), size_t(kBlock), m_chain);
                m_block.clear();
            }
        }
    }
    quint64 Value() const { return ByteHash(m_block.constData(), size_t(m_block.size()), m_chain); }

private:
    quint64 m_chain = 0;
    QByteArray m_block;
};

// False when the journal is not whole (the save stopped while writing it).
bool ParseJournal(const QByteArray &text, TJournal &journal)
{
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast(); // what follows the last line break is no whole line
    if (lines.isEmpty())
        return false;
    const bool tracked = lines[0] == kJournalHead;
    const qsizetype endLine = tracked ? 6 : 5;
    if (!(tracked || lines[0] == kJournalHeadV1) || lines.size() <= endLine || lines[endLine] != "end")
        return false;
    const auto value = [&lines](int i, const char *key) -> std::optional<QByteArray> {
        const QByteArray prefix = QByteArray(key) + ' ';
        if (!lines[i].startsWith(prefix))
            return std::nullopt;
        return lines[i].mid(prefix.size());
    };
    const auto kind = value(1, "kind"), file = value(2, "file"), size = value(3, "size"), time = value(4, "time");
    if (!kind || !file || !size || !time)
        return false;
    bool sizeOk = false, timeOk = false;
    journal.Kind = *kind;
    journal.File = QByteArray::fromPercentEncoding(*file);
    journal.Size = size->toLongLong(&sizeOk);
    journal.Time = time->toLongLong(&timeOk);
    if (tracked) {
        const auto inode = value(5, "inode");
        const QList<QByteArray> parts = inode ? inode->split(' ') : QList<QByteArray>();
        bool deviceOk = false, inodeOk = false;
        if (parts.size() == 2) {
            journal.Device = parts[0].toLongLong(&deviceOk);
            journal.Inode = parts[1].toLongLong(&inodeOk);
        }
        journal.Tracked = deviceOk && inodeOk;
        journal.Digest = TBlockDigest().Value();
        journal.SizeAfter = journal.Size;
        journal.TimeAfter = journal.Time;
        for (qsizetype i = endLine + 1; i < lines.size() && journal.Tracked; ++i) {
            const QList<QByteArray> fields = lines[i].split(' ');
            bool ok[4] = {false, false, false, false};
            if (fields.size() == 2 && fields[0] == "to") {
                journal.Pending = fields[1].toLongLong(ok);
                journal.Tracked = ok[0];
            } else if (fields.size() == 5 && fields[0] == "at") {
                journal.Written = fields[1].toLongLong(&ok[0]);
                journal.Digest = fields[2].toULongLong(&ok[1], 16);
                journal.SizeAfter = fields[3].toLongLong(&ok[2]);
                journal.TimeAfter = fields[4].toLongLong(&ok[3]);
                journal.Pending = -1;
                journal.Tracked = ok[0] && ok[1] && ok[2] && ok[3];
            } else {
                journal.Tracked = false;
            }
        }
    }
    return sizeOk && timeOk && !journal.File.isEmpty() && (journal.Kind == "in-place" || journal.Kind == "rename");
}

// Writes the whole text; 0 or the system's error.
int WriteAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

qint64 TimeOf(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Adds the progress lines of a write in place to its journal. A line that
// cannot be written leaves the journal short, which the next start reads as
// a file it cannot vouch for.
class TProgressJournal : public TWriteObserver
{
public:
    TProgressJournal(int journalFd, int fileFd) : m_journal(journalFd), m_file(fileFd) {}

    void Before(qint64 end) override { WriteAll(m_journal, "to " + QByteArray::number(end) + '\n'); }
    void After(const char *data, qint64 size) override
    {
        m_digest.Add(data, size);
        m_written += size;
        Record();
    }
    // After the file was cut to its new length.
    void Record()
    {
        struct stat st {
        };
        if (::fstat(m_file, &st) != 0)
            return;
        WriteAll(m_journal, "at " + QByteArray::number(m_written) + ' ' + QByteArray::number(m_digest.Value(), 16) +
                                ' ' + QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(TimeOf(st)) +
                                '\n');
    }

private:
    int m_journal;
    int m_file;
    qint64 m_written = 0;
    TBlockDigest m_digest;
};

// Compares `size` bytes of two descriptors from `offset` on.
bool SameBytes(int a, int b, qint64 offset, qint64 size)
{
    std::vector<char> left(1 << 16), right(1 << 16);
    while (size > 0) {
        const size_t want = size_t(std::min<qint64>(size, qint64(left.size())));
        const ssize_t x = ::pread(a, left.data(), want, offset);
        const ssize_t y = ::pread(b, right.data(), want, offset);
        if (x <= 0 || x != y || std::memcmp(left.data(), right.data(), size_t(x)) != 0)
            return false;
        offset += x;
        size -= x;
    }
    return true;
}

// True when the file written in place is still as the stopped save left it:
// the same inode, the written bytes as they were written, and either the
// size and time after the last piece, or (stopped within a piece) the old
// bytes after that piece and a size the piece can explain.
bool LeftAsStopped(const TJournal &journal, const QByteArray &copyPath)
{
    if (!journal.Tracked)
        return false;
    struct stat st {
    };
    if (::lstat(journal.File.constData(), &st) != 0 || !S_ISREG(st.st_mode) || qint64(st.st_dev) != journal.Device ||
        qint64(st.st_ino) != journal.Inode)
        return false;
    const qint64 size = st.st_size;
    if (journal.Pending < 0) {
        if (size != journal.SizeAfter || TimeOf(st) != journal.TimeAfter)
            return false;
    } else if (size < journal.SizeAfter || size > std::max(journal.SizeAfter, journal.Pending)) {
        return false;
    }
    const TExistingFile opened = OpenExistingFile(journal.File, O_RDONLY, TFileWhose::Anyone);
    if (!opened)
        return false;
    const int fd = opened.Fd;
    TFileGuard file(fd, QByteArray());
    TBlockDigest digest;
    std::vector<char> buffer(1 << 16);
    for (qint64 at = 0; at < journal.Written;) {
        const ssize_t n =
            ::pread(fd, buffer.data(), size_t(std::min<qint64>(journal.Written - at, qint64(buffer.size()))), at);
        if (n <= 0)
            return false;
        digest.Add(buffer.data(), n);
        at += n;
    }
    if (digest.Value() != journal.Digest)
        return false;
    if (journal.Pending < 0 || size <= journal.Pending)
        return true;
    const TExistingFile copy = OpenExistingFile(copyPath, O_RDONLY);
    if (!copy)
        return false;
    TFileGuard copyGuard(copy.Fd, QByteArray());
    return SameBytes(fd, copy.Fd, journal.Pending, size - journal.Pending);
}

// Where the name of the journal's file leads now (not following a link); the
// file's facts go to `now`. A file of another inode than the one written
// (where the journal has it) is another file.
TVeNameNow NameNow(const TJournal &journal, struct stat &now)
{
    if (::lstat(journal.File.constData(), &now) != 0)
        return errno == ENOENT ? TVeNameNow::NoFile : TVeNameNow::OtherFile;
    if (!S_ISREG(now.st_mode))
        return TVeNameNow::OtherFile;
    if (journal.Device >= 0 && journal.Inode >= 0 &&
        (qint64(now.st_dev) != journal.Device || qint64(now.st_ino) != journal.Inode))
        return TVeNameNow::OtherFile;
    return TVeNameNow::SameFile;
}

// The file's bytes; nullopt when it cannot be read (or is not a regular
// file of the given owner).
std::optional<QByteArray> ReadWhole(const QByteArray &path, TFileWhose whose = TFileWhose::Own)
{
    const TExistingFile opened = OpenExistingFile(path, O_RDONLY, whose);
    QFile file;
    if (!opened || !file.open(opened.Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (opened)
            ::close(opened.Fd);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Takes the lock of a file a save holds while it runs; false when a save
// (in any process) still holds it, or the file is gone. Only a regular file
// of the user's own is taken, never through a link: what another put at the
// name (a named pipe that would hold the open for good, a device, another's
// file) is no save's.
bool TakeLock(const QByteArray &path, int &fd, struct stat &st, int folder = AT_FDCWD)
{
    const TExistingFile opened = OpenExistingFileAt(folder, path, O_RDONLY);
    fd = opened.Fd;
    st = opened.Stat;
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
        return false;
    }
    return true;
}

// Removes a new file of the usual way that a stopped save left, when it is
// one: of its own form, no longer written, and the user's own. (What a save
// of another's file left was given that owner, and stays: nothing tells it
// from a file they put there.)
void RemoveLeftTemporary(const QByteArray &path, int folder = AT_FDCWD)
{
    const QByteArray name = FileNameBytes(path);
    if (!name.startsWith('.') || name.size() <= kRandomLength + qsizetype(sizeof kTemporaryEnd) ||
        !IsMadeName(name, name.left(name.size() - kRandomLength - qsizetype(sizeof kTemporaryEnd - 1)),
                    kTemporaryEnd))
        return;
    int fd = -1;
    struct stat st {
    };
    if (!TakeLock(path, fd, st, folder))
        return;
    TFileGuard file(fd, QByteArray());
    // Only while the name still holds that very file.
    struct stat named {
    };
    if (::fstatat(folder, path.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
        named.st_ino == st.st_ino)
        ::unlinkat(folder, path.constData(), 0);
}

// Removes the copy of a file's old text: a regular file of the user's own,
// never what another put at its name.
void RemoveOwnCopy(const QByteArray &path)
{
    struct stat st {
    };
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::unlink(path.constData());
}

// Removes what stopped saves of the file left beside it, in the folder the
// walk reached (saves still running hold a lock on theirs).
void RemoveLeftTemporaries(const TWalkedName &target)
{
    const QByteArray prefix = "." + target.Name + ".";
    const int listed = ::openat(target.Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    std::vector<QByteArray> found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (IsMadeName(name, prefix, kTemporaryEnd))
            found.push_back(name);
    }
    ::closedir(dir);
    for (const QByteArray &name : found)
        RemoveLeftTemporary(name, target.Folder);
}

// The journal of a save of the usual way: made where it can be, for the next
// start only, and removed with the scope.
class TRenameJournal
{
public:
    explicit TRenameJournal(const QByteArray &temporary)
    {
        const QString folder = SaveCopyFolder();
        if (!QDir().mkpath(folder))
            return;
        m_fd = OpenFresh(folder + u'/' + QFile::decodeName(FileNameBytes(temporary)) + u'.', kJournalEnd, TNewFileMode::Private(), m_path);
        if (m_fd < 0)
            return;
        ::flock(m_fd, LOCK_EX);
        TJournal journal{"rename", temporary};
        WriteAll(m_fd, FormatJournal(journal));
    }
    ~TRenameJournal()
    {
        if (m_fd < 0)
            return;
        ::unlink(m_path.constData());
        ::close(m_fd);
    }
    TRenameJournal(const TRenameJournal &) = delete;
    TRenameJournal &operator=(const TRenameJournal &) = delete;

private:
    int m_fd = -1;
    QByteArray m_path;
};

// ---------------------------------------------------------------- extended attributes

std::vector<QByteArray> AttributeNames(const char *path, int fd, int &error)
{
    error = 0;
    ssize_t size = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::listxattr(path, nullptr, 0);
    if (size < 0) {
        error = errno == ENOTSUP ? 0 : errno; // a file system without them
        return {};
    }
    std::vector<char> names(size_t(size) + 1);
    size = fd >= 0 ? ::flistxattr(fd, names.data(), names.size()) : ::listxattr(path, names.data(), names.size());
    if (size < 0) {
        error = errno;
        return {};
    }
    std::vector<QByteArray> result;
    for (ssize_t at = 0; at < size;) {
        const QByteArray name(names.data() + at);
        at += name.size() + 1;
        if (!name.isEmpty())
            result.push_back(name);
    }
    return result;
}

// Gives the new file the extended attributes of the old one (its access
// control list among them) and drops the ones it took from its folder that
// the old file did not have. False when that cannot be done: the file is then
// written in place, which keeps them all.
bool CopyAttributes(const QByteArray &path, int to)
{
    int error = 0;
    const std::vector<QByteArray> names = AttributeNames(path.constData(), -1, error);
    if (error)
        return false;
    for (const QByteArray &name : names) {
        const ssize_t size = ::getxattr(path.constData(), name.constData(), nullptr, 0);
        if (size < 0)
            return false;
        std::vector<char> value(size_t(size) + 1);
        const ssize_t got = ::getxattr(path.constData(), name.constData(), value.data(), value.size());
        if (got < 0 || ::fsetxattr(to, name.constData(), value.data(), size_t(got), 0) != 0)
            return false;
    }
    const std::vector<QByteArray> inherited = AttributeNames(nullptr, to, error);
    for (const QByteArray &name : inherited) {
        if (std::find(names.begin(), names.end(), name) != names.end())
            continue;
        // A security label is the system's to give.
        if (::fremovexattr(to, name.constData()) != 0 && !name.startsWith("security."))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- the two ways

enum class TOutcome { Saved, NotWritten, TryInPlace };

// What a copy of another file (a backup) is given: that file's owner, group,
// permission bits and extended attributes.
struct TLook {
    uid_t Owner = 0;
    gid_t Group = 0;
    mode_t Mode = 0;
    QByteArray AttributesFrom;
};

// Makes the new file look like the one it copies, before a byte of it is
// written. What cannot be given (another's owner or group, an access list)
// makes it private to the saver: a copy is never more readable than its
// original.
void GiveLook(const QString &fileName, int fd, const TLook &look)
{
    struct stat made {
    };
    if (::fstat(fd, &made) != 0)
        Fail(fileName, errno);
    mode_t mode = look.Mode & 07777;
    const bool owned = (made.st_uid == look.Owner && made.st_gid == look.Group) ||
                       ::fchown(fd, look.Owner, look.Group) == 0;
    if (!owned || !CopyAttributes(look.AttributesFrom, fd))
        mode &= ~mode_t(077);
    if (::fchmod(fd, mode) != 0)
        Fail(fileName, errno);
}

TOutcome SaveInPlace(const QString &fileName, const TWalkedName &target,
                     const std::function<bool(QIODevice &out)> &write);

// Something else stands at the name now than the walk found there (a link, or
// another file, put there since): nothing is written through it.
[[noreturn]] void FailChanged(const QString &fileName)
{
    throw EFCreateError(QStringLiteral("Cannot save \"%1\": while it was being saved, something else was put at "
                                       "its name (a symbolic link or another file), and it is not written. Nothing "
                                       "was written.")
                            .arg(QFileInfo(fileName).absoluteFilePath()));
}

// Holds the file that a rename replaced: the walk's own handle of it (O_PATH,
// opened for neither reading nor writing). The system frees a file's blocks
// as its last name and handle go, which for a large file takes long (0.4-0.6 s
// for 1 GB); under a save's pulse that happens when the hold is let go, on a
// thread of its own that nobody waits for: the save is complete by then.
class TReplacedHold
{
public:
    explicit TReplacedHold(int file) : m_fd(file) {}
    ~TReplacedHold()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TReplacedHold(const TReplacedHold &) = delete;
    TReplacedHold &operator=(const TReplacedHold &) = delete;

    void LetGo()
    {
        const int fd = std::exchange(m_fd, -1);
        if (fd < 0)
            return;
        if (!TVeSavePulse::Active()) {
            ::close(fd);
            return;
        }
        try {
            std::thread([fd] { ::close(fd); }).detach();
        } catch (const std::system_error &) {
            ::close(fd); // no thread to be had: here, then
        }
    }

private:
    int m_fd;
};

// Puts the new file (temporary, in the target's folder) at the target's name.
// For a save, only where the name still holds the file the walk found (or
// still nothing): the two are exchanged at once, and should what came back
// be anything else (a link, another file, put there since), it goes back and
// the save is refused, nothing replaced nor written. A copy replaces whatever
// stands at its name. 0 or the system's error.
int RenameInPlace(const QString &fileName, const TWalkedName &target, const TFileGuard &made, bool copy)
{
    const QByteArray &temporary = made.Path();
    const int folder = target.Folder;
    const char *from = temporary.constData();
    const char *to = target.Name.constData();
    if (copy)
        return ::renameat(folder, from, folder, to) == 0 ? 0 : errno;
    if (!target.Unchanged())
        FailChanged(fileName);
    if (target.Exists()) {
        if (::renameat2(folder, from, folder, to, RENAME_EXCHANGE) == 0) {
            // The temporary name holds what stood at the name.
            if (target.Unchanged(from)) {
                ::unlinkat(folder, from, 0);
                return 0;
            }
            ::renameat2(folder, from, folder, to, RENAME_EXCHANGE);
            if (!made.HoldsMade()) {
                // Someone moved the names about between the two exchanges:
                // the new file stands at a name of theirs, and what came back
                // is theirs too (left where it is, never removed).
                throw EFCreateError(
                    QStringLiteral("Cannot save \"%1\": while it was being saved, another user moved the files at its "
                                   "name about, and it is not written. The new text may have been left at another name "
                                   "in that folder.")
                        .arg(QFileInfo(fileName).absoluteFilePath()));
            }
            FailChanged(fileName);
        }
        if (errno != EINVAL)
            return errno;
        // A file system that cannot exchange: the look above has to do.
        return ::renameat(folder, from, folder, to) == 0 ? 0 : errno;
    }
    // Where there was no file, none may have come since.
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno == EEXIST)
        FailChanged(fileName);
    if (errno != EINVAL)
        return errno;
    return ::renameat(folder, from, folder, to) == 0 ? 0 : errno;
}

TOutcome SaveByRename(const QString &fileName, TWalkedName &target, const TVeSaveFacts &facts,
                      const std::function<bool(QIODevice &out)> &write, const TLook *copyOf)
{
    RemoveLeftTemporaries(target);
    QByteArray temporary;
    // The new file is born no more open than it will end: a copy and a file
    // that replaces another start as the owner's alone and are opened up to
    // the old bits once their owner and group are right; a file where there
    // was none gets what the umask leaves.
    const TNewFileMode mode = copyOf          ? TNewFileMode::Becoming(copyOf->Mode)
                              : facts.Exists ? TNewFileMode::Becoming(facts.Mode)
                                             : TNewFileMode::Shared();
    const QByteArray folderPath = target.FolderPath();
    const int fd = CreateNewFileNamedIn(target.Folder, folderPath, "." + target.Name + '.', kTemporaryEnd, mode,
                                        temporary);
    if (fd < 0) {
        // The folder takes no new file; the file itself may be writable. A
        // copy is never written into a file it did not make.
        if (facts.Exists && !copyOf && (errno == EACCES || errno == EPERM))
            return TOutcome::TryInPlace;
        Fail(fileName, errno);
    }
    TFileGuard file(fd, temporary, target.Folder);
    ::flock(fd, LOCK_EX); // a later save of the same name leaves it alone while this one runs
    const TRenameJournal journal((folderPath.endsWith('/') ? folderPath : folderPath + '/') + temporary);
    if (copyOf) {
        GiveLook(fileName, fd, *copyOf);
    } else if (facts.Exists) {
        struct stat made {
        };
        if (::fstat(fd, &made) != 0)
            Fail(fileName, errno);
        if ((made.st_uid != facts.Owner || made.st_gid != facts.Group) && ::fchown(fd, facts.Owner, facts.Group) != 0)
            return TOutcome::TryInPlace;
        // Of the very file the walk found.
        if (!CopyAttributes(PathOfOpen(target.File), fd))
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
    if (const int error = SyncFileBeating(fd))
        Fail(fileName, error);
    // rename(2) puts the new file in place at once: the name shows the old or
    // the new text, never a part.
    // (Under a pulse it runs beside the beats, as the syncs do: a busy disk's
    // journal can keep it waiting.)
    std::exception_ptr changed;
    if (const int renameError = RunBeating([&] {
            try {
                return RenameInPlace(fileName, target, file, copyOf != nullptr);
            } catch (...) {
                changed = std::current_exception();
                return 0;
            }
        })) {
        // A file mounted at its name (a bound single file) takes no rename:
        // the new bytes, complete here, go into it in place (never a copy's).
        // A name in a shared folder that belongs to another (EPERM) stays theirs.
        if (renameError == EBUSY && facts.Exists && !copyOf && ::lseek(fd, 0, SEEK_SET) == 0)
            return SaveInPlace(fileName, target, [fd, &fileName](QIODevice &out) {
                std::vector<char> buffer(1 << 16);
                for (;;) {
                    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n < 0)
                        Fail(fileName, errno);
                    if (n == 0)
                        return true;
                    if (out.write(buffer.data(), n) != n)
                        return false;
                }
            });
        Fail(fileName, renameError);
    }
    if (changed)
        std::rethrow_exception(changed);
    TReplacedHold replaced(target.ReleaseFile());
    file.Keep();
    if (const int error = file.Close())
        Fail(fileName, error);
    RunBeating([&] {
        SyncFolder(target.Folder);
        return 0;
    });
    replaced.LetGo();
    return TOutcome::Saved;
}

// Writes the old file itself, with a whole copy of the old bytes kept in the
// copy folder, and a journal naming both, until the new ones are complete.
// Opens the file the walk found, at its name in the folder it reached, without
// following a link: a link or another file put at the name since is refused.
int OpenWalked(const QString &fileName, const TWalkedName &target, int access)
{
    const TExistingFile opened = OpenExistingFileAt(target.Folder, target.Name, access, TFileWhose::Anyone);
    if (!opened) {
        if (opened.Refusal == TFileRefusal::Link || (opened.Refusal == TFileRefusal::System && opened.Error == ENOENT))
            FailChanged(fileName);
        Fail(fileName, opened);
    }
    if (!target.IsFile(opened.Fd)) {
        ::close(opened.Fd);
        FailChanged(fileName);
    }
    return opened.Fd;
}

TOutcome SaveInPlace(const QString &fileName, const TWalkedName &target,
                     const std::function<bool(QIODevice &out)> &write)
{
    const QByteArray &path = target.Path;
    // The file itself (links were followed to it), a regular one, whoever's.
    const int fd = OpenWalked(fileName, target, O_WRONLY);
    TFileGuard file(fd, QByteArray());
    const int in = OpenWalked(fileName, target, O_RDONLY);
    TFileGuard source(in, QByteArray());
    struct stat old {
    };
    if (::fstat(in, &old) != 0)
        Fail(fileName, errno);

    const QString folder = SaveCopyFolder();
    errno = 0;
    if (!QDir().mkpath(folder))
        FailFolder(fileName, folder, errno ? errno : EACCES);
    // The journal first, locked: from now on a start elsewhere leaves the
    // copy alone.
    QByteArray journalPath;
    const int journalFd = OpenFresh(folder + u'/' + QFile::decodeName(target.Name) + u'.', kJournalEnd,
                                    TNewFileMode::Private(), journalPath);
    if (journalFd < 0)
        FailFolder(fileName, folder, errno);
    TFileGuard journal(journalFd, journalPath);
    ::flock(journalFd, LOCK_EX);
    const QByteArray copyPath = journalPath.chopped(qsizetype(sizeof kJournalEnd - 1)) + kCopyEnd;
    const int copyFd = CreateNewFile(copyPath, TNewFileMode::Private(), O_WRONLY);
    if (copyFd < 0)
        FailFolder(fileName, folder, errno);
    TFileGuard copy(copyFd, copyPath);
    if (const TCopyError error = CopyBytes(in, copyFd)) {
        if (error.Read)
            Fail(fileName, error.Read);
        FailFolder(fileName, folder, error.Write);
    }
    if (const int error = SyncFileBeating(copyFd))
        FailFolder(fileName, folder, error);
    TJournal facts{"in-place", path, qint64(old.st_size), TimeOf(old)};
    facts.Device = qint64(old.st_dev);
    facts.Inode = qint64(old.st_ino);
    if (const int error = WriteAll(journalFd, FormatJournal(facts)))
        FailFolder(fileName, folder, error);
    if (::fsync(journalFd) != 0)
        FailFolder(fileName, folder, errno);
    SyncFolder(folder);

    // From here on a failure puts the old bytes back from the copy.
    int error = 0;
    bool written = false;
    std::exception_ptr thrown;
    TProgressJournal progress(journalFd, fd);
    TDescriptorWriter out(fd, &progress);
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
        } else if (::ftruncate(fd, out.Written()) != 0) {
            error = errno;
        } else {
            progress.Record();
            error = SyncFileBeating(fd);
        }
    } catch (...) {
        error = out.Error();
        if (!error) {
            thrown = std::current_exception();
            error = EIO;
        }
    }
    if (error == 0)
        return TOutcome::Saved; // the guards remove the copy, then the journal

    const auto restore = [&] {
        const TExistingFile reader = OpenExistingFile(copyPath, O_RDONLY);
        if (!reader)
            return false;
        TFileGuard back(reader.Fd, QByteArray());
        return ::lseek(fd, 0, SEEK_SET) == 0 && !CopyBytes(reader.Fd, fd) && ::ftruncate(fd, old.st_size) == 0 &&
               ::fsync(fd) == 0;
    };
    if (!restore()) {
        // The journal stays too: the next start offers the old text back.
        copy.Keep();
        journal.Keep();
        const QString kept = QFile::decodeName(copyPath);
        throw EFCreateError(FileCreateMessage(
            fileName, QStringLiteral("%1. The old text is kept in \"%2\".").arg(Reason(error), kept)));
    }
    if (thrown)
        std::rethrow_exception(thrown);
    Fail(fileName, error);
}

} // namespace

namespace {

TVeSaveFacts FactsOf(const TWalkedName &target)
{
    TVeSaveFacts facts;
    if (!target)
        return facts;
    const struct stat &st = target.Stat;
    facts.Exists = target.Exists() && S_ISREG(st.st_mode);
    facts.FolderWritable = ::faccessat(target.Folder, ".", W_OK | X_OK, 0) == 0;
    if (facts.Exists) {
        facts.Owner = st.st_uid;
        facts.Group = st.st_gid;
        facts.Mode = st.st_mode;
        facts.Links = st.st_nlink;
        facts.CanChown = geteuid() == 0 || (st.st_uid == geteuid() && InOwnGroups(st.st_gid));
        struct statx mount {
        };
        facts.MountPoint = ::statx(target.File, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &mount) == 0 &&
                           (mount.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                           (mount.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    }
    return facts;
}

TWalkedName WalkToSave(const QString &fileName)
{
    return WalkName(QFile::encodeName(QFileInfo(fileName).absoluteFilePath()));
}

} // namespace

TVeSaveFacts SaveFactsOf(const QString &fileName)
{
    return FactsOf(WalkToSave(fileName));
}

TVeSaveMethod ChooseSaveMethod(const TVeSaveFacts &facts)
{
    if (!facts.Exists)
        return TVeSaveMethod::Rename;
    if (!facts.FolderWritable || facts.Links > 1 || !facts.CanChown || facts.MountPoint)
        return TVeSaveMethod::InPlace;
    return TVeSaveMethod::Rename;
}

bool IsReadOnlyFile(const QString &fileName)
{
    // Where the save would write; a link it would not follow is the save's to
    // refuse.
    const TWalkedName target = WalkToSave(fileName);
    if (!target.Exists() || !S_ISREG(target.Stat.st_mode))
        return false;
    if ((target.Stat.st_mode & 0222) == 0)
        return true;
    // The system's word on that very file (the name may hold another by now).
    if (::access(PathOfOpen(target.File).constData(), W_OK) == 0)
        return false;
    return errno != ENOENT || ::faccessat(target.Folder, target.Name.constData(), W_OK, 0) != 0;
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
    return UserCacheFolder(QStringLiteral("saving"));
}

QString UserCacheFolder(const QString &name)
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + u'/' + name;
}

namespace {

bool Save(const QString &fileName, const std::function<bool(QIODevice &out)> &write, const QString &original)
{
    const QString name = QFileInfo(fileName).absoluteFilePath();
    std::optional<TLook> look;
    if (!original.isEmpty()) {
        struct stat st {
        };
        if (::stat(QFile::encodeName(original).constData(), &st) != 0)
            throw EFOpenError(FileOpenMessage(original, Reason(errno)));
        look = TLook{st.st_uid, st.st_gid, st.st_mode, QFile::encodeName(original)};
    }
    // One walk decides where the bytes go and reaches it: the save follows
    // links itself, so the system's guard of shared folders is applied on
    // the way, and another user's link in /tmp or a shared web root never
    // leads the text into a file of the user's. A copy is a file of its own,
    // always new: whatever sits at its name (a symbolic link, a hard link to
    // another's file, a file the folder keeps from being replaced) is
    // replaced or left alone, never opened and written.
    TWalkedName target = WalkName(QFile::encodeName(name), look ? TFileLinks::Refuse : TFileLinks::Follow);
    if (!target.Refused.isEmpty()) {
        const QString what = target.Refused == QFile::encodeName(name)
                                 ? QStringLiteral("it")
                                 : QStringLiteral("\"%1\" on its way").arg(QFile::decodeName(target.Refused));
        throw EFCreateError(QStringLiteral("Cannot save \"%1\": %2 is a symbolic link that another user put in a "
                                           "folder all users share, and it is not followed. Nothing was written.")
                                .arg(name, what));
    }
    if (!target)
        Fail(fileName, target.Error);
    const TVeSaveFacts facts = look ? TVeSaveFacts() : FactsOf(target);
    const TLook *copyOf = look ? &*look : nullptr;
    TOutcome outcome = TOutcome::TryInPlace;
    if (copyOf || ChooseSaveMethod(facts) == TVeSaveMethod::Rename)
        outcome = SaveByRename(fileName, target, facts, write, copyOf);
    if (outcome == TOutcome::TryInPlace)
        outcome = SaveInPlace(fileName, target, write);
    return outcome == TOutcome::Saved;
}

} // namespace

bool SaveFile(const QString &fileName, const std::function<bool(QIODevice &out)> &write)
{
    return Save(fileName, write, QString());
}

bool SaveCopyFile(const QString &fileName, const QString &original, const std::function<bool(QIODevice &out)> &write)
{
    return Save(fileName, write, original);
}

std::vector<TVeUnfinishedSave> FindUnfinishedSaves()
{
    const QString folder = SaveCopyFolder();
    const QByteArray folderBytes = QFile::encodeName(folder);
    DIR *dir = ::opendir(folderBytes.constData());
    if (!dir)
        return {};
    std::vector<QByteArray> journals, copies;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.endsWith(kJournalEnd))
            journals.push_back(folderBytes + '/' + name);
        else if (name.endsWith(kCopyEnd))
            copies.push_back(folderBytes + '/' + name);
    }
    ::closedir(dir);
    std::sort(journals.begin(), journals.end());

    std::vector<TVeUnfinishedSave> result;
    std::vector<QByteArray> claimed; // copies that a journal names
    for (const QByteArray &journalPath : journals) {
        const QByteArray copyPath = journalPath.chopped(qsizetype(sizeof kJournalEnd - 1)) + kCopyEnd;
        claimed.push_back(copyPath);
        int lock = -1;
        struct stat journalStat {
        };
        if (!TakeLock(journalPath, lock, journalStat))
            continue; // a save still running, or no journal of the user's
        const auto text = ReadWhole(journalPath);
        TJournal journal;
        const bool whole = text && ParseJournal(*text, journal);
        const auto forget = [&] {
            RemoveOwnCopy(copyPath);
            ::unlink(journalPath.constData());
        };
        if (!whole) {
            forget(); // stopped before the write began: the file is as it was
        } else if (journal.Kind == "rename") {
            RemoveLeftTemporary(journal.File);
            ::unlink(journalPath.constData());
        } else {
            // Only the file that was written counts: a name that leads
            // elsewhere now (a link, another file) tells nothing about it.
            struct stat now {
            };
            const TVeNameNow leads = NameNow(journal, now);
            const bool same = leads == TVeNameNow::SameFile;
            const bool untouched = same && now.st_size == journal.Size && TimeOf(now) == journal.Time;
            const auto old = ReadWhole(copyPath);
            if (!old) {
                ::unlink(journalPath.constData()); // nothing to give back
            } else if (untouched ||
                       (same && now.st_size == old->size() && ReadWhole(journal.File, TFileWhose::Anyone) == old)) {
                forget(); // the file holds the old text
            } else {
                TVeUnfinishedSave save{QFile::decodeName(journal.File), QFile::decodeName(copyPath),
                                       QFile::decodeName(journalPath), !same || !LeftAsStopped(journal, copyPath)};
                save.Now = leads;
                save.Device = journal.Device;
                save.Inode = journal.Inode;
                result.push_back(save);
            }
        }
        ::close(lock);
    }
    // A copy without its journal was made by a save that stopped before it
    // wrote the journal, and so before it touched the file.
    for (const QByteArray &copyPath : copies)
        if (std::find(claimed.begin(), claimed.end(), copyPath) == claimed.end())
            RemoveOwnCopy(copyPath);
    return result;
}

namespace {

// The old text a cut-off save kept, opened for reading.
int OpenKeptCopy(const TVeUnfinishedSave &save)
{
    const TExistingFile copy = OpenExistingFile(QFile::encodeName(save.CopyName), O_RDONLY);
    if (!copy)
        throw EFOpenError(FileOpenMessage(save.CopyName, copy.Reason()));
    return copy.Fd;
}

[[noreturn]] void FailElsewhere(const TVeUnfinishedSave &save)
{
    throw EFCreateError(FileCreateMessage(
        save.FileName, QStringLiteral("the name no longer leads to the file that was being saved. The old text "
                                      "stays in \"%1\"")
                           .arg(save.CopyName)));
}

} // namespace

QString RestoreUnfinishedSave(const TVeUnfinishedSave &save)
{
    TFileGuard copy(OpenKeptCopy(save), QByteArray());
    // The very file that was written, never one a link leads to or one put
    // at the name since.
    const QByteArray path = QFile::encodeName(save.FileName);
    const TExistingFile opened = OpenExistingFile(path, O_RDWR, TFileWhose::Anyone);
    if (!opened) {
        if (opened.Refusal != TFileRefusal::System || opened.Error == ENOENT)
            FailElsewhere(save);
        Fail(save.FileName, opened);
    }
    const int fd = opened.Fd;
    TFileGuard file(fd, QByteArray());
    const struct stat &st = opened.Stat;
    if (save.Device >= 0 && save.Inode >= 0 && (qint64(st.st_dev) != save.Device || qint64(st.st_ino) != save.Inode))
        FailElsewhere(save);

    // What the file holds now is kept before the old text goes over it.
    const QString folder = QFileInfo(save.CopyName).absolutePath();
    QByteArray keptPath;
    const int keptFd = OpenFresh(folder + u'/' + QFileInfo(save.FileName).fileName() + u'.', kReplacedEnd,
                                 TNewFileMode::Private(), keptPath);
    if (keptFd < 0)
        FailFolder(save.FileName, folder, errno);
    TFileGuard keep(keptFd, keptPath);
    if (const TCopyError error = CopyBytes(fd, keptFd)) {
        if (error.Read)
            throw EFOpenError(FileOpenMessage(save.FileName, Reason(error.Read)));
        FailFolder(save.FileName, folder, error.Write);
    }
    if (::fsync(keptFd) != 0)
        FailFolder(save.FileName, folder, errno);
    if (const int error = keep.Close())
        FailFolder(save.FileName, folder, error);
    keep.Keep();

    // The old text back into the same file, in place: its other names, owner,
    // group and bits stay. Should this stop half-way, the copy and the journal
    // are still there for the next start.
    struct stat old {
    };
    if (::fstat(copy.Fd, &old) != 0)
        Fail(save.CopyName, errno);
    if (::lseek(fd, 0, SEEK_SET) != 0)
        Fail(save.FileName, errno);
    if (const TCopyError error = CopyBytes(copy.Fd, fd)) {
        if (error.Read)
            throw EFOpenError(FileOpenMessage(save.CopyName, Reason(error.Read)));
        Fail(save.FileName, error.Write);
    }
    if (::ftruncate(fd, old.st_size) != 0 || ::fsync(fd) != 0)
        Fail(save.FileName, errno);
    if (const int error = file.Close())
        Fail(save.FileName, error);
    DiscardUnfinishedSave(save);
    return QFile::decodeName(keptPath);
}

QString RestoreUnfinishedSaveToNewFile(const TVeUnfinishedSave &save)
{
    TFileGuard copy(OpenKeptCopy(save), QByteArray());
    int fd = -1;
    QByteArray path;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        path = QFile::encodeName(save.FileName);
        if (attempt > 0)
            path += ".recovered" + (attempt > 1 ? QByteArray::number(attempt) : QByteArray());
        fd = CreateNewFile(path, TNewFileMode::Private(), O_WRONLY);
        if (fd < 0 && errno != EEXIST)
            Fail(QFile::decodeName(path), errno);
    }
    if (fd < 0)
        Fail(save.FileName, EEXIST);
    TFileGuard file(fd, path);
    if (const TCopyError error = CopyBytes(copy.Fd, fd)) {
        if (error.Read)
            throw EFOpenError(FileOpenMessage(save.CopyName, Reason(error.Read)));
        Fail(QFile::decodeName(path), error.Write);
    }
    if (::fsync(fd) != 0)
        Fail(QFile::decodeName(path), errno);
    if (const int error = file.Close())
        Fail(QFile::decodeName(path), error);
    file.Keep();
    SyncFolder(QFileInfo(QFile::decodeName(path)).absolutePath());
    DiscardUnfinishedSave(save);
    return QFile::decodeName(path);
}

void DiscardUnfinishedSave(const TVeUnfinishedSave &save)
{
    QFile::remove(save.CopyName);
    QFile::remove(save.JournalName);
}
