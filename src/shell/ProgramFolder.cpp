#include "shell/Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// This file alone is given the build's own folders, so that it is the only
// one that compiles differently in another clone of the sources.

namespace {

bool IsInside(const QString &path, const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    return path == clean || path.startsWith(clean + QLatin1Char('/'));
}

} // namespace

QString ProgramFolder()
{
    const QString programDir = QDir::cleanPath(QCoreApplication::applicationDirPath());
    const QString installed = QDir::cleanPath(programDir + QStringLiteral("/../share/vantora"));
    if (QFileInfo(installed).isDir())
        return installed + QLatin1Char('/');
#if defined(VANTORA_BINARY_DIR) && defined(VANTORA_SOURCE_DIR)
    if (IsInside(programDir, QStringLiteral(VANTORA_BINARY_DIR)))
        return QDir::cleanPath(QStringLiteral(VANTORA_SOURCE_DIR)) + QLatin1Char('/');
#endif
    return installed + QLatin1Char('/');
}
