#pragma once
// Another user at work in a folder all users share (mode 1777): they keep a
// file of their own at a name the user saves to, and a link of theirs to a
// private file of the user's, and swap the two as fast as the system allows
// (renameat2 with RENAME_EXCHANGE, in a loop), so that a program that looks at
// the name and then uses it again meets the link in between.
//
// The swapper is a child process that becomes the user nobody, as the two
// names are nobody's; so it needs the superuser to start (Start says "skip:"
// otherwise). Where the name is to be free at times (a save of a new file),
// the link is moved in and out instead.

#include "common/Patience.h"
#include "common/PlantedNames.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TLinkSwapper
{
public:
    enum class TKind {
        FileAndLink, // their file and their link take turns at the name
        FileWithTwoNames, // the same, their file having a second name (a save writes it in place)
        LinkOrNothing, // their link comes and goes: the name is free between
    };

    TLinkSwapper() = default;
    ~TLinkSwapper() { Stop(); }
    TLinkSwapper(const TLinkSwapper &) = delete;
    TLinkSwapper &operator=(const TLinkSwapper &) = delete;

    // Puts their file (with `bytes`) at `name` and their link to `victim`
    // beside it, both the user nobody's, and starts swapping. Empty when
    // running, "skip: ..." where the system allows no second user, else what
    // failed.
    QString Start(const QString &name, const QString &victim, TKind kind, const QByteArray &bytes = "theirs\n")
    {
        Stop();
        m_name = QFile::encodeName(name);
        m_other = m_name + ".other";
        m_kind = kind;
        if (::geteuid() != 0)
            return QStringLiteral("skip: a second user needs the superuser");
        ::unlink(m_name.constData());
        ::unlink(m_other.constData());
        ::unlink((m_name + ".second").constData());
        if (kind != TKind::LinkOrNothing) {
            const int fd = ::open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0)
                return QStringLiteral("cannot make their file");
            const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
            ::fchmod(fd, 0666);
            ::close(fd);
            if (!written || ::chown(m_name.constData(), kPlanter, kPlanter) != 0)
                return QStringLiteral("cannot give their file away");
            if (kind == TKind::FileWithTwoNames &&
                ::link(m_name.constData(), (m_name + ".second").constData()) != 0)
                return QStringLiteral("cannot give their file a second name");
        }
        if (::symlink(QFile::encodeName(victim).constData(), m_other.constData()) != 0 ||
            ::lchown(m_other.constData(), kPlanter, kPlanter) != 0)
            return QStringLiteral("cannot make their link");
        m_pid = ::fork();
        if (m_pid < 0)
            return QStringLiteral("no child");
        if (m_pid == 0)
            Swap(m_name.constData(), m_other.constData(), kind);
        // Under way once the link was seen at the name.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (struct stat st {}; std::chrono::steady_clock::now() < deadline;) {
            if (::lstat(m_name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
                return QString();
            ::sched_yield();
        }
        return QStringLiteral("the swapper did not begin");
    }

    // Holds the swapper still (a look at the names between saves sees them
    // settled); false when it had ended on its own, as when a file of the
    // user's came to stand at the name, which nobody else may move.
    bool Pause()
    {
        if (m_pid <= 0)
            return false;
        ::kill(m_pid, SIGSTOP);
        int status = 0;
        if (::waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status))
            return true;
        m_pid = -1;
        return false;
    }
    // Lets it go on, and returns once it is seen at work again (what stands
    // at the name changed): true; false when it ended instead (as when a
    // file of the user's now stands at the name).
    bool Resume()
    {
        if (m_pid <= 0)
            return false;
        const auto at = [this] {
            struct stat st {
            };
            return ::lstat(m_name.constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t before = at();
        ::kill(m_pid, SIGCONT);
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (at() == before && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid && (WIFEXITED(status) || WIFSIGNALED(status))) {
                m_pid = -1;
                return false;
            }
            ::sched_yield();
        }
        return true;
    }
    bool Running() const { return m_pid > 0; }

    // Stops swapping; true when the child was running until then (it did not
    // end on its own, as on a refused swap).
    bool Stop()
    {
        if (m_pid <= 0)
            return false;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // The regular files that stand at the two names now (their file, or what
    // a save put there), read whole: what the saves wrote.
    QByteArray RegularBytes() const
    {
        QByteArray bytes;
        for (const QByteArray &name : {m_name, m_other}) {
            struct stat st {
            };
            if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            QFile file(QFile::decodeName(name));
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        return bytes;
    }

    // True while their link still stands at one of the two names: a save
    // wrote their file, or was refused, and never replaced the link.
    bool LinkStays() const
    {
        for (const QByteArray &name : {m_name, m_other}) {
            struct stat st {
            };
            if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
                return true;
        }
        return false;
    }

private:
    // In the child: nothing but system calls until killed.
    [[noreturn]] static void Swap(const char *name, const char *other, TKind kind)
    {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kPlanter) != 0 || ::setuid(kPlanter) != 0)
            ::_exit(3);
        for (;;) {
            if (kind == TKind::LinkOrNothing) {
                if (::rename(other, name) != 0 || ::rename(name, other) != 0)
                    ::_exit(4);
            } else if (::renameat2(AT_FDCWD, name, AT_FDCWD, other, RENAME_EXCHANGE) != 0) {
                ::_exit(4);
            }
        }
    }

    QByteArray m_name, m_other;
    TKind m_kind = TKind::FileAndLink;
    pid_t m_pid = -1;
};
