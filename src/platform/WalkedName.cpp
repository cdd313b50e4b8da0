/*
 * Resolves a user-given path to an open folder and a final name in it, following symbolic links
 * only where WouldFollowLink allows. WalkName walks the path one part at a time, always opening
 * each step with O_PATH relative to the folder already open, and keeps `reached` as the text path
 * of that folder. When a link's target is read, its parts are put in front of the parts still to
 * walk. The result carries the open Folder and File, and the Stat taken at the walk. The Unchanged
 * and IsFile overloads later compare that device and inode with what stands there now. TWalkedName
 * closes both descriptors when destroyed.
 */
#include "platform/WalkedName.h"

#include <QByteArrayList>

#include <cerrno>
#include <climits>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The parts of a path, in order, without empty ones.
QByteArrayList WalkedParts(const QByteArray &path)
{
    // Splitting and dropping empty parts makes "a//b/" and "/a/b" give the same parts, ["a", "b"];
    // the leading slash is tested separately by the caller.
    QByteArrayList parts;
    for (const QByteArray &part : path.split('/'))
        if (!part.isEmpty())
            parts.append(part);
    return parts;
}

// Leaves fd at -1, so closing twice, or closing a moved-from object, does nothing.
void CloseWalked(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

constexpr int kMostLinks = 40; // as the system allows on one path

} // namespace

TWalkedName::~TWalkedName()
{
    CloseWalked(Folder);
    CloseWalked(File);
}

// The moved-from object gets -1 in both descriptors, so its destructor closes nothing that this
// object now owns.
TWalkedName::TWalkedName(TWalkedName &&other) noexcept
    : Folder(std::exchange(other.Folder, -1)), File(std::exchange(other.File, -1)), Name(std::move(other.Name)),
      Path(std::move(other.Path)), Stat(other.Stat), Error(other.Error), Refused(std::move(other.Refused))
{
}

// The descriptors held here are closed first, so they are not leaked when replaced.
TWalkedName &TWalkedName::operator=(TWalkedName &&other) noexcept
{
    if (this != &other) {
        CloseWalked(Folder);
        CloseWalked(File);
        Folder = std::exchange(other.Folder, -1);
        File = std::exchange(other.File, -1);
        Name = std::move(other.Name);
        Path = std::move(other.Path);
        Stat = other.Stat;
        Error = other.Error;
        Refused = std::move(other.Refused);
    }
    return *this;
}

// Path "/home/u/b" gives "/home/u"; "/b" (slash at 0) and a Path with no slash both give "/".
QByteArray TWalkedName::FolderPath() const
{
    const qsizetype slash = Path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : Path.left(slash);
}

