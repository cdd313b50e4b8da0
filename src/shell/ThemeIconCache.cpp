/*
 * Keeps theme icons by name under one lock, dropping all of them whenever the icon theme's name
 * changes. File icons go by the file name's extension: a known MIME type's theme icon, or else its
 * generic icon, is tried before the provider's plain file icon. Directories get the drive icon
 * when root and the folder icon otherwise.
 */
#include "shell/ThemeIconCache.h"

#include <QFileInfo>
#include <QMutex>

namespace {

struct TThemeIcons {
    QMutex Lock;
    QString Theme;
    QHash<QString, QIcon> Icons;
};

TThemeIcons &Cache()
{
    static TThemeIcons cache;
    return cache;
}

} // namespace

QIcon CachedThemeIcon(const QString &name)
{
    if (name.isEmpty())
        return QIcon();
    TThemeIcons &cache = Cache();
    // The theme is read before locking; any change empties the cache so lookups follow the new
    // theme.
    const QString theme = QIcon::themeName();
    QMutexLocker lock(&cache.Lock);
    if (cache.Theme != theme) {
        cache.Theme = theme;
        cache.Icons.clear();
    }
    auto found = cache.Icons.constFind(name);
    if (found == cache.Icons.constEnd())
        found = cache.Icons.insert(name, QIcon::fromTheme(name));
    return *found;
}

QIcon CachedThemeIcon(const QString &name, const QIcon &fallback)
{
    const QIcon icon = CachedThemeIcon(name);
    return icon.isNull() ? fallback : icon;
}

bool HasCachedThemeIcon(const QString &name)
{
    const QIcon icon = CachedThemeIcon(name);
    return !icon.isNull() && icon.name() == name;
}

QIcon TCachedFileIconProvider::icon(IconType type) const
{
    QMutexLocker lock(&m_lock);
    auto found = m_types.constFind(int(type));
    if (found == m_types.constEnd())
        found = m_types.insert(int(type), QFileIconProvider::icon(type));
    return *found;
}

QIcon TCachedFileIconProvider::icon(const QFileInfo &info) const
{
    if (info.isDir())
        return icon(info.isRoot() ? Drive : Folder);
    // Matching by extension alone leaves the file unread.
    const QMimeType type = m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    if (!type.isDefault()) {
        const QIcon own = CachedThemeIcon(type.iconName(), CachedThemeIcon(type.genericIconName()));
        if (!own.isNull())
            return own;
    }
    return icon(File);
}

TCachedFileIconProvider &FileListIcons()
{
    static TCachedFileIconProvider provider;
    return provider;
}
