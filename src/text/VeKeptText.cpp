#include "text/VeKeptText.h"

#include "platform/ExistingFile.h"
#include "platform/NewFile.h"
#include "platform/UserFolder.h"
#include "text/VeEditStringList.h"
#include "text/VeFileSave.h"
#include "text/VeTextPieces.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_foldersMutex;
QStringList g_folders;

// The first version kept the text alone, as UTF-8 with CR LF breaks; the
// second keeps it as UTF-16 (every code unit, paired or not) with the
// document's own breaks, and how it is stored.
constexpr char kHead1[] = "vantora unsaved text 1";
constexpr char kHead2[] = "vantora unsaved text 2";
constexpr char kEnd[] = ".unsaved";

QByteArray Encoded(const QString &text)
{
    return text.toUtf8().toPercentEncoding();
}

QString Decoded(const QByteArray &value)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The text goes to disk in blocks of this many bytes (or more at once, where
// it is already held as the kept file holds it).
constexpr qsizetype kBlockBytes = 4 << 20;

// Writes the bytes whole, a block at a time; false with errno set where the
// system refused.
bool WriteAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(std::min(size, kBlockBytes)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The text as the kept file holds it: every UTF-16 code unit (paired or not),
// low byte first, each piece as AppendPiece would append it. The pieces are
// gathered into large blocks, so that the disk sees few large writes; a long
// piece held in that form already is written from where it lies.
class TKeptBody
{
public:
    explicit TKeptBody(int fd) : m_fd(fd), m_block(kBlockBytes / 2) {}

    void Put(QAnyStringView piece)
    {
        piece.visit([this](auto view) {
            if constexpr (std::is_same_v<decltype(view), QStringView>)
                PutUtf16(view);
            else if constexpr (std::is_same_v<decltype(view), QLatin1StringView>)
                PutLatin1(view);
            else
                PutUtf8(QByteArrayView(view.data(), view.size()));
        });
    }

    // False with errno set when a write failed.
    bool Finish()
    {
        Flush();
        return m_ok;
    }

private:
    qsizetype Room() const { return qsizetype(m_block.size()) - m_used; }

    void Flush()
    {
        if (m_ok && m_used > 0)
            m_ok = WriteAll(m_fd, reinterpret_cast<const char *>(m_block.data()), m_used * 2);
        m_used = 0;
    }

    void PutUtf16(QStringView view)
    {
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            if (view.size() >= Room()) {
                Flush();
                if (m_ok)
                    m_ok = WriteAll(m_fd, reinterpret_cast<const char *>(view.utf16()), view.size() * 2);
                return;
            }
        }
        while (m_ok && !view.isEmpty()) {
            const qsizetype take = std::min(view.size(), Room());
            qToLittleEndian<char16_t>(view.utf16(), take, m_block.data() + m_used);
            m_used += take;
            view = view.sliced(take);
            if (Room() == 0)
                Flush();
        }
    }

    void PutLatin1(QLatin1StringView view)
    {
        while (m_ok && !view.isEmpty()) {
            const qsizetype take = std::min(view.size(), Room());
            const uchar *from = reinterpret_cast<const uchar *>(view.data());
            for (qsizetype i = 0; i < take; ++i)
                m_block[std::size_t(m_used + i)] = qToLittleEndian(char16_t(from[i]));
            m_used += take;
            view = view.sliced(take);
            if (Room() == 0)
                Flush();
        }
    }

    void PutUtf8(QByteArrayView bytes)
    {
        // Cut only before a byte that starts a character: the slices decode
        // to what the whole piece decodes to. A slice gives at most one unit
        // per byte.
        while (m_ok && !bytes.isEmpty()) {
            qsizetype take = std::min(bytes.size(), Room());
            while (take > 0 && take < bytes.size() && (quint8(bytes[take]) & 0xC0) == 0x80)
                --take;
            if (take == 0 && m_used > 0) {
                Flush();
                continue;
            }
            if (take == 0) // no character starts within a block: not text as loaded; cut anywhere
                take = std::min(bytes.size(), Room());
            QStringDecoder decoder(QStringConverter::Utf8,
                                   QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
            QChar *start = reinterpret_cast<QChar *>(m_block.data() + m_used);
            const QChar *end = decoder.appendToBuffer(start, bytes.first(take));
            if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
                qToLittleEndian<char16_t>(start, end - start, start);
            m_used += end - start;
            bytes = bytes.sliced(take);
            if (Room() < 4)
                Flush();
        }
    }

    int m_fd;
    std::vector<char16_t> m_block;
    qsizetype m_used = 0;
    bool m_ok = true;
};

// Makes the folder (private to the user) and writes the head and the text
// whole to a new file in it, synced once at the end; the file's name, or
// empty with the reason (and no part of the file left).
QString WriteNew(const QString &folder, const QString &base, const QByteArray &head, const TVeTextPieces &text,
                 QString &failure)
{
    if (!QDir().mkpath(folder)) {
        failure = QStringLiteral("%1 cannot be made").arg(folder);
        return QString();
    }
    // Only the user reads what is kept.
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QByteArray path;
    errno = 0;
    const int fd = CreateNewFileNamed(folder + u'/' + base + u'.', kEnd, TNewFileMode::Private(), path, O_WRONLY);
    if (fd < 0) {
        failure = QStringLiteral("%1: %2").arg(folder, SystemReason(errno));
        return QString();
    }
    bool ok = WriteAll(fd, head.constData(), head.size());
    if (ok && text) {
        TKeptBody body(fd);
        text([&body](QAnyStringView piece) { body.Put(piece); });
        ok = body.Finish();
    }
    ok = ok && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        failure = QStringLiteral("%1: %2").arg(folder, SystemReason(error));
        ::unlink(path.constData()); // the part written goes
        return QString();
    }
    return QFile::decodeName(path);
}

QString BaseName(const QString &fileName)
{
    return fileName.isEmpty() ? QStringLiteral("untitled") : QFileInfo(fileName).fileName();
}

TVeKeptDisk ParseDisk(const QByteArray &value)
{
    const QList<QByteArray> parts = value.split(' ');
    TVeKeptDisk disk;
    if (parts.size() != 5)
        return disk;
    bool ok[4] = {};
    disk.TimeMs = parts[0].toLongLong(&ok[0]);
    disk.Size = parts[1].toLongLong(&ok[1]);
    disk.Inode = parts[2].toULongLong(&ok[2]);
    disk.TimeNs = parts[3].toLongLong(&ok[3]);
    disk.Digest = parts[4] == "-" ? QByteArray() : QByteArray::fromHex(parts[4]);
    if (!(ok[0] && ok[1] && ok[2] && ok[3]))
        disk = TVeKeptDisk();
    return disk;
}

bool ReadKept(const QString &path, TVeKeptText &kept)
{
    // Only a text the user kept: never what another put in the folder.
    QFile file;
    if (!OpenExistingForReading(file, path, TFileWhose::Own, TFileLinks::Refuse))
        return false;
    const QByteArray bytes = file.readAll();
    const qsizetype end = bytes.indexOf("\nend\n");
    if (end < 0)
        return false;
    const QList<QByteArray> head = bytes.left(end).split('\n');
    if (head.isEmpty() || (head[0] != kHead1 && head[0] != kHead2))
        return false;
    const bool second = head[0] == kHead2;
    bool hasFile = false, hasCaption = false;
    int encoding = -1, breaks = -1, bom = -1;
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray &line = head[i];
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = space < 0 ? line : line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == "file") {
            kept.FileName = Decoded(value);
            hasFile = true;
        } else if (key == "caption") {
            kept.Caption = Decoded(value);
            hasCaption = true;
        } else if (second && key == "encoding") {
            encoding = value.toInt();
        } else if (second && key == "bom") {
            bom = value.toInt();
        } else if (second && key == "breaks") {
            breaks = value.toInt();
        } else if (second && key == "highlighter") {
            kept.Highlighter = Decoded(value);
        } else if (second && key == "disk") {
            kept.Disk = ParseDisk(value);
        } else if (second && key == "account") {
            kept.Remote.Account = Decoded(value);
        } else if (second && key == "remote") {
            kept.Remote.Path = Decoded(value);
        } else if (second && key == "remote-stamp") {
            const QList<QByteArray> parts = value.split(' ');
            bool sized = false;
            if (parts.size() == 4)
                kept.Remote.Size = parts[0].toLongLong(&sized);
            if (sized) {
                kept.Remote.Exact = parts[1] == "1";
                kept.Remote.Digest = parts[2] == "-" ? QByteArray() : QByteArray::fromHex(parts[2]);
                kept.Remote.Time = Decoded(parts[3] == "-" ? QByteArray() : parts[3]);
            } else {
                kept.Remote.Size = -1;
            }
        } else if (second && key == "lost") {
            kept.Lost = Decoded(value);
        }
    }
    if (!hasFile || !hasCaption)
        return false;
    const QByteArray body = bytes.mid(end + 5);
    if (!second) {
        kept.Text = QString::fromUtf8(body);
    } else {
        if (body.size() % 2)
            return false;
        kept.Text.resize(body.size() / 2);
        qFromLittleEndian<char16_t>(body.constData(), kept.Text.size(), kept.Text.data());
        if (kept.Lost.isEmpty()) {
            if (encoding < seUTF8 || encoding > seAnsi || breaks < ffCRLF || breaks > ffLineSeparator || bom < 0)
                return false;
            kept.Form.Encoding = TVeEncoding(encoding);
            kept.Form.WithBOM = bom != 0;
            kept.Form.FileFormat = TVeEditFileFormat(breaks);
            kept.HasForm = true;
        }
    }
    kept.Path = path;
    return true;
}

} // namespace

