/*
 * Works out the per-user settings and template folder paths from the XDG environment variables,
 * and creates the settings folder. CreateUserFolder first walks up from the target to the nearest
 * existing folder, collecting the missing ones from the top down, then creates each in turn with
 * mode 0700 through MakeFolder. MakeFolder accepts a folder that already exists, so one that
 * appears between the two steps does not count as a failure.
 */
#include "platform/UserFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#include <sys/stat.h>

namespace {

// Creates one folder. A folder that already exists counts as success; an existing non-folder fails
// with ENOTDIR; any other mkdir failure leaves its errno in error.
bool MakeFolder(const QString &path, mode_t mode, int &error)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), mode) == 0)
        return true;
    error = errno;
    struct stat st;
    if (error == EEXIST && ::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        error = ENOTDIR;
    }
    return false;
}

} // namespace

QString UserFolderPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored, just as an unset one is.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base) + QStringLiteral("/Tallowmere/Vantora/");
}

QString UserTemplatePath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base) + QStringLiteral("/Tallowmere/Vantora/template/");
}

QString CreateUserFolder(int *errorCode)
{
    const QString path = UserFolderPath();
    // Every missing folder on the way is created with mode 0700, the
    // configuration base folder included, as the XDG rules ask.
    QStringList missing;
    // Stops at the first existing ancestor. For example, with only /home/u present, missing ends
    // up as .config, .config/Tallowmere, .config/Tallowmere/Vantora, in that order. The parent ==
    // folder test stops the walk at the root.
    for (QString folder = QDir::cleanPath(path); !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    missing.append(QDir::cleanPath(path)); // an existing path must be a folder
    int error = 0;
    for (const QString &folder : std::as_const(missing)) {
        // Stops at the first failure; folders already made by earlier steps stay.
        if (!MakeFolder(folder, 0700, error)) {
            if (errorCode)
                *errorCode = error;
            return {};
        }
    }
    return path;
}