// A failed lookup counts as unchanged only when it is ENOENT and the walk also found nothing (File
// < 0). Because AT_SYMLINK_NOFOLLOW is used, a link put at the name has its own inode and does not
// match.
bool TWalkedName::Unchanged() const
{
    if (Folder < 0)
        return false;
    struct stat now {
    };
    if (::fstatat(Folder, Name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT && File < 0;
    return File >= 0 && now.st_dev == Stat.st_dev && now.st_ino == Stat.st_ino;
}

bool TWalkedName::Unchanged(const char *name) const
{
    struct stat now {
    };
    return Folder >= 0 && File >= 0 && ::fstatat(Folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           now.st_dev == Stat.st_dev && now.st_ino == Stat.st_ino;
}

bool TWalkedName::IsFile(int fd) const
{
    struct stat st {
    };
    return File >= 0 && fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == Stat.st_dev && st.st_ino == Stat.st_ino;
}

int TWalkedName::ReleaseFile()
{
    return std::exchange(File, -1);
}

// Follows when the link is the effective user's own. Otherwise it follows only if the folder is
// not both sticky and world-writable, or if the link's owner is the folder's owner.
bool WouldFollowLink(const struct stat &link, const struct stat &folder)
{
    if (link.st_uid == ::geteuid())
        return true;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == folder.st_uid;
}

TWalkedName WalkName(const QByteArray &path, TFileLinks last)
{
    TWalkedName walked;
    // Every early return goes through here: it records the error, closes the folder reached so
    // far, and hands back whatever was already filled in.
    const auto stop = [&walked](int error, int &folder) {
        walked.Error = error;
        CloseWalked(folder);
        return std::move(walked);
    };
    // The folder reached so far, open, and its path with links resolved ("" is the root).
    QByteArray reached;
    int folder = -1;
    // Restarts the walk at the root, or at the working folder. For the root, `reached` stays "",
    // so a later name becomes "/etc" and not "//etc".
    const auto startAt = [&](bool root) {
        CloseWalked(folder);
        folder = ::open(root ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        reached.clear();
        if (!root) {
            char here[PATH_MAX];
            if (!::getcwd(here, sizeof here))
                return false;
            reached = here;
            if (reached == "/")
                reached.clear();
        }
        return folder >= 0;
    };
    if (!startAt(path.startsWith('/')))
        return stop(errno ? errno : ENOENT, folder);

    QByteArrayList rest = WalkedParts(path);
    if (rest.isEmpty())
        return stop(EISDIR, folder);
    int followed = 0;
    while (!rest.isEmpty()) {
        const QByteArray part = rest.takeFirst();
        const bool final = rest.isEmpty();
        // A worked case: "a/../b" from "/home/u" reaches "/home/u/a", then goes to ".." and cuts
        // `reached` at its last slash back to "/home/u". It then returns Folder for "b" with Path
        // "/home/u/b".
        if (part == "." || part == "..") {
            if (part == "..") {
                // The folder is the one reached (its links resolved): its
                // parent is the one above it on disk.
                const int up = ::openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (up < 0)
                    return stop(errno, folder);
                CloseWalked(folder);
                folder = up;
                const qsizetype slash = reached.lastIndexOf('/');
                reached.truncate(slash < 0 ? 0 : slash);
            }
            if (final)
                return stop(EISDIR, folder);
            continue;
        }
        const QByteArray name = reached + '/' + part;
        // What stands there, taken as it is: a link is opened as the link.
        const int at = ::openat(folder, part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (at < 0) {
            // Only a missing final part is acceptable; a missing folder along the way stops the
            // walk with ENOENT.
            if (errno == ENOENT && final) {
                // A file still to be made, in the folder reached.
                walked.Folder = std::exchange(folder, -1);
                walked.Name = part;
                walked.Path = name;
                return walked;
            }
            return stop(errno, folder);
        }
        struct stat st {
        };
        if (::fstat(at, &st) != 0) {
            const int error = errno;
            ::close(at);
            return stop(error, folder);
        }
        // With TFileLinks::Refuse, a final link is returned as the thing itself and is not
        // followed.
        if (final && (!S_ISLNK(st.st_mode) || last == TFileLinks::Refuse)) {
            walked.Folder = std::exchange(folder, -1);
            walked.File = at;
            walked.Name = part;
            walked.Path = name;
            walked.Stat = st;
            return walked;
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat here {
            };
            if (::fstat(folder, &here) != 0) {
                const int error = errno;
                ::close(at);
                return stop(error, folder);
            }
            // A refused link stops the walk with Error 0; Refused holds its resolved name and
            // Folder is -1, so the result tests false.
            if (!WouldFollowLink(st, here)) {
                ::close(at);
                walked.Refused = name;
                return stop(0, folder);
            }
            if (++followed > kMostLinks) {
                ::close(at);
                return stop(ELOOP, folder);
            }
            // The very link that was looked at is read, never the name again.
            QByteArray target(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(at, "", target.data(), size_t(target.size()));
            const int error = errno;
            ::close(at);
            // A length that fills the whole buffer may be a cut-off target, so it is treated as
            // too long.
            if (length <= 0 || length >= target.size())
                return stop(length < 0 ? error : ENAMETOOLONG, folder);
            target.truncate(length);
            // A relative target is walked from the folder holding the link, because `folder` has
            // not moved yet. For example, link "c" -> "../d" with ["e"] still to walk gives ["..",
            // "d", "e"].
            if (target.startsWith('/') && !startAt(true))
                return stop(errno, folder);
            const QByteArrayList parts = WalkedParts(target);
            if (parts.isEmpty() && final)
                return stop(EISDIR, folder); // a link to the root
            rest = parts + rest;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(at);
            return stop(ENOTDIR, folder);
        }
        CloseWalked(folder);
        folder = at;
        reached = name;
    }
    return stop(EISDIR, folder);
}