void SetKeptTextFolders(const QStringList &folders)
{
    std::lock_guard lock(g_foldersMutex);
    g_folders = folders;
}

QStringList KeptTextFolders()
{
    {
        std::lock_guard lock(g_foldersMutex);
        if (!g_folders.isEmpty())
            return g_folders;
    }
    QStringList folders{UserCacheFolder(QStringLiteral("unsaved")), UserFolderPath() + QStringLiteral("unsaved")};
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        folders.append(QDir::cleanPath(runtime) + QStringLiteral("/vantora-unsaved"));
    return folders;
}

void TakeKeptText(const TVeEditStringList &lines, TVeKeptText &kept)
{
    QString text;
    lines.ForEachFileTextPiece([&text](QAnyStringView piece) { AppendPiece(text, piece); });
    kept.Text = text;
    kept.Form = lines.StoredForm();
    kept.HasForm = true;
}

void PutKeptText(const TVeKeptText &kept, TVeEditStringList &lines)
{
    // The lines keep the breaks the text has; the style for new lines is
    // the document's, which the text shows unless it has no break at all.
    lines.SetTextStr(kept.Text);
    if (!kept.HasForm)
        return;
    if (lines.FileFormat() != kept.Form.FileFormat)
        lines.SetFileFormat(kept.Form.FileFormat);
    lines.SetEncoding(kept.Form.Encoding);
    lines.SetWithBOM(kept.Form.WithBOM);
}

TVeKeptDisk KeptDiskOf(const QString &fileName)
{
    TVeKeptDisk disk;
    struct stat st {
    };
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return disk;
    disk.TimeMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    disk.Size = st.st_size;
    disk.Inode = st.st_ino;
    disk.TimeNs = st.st_mtim.tv_nsec;
    return disk;
}

QByteArray FileDigest(const QString &fileName)
{
    // The document as the user named it (through a link too), whoever's it
    // is; a named pipe put at its name is not waited on.
    QFile file;
    if (!OpenExistingForReading(file, fileName, TFileWhose::Anyone, TFileLinks::Follow))
        return QByteArray();
    // Read in large blocks and hashed at the pace of the disk: a document
    // may be hundreds of megabytes, and the program may be ending.
    sha256_ctx hash;
    sha256_init(&hash);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            return QByteArray();
        if (n == 0)
            break;
        sha256_update(&hash, std::size_t(n), reinterpret_cast<const uint8_t *>(block.constData()));
    }
    QByteArray digest(SHA256_DIGEST_SIZE, Qt::Uninitialized);
    sha256_digest(&hash, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t *>(digest.data()));
    return digest;
}

TVeKeptFileState KeptFileState(const TVeKeptText &kept)
{
    if (kept.FileName.isEmpty())
        return kfsNoFile;
    const TVeKeptDisk now = KeptDiskOf(kept.FileName);
    if (!now.Known())
        return kfsGone;
    if (!kept.Disk.Known())
        return kfsChanged;
    const bool sameBytes = !kept.Disk.Digest.isEmpty() && FileDigest(kept.FileName) == kept.Disk.Digest;
    if (now.SameStamp(kept.Disk))
        return kept.Disk.Digest.isEmpty() || sameBytes ? kfsUnchanged : kfsChanged;
    return sameBytes ? kfsSameBytes : kfsChanged;
}

namespace {

QByteArray KeptHead(const TVeKeptText &kept)
{
    QByteArray bytes = QByteArray(kHead2) + "\nfile " + Encoded(kept.FileName) + "\ncaption " + Encoded(kept.Caption) +
                       "\nencoding " + QByteArray::number(int(kept.Form.Encoding)) + "\nbom " +
                       QByteArray::number(kept.Form.WithBOM ? 1 : 0) + "\nbreaks " +
                       QByteArray::number(int(kept.Form.FileFormat)) + "\nhighlighter " + Encoded(kept.Highlighter);
    if (kept.Remote.IsRemote()) {
        bytes += "\naccount " + Encoded(kept.Remote.Account) + "\nremote " + Encoded(kept.Remote.Path);
        bytes += "\nremote-stamp " + QByteArray::number(kept.Remote.Size) + ' ' + (kept.Remote.Exact ? "1 " : "0 ") +
                 (kept.Remote.Digest.isEmpty() ? QByteArray("-") : kept.Remote.Digest.toHex()) + ' ' +
                 (kept.Remote.Time.isEmpty() ? QByteArray("-") : Encoded(kept.Remote.Time));
    }
    if (kept.Disk.Known())
        bytes += "\ndisk " + QByteArray::number(kept.Disk.TimeMs) + ' ' + QByteArray::number(kept.Disk.Size) + ' ' +
                 QByteArray::number(kept.Disk.Inode) + ' ' + QByteArray::number(kept.Disk.TimeNs) + ' ' +
                 (kept.Disk.Digest.isEmpty() ? QByteArray("-") : kept.Disk.Digest.toHex());
    bytes += "\nend\n";
    return bytes;
}

QString Keep(const TVeKeptText &kept, const TVeTextPieces &text, QString *failure)
{
    const QByteArray head = KeptHead(kept);
    QString reason;
    for (const QString &folder : KeptTextFolders()) {
        const QString path =
            WriteNew(folder, BaseName(kept.Remote.IsRemote() ? kept.Remote.Path : kept.FileName), head, text, reason);
        if (!path.isEmpty())
            return path;
    }
    if (failure)
        *failure = reason;
    return QString();
}

} // namespace

QString KeepText(const TVeKeptText &kept, QString *failure)
{
    return Keep(kept, [&kept](const TVePieceSink &put) { put(QStringView(kept.Text)); }, failure);
}

QString KeepLinesText(const TVeEditStringList &lines, TVeKeptText &kept, QString *failure)
{
    kept.Form = lines.StoredForm();
    kept.HasForm = true;
    return Keep(kept, [&lines](const TVePieceSink &put) { lines.ForEachFileTextPiece(put); }, failure);
}

bool NoteTextNotKept(const QString &caption, const QString &reason)
{
    const QByteArray bytes = QByteArray(kHead2) + "\nfile \ncaption " + Encoded(caption) + "\nlost " +
                             Encoded(reason) + "\nend\n";
    QString failure;
    for (const QString &folder : KeptTextFolders())
        if (!WriteNew(folder, QStringLiteral("lost"), bytes, TVeTextPieces(), failure).isEmpty())
            return true;
    return false;
}

std::vector<TVeKeptText> FindKeptTexts()
{
    std::vector<std::pair<QDateTime, TVeKeptText>> found;
    for (const QString &folder : KeptTextFolders()) {
        for (const QFileInfo &entry : QDir(folder).entryInfoList({QStringLiteral("*") + QLatin1String(kEnd)},
                                                                 QDir::Files | QDir::Hidden)) {
            TVeKeptText kept;
            if (ReadKept(entry.filePath(), kept))
                found.emplace_back(entry.lastModified(), std::move(kept));
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<TVeKeptText> result;
    for (auto &entry : found)
        result.push_back(std::move(entry.second));
    return result;
}

void DropKeptText(const TVeKeptText &kept)
{
    QFile::remove(kept.Path);
}
