#include "controls/ThemeIconCache.h"

#include <QApplication>

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <future>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Themes keep their pictures two or three folders down.
constexpr int kMaxThemeDepth = 8;

// Where the toolkit looks for pictures; asked of it on the main thread.
struct TThemePlaces {
    QStringList Roots;
    QStringList Themes;
    QStringList FallbackFolders;
};

struct TThemeIcons {
    QMutex Lock;
    QString Theme;
    QHash<QString, QIcon> Icons;
    // The names of the picture files of the themes the toolkit looks in,
    // each folder read once: a name found in none of them is no picture,
    // and the toolkit is not asked to test every folder for it.
    QSet<QString> Files;
    bool FilesRead = false;
    bool AskAlways = false;
    // The names being read on a thread of their own, from the start.
    std::future<QSet<QString>> Reading;
};

TThemePlaces CurrentPlaces()
{
    return {QIcon::themeSearchPaths(),
            {QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")},
            QIcon::fallbackSearchPaths()};
}

// The themes the toolkit looks in: the current one, the ones it inherits
// from (its index.theme says), and the fallback theme.
QStringList SearchedThemes(const QStringList &roots, QStringList themes)
{
    for (qsizetype i = 0; i < themes.size(); ++i) {
        for (const QString &root : roots) {
            QFile index(root + QLatin1Char('/') + themes[i] + QStringLiteral("/index.theme"));
            if (!index.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : index.readAll().split('\n'))
                if (line.startsWith("Inherits="))
                    for (const QByteArray &parent : line.mid(9).trimmed().split(','))
                        if (!parent.trimmed().isEmpty() && !themes.contains(QString::fromUtf8(parent.trimmed())))
                            themes.append(QString::fromUtf8(parent.trimmed()));
            break;
        }
    }
    themes.removeAll(QString());
    return themes;
}

// Every picture file below folder, by its name without extension. Read with
// the system's folder calls, which tell a folder from a file as they list
// them: the toolkit's iterator asks about each entry again and resolves its
// path, several times slower on a theme of some hundred folders, read while
// the program starts. Hidden entries are skipped; the depth bounds a folder
// link that leads back up.
void AddFiles(QSet<QString> &files, const QString &folder, int depth = 0)
{
    const QByteArray path = QFile::encodeName(folder);
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.')
            continue;
        bool isDir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info;
            const QByteArray target = path + '/' + name;
            if (::stat(target.constData(), &info) != 0)
                continue; // a dangling link
            isDir = S_ISDIR(info.st_mode);
        }
        const QString entryName = QFile::decodeName(name);
        if (isDir) {
            if (depth < kMaxThemeDepth)
                AddFiles(files, folder + QLatin1Char('/') + entryName, depth + 1);
            continue;
        }
        const qsizetype dot = entryName.lastIndexOf(QLatin1Char('.'));
        files.insert(dot > 0 ? entryName.left(dot) : entryName);
    }
    ::closedir(dir);
}

// Pictures built into the program are left to the toolkit.
bool HasBuiltInRoot(const QStringList &roots)
{
    for (const QString &root : roots)
        if (root.startsWith(QLatin1Char(':')) && QFileInfo(root).isDir())
            return true;
    return false;
}

QSet<QString> ReadIconFiles(const TThemePlaces &places)
{
    QSet<QString> files;
    for (const QString &theme : SearchedThemes(places.Roots, places.Themes))
        for (const QString &root : places.Roots)
            if (!root.startsWith(QLatin1Char(':')))
                AddFiles(files, root + QLatin1Char('/') + theme);
    for (const QString &folder : places.FallbackFolders)
        AddFiles(files, folder);
    return files;
}

// Whether a theme may have a picture of name: the toolkit also takes the
// name shortened at its dashes ("text-x-generic", "text-x", "text").
bool MayHave(const TThemeIcons &cache, const QString &name)
{
    if (cache.AskAlways)
        return true;
    for (qsizetype end = name.size(); end > 0; end = name.lastIndexOf(QLatin1Char('-'), end - 1))
        if (cache.Files.contains(name.left(end)))
            return true;
    return false;
}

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
    const QString theme = QIcon::themeName();
    QMutexLocker lock(&cache.Lock);
    if (cache.Theme != theme) {
        cache.Theme = theme;
        cache.Icons.clear();
    }
    if (!cache.FilesRead) {
        cache.AskAlways = HasBuiltInRoot(QIcon::themeSearchPaths());
        cache.Files = cache.Reading.valid() ? cache.Reading.get() : ReadIconFiles(CurrentPlaces());
        cache.FilesRead = true;
    }
    auto found = cache.Icons.constFind(name);
    if (found == cache.Icons.constEnd())
        found = cache.Icons.insert(name, MayHave(cache, name) ? QIcon::fromTheme(name) : QIcon());
    return *found;
}

QIcon CachedThemeIcon(const QString &name, const QIcon &fallback)
{
    const QIcon icon = CachedThemeIcon(name);
    return icon.isNull() ? fallback : icon;
}

void StartReadingThemeIcons()
{
    TThemeIcons &cache = Cache();
    QMutexLocker lock(&cache.Lock);
    if (!cache.FilesRead && !cache.Reading.valid())
        cache.Reading = std::async(std::launch::async, ReadIconFiles, CurrentPlaces());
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
    const QMimeType type = m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    if (!type.isDefault()) {
        const QIcon own = CachedThemeIcon(type.iconName(), CachedThemeIcon(type.genericIconName()));
        if (!own.isNull())
            return own;
    }
    return icon(File);
}

QString TCachedFileIconProvider::type(const QFileInfo &info) const
{
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType type = m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    if (type.isDefault())
        return QFileIconProvider::type(info); // the contents tell
    QMutexLocker lock(&m_lock);
    auto found = m_typeNames.constFind(type.name());
    if (found == m_typeNames.constEnd())
        found = m_typeNames.insert(type.name(), type.comment().isEmpty() ? type.name() : type.comment());
    return *found;
}

TCachedFileIconProvider &FileListIcons()
{
    static TCachedFileIconProvider provider;
    return provider;
}

namespace {

// The style reads its pictures at every size it has, up to 128 pixels, at
// once; the program shows them on tool bars and in lists. Only the pictures
// up to twice that size (in device pixels) are kept: every size shown is
// drawn from the same picture as before. An icon without pictures of fixed
// sizes (a drawing) is kept as it is.
QIcon WithoutLargePictures(const QIcon &icon)
{
    const int largest = int(std::ceil(32 * qApp->devicePixelRatio()));
    bool dropped = false;
    QIcon kept;
    for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            QList<QSize> sizes = icon.availableSizes(mode, state);
            std::sort(sizes.begin(), sizes.end(),
                      [](const QSize &a, const QSize &b) { return a.width() * a.height() < b.width() * b.height(); });
            for (qsizetype i = 0; i < sizes.size(); ++i) {
                if (i > 0 && (sizes[i].width() > largest || sizes[i].height() > largest)) {
                    dropped = true;
                    continue;
                }
                kept.addPixmap(icon.pixmap(sizes[i], 1.0, mode, state), mode, state);
            }
        }
    }
    return dropped && !kept.availableSizes().isEmpty() ? kept : icon;
}

} // namespace

QIcon CachedStyleIcon(QStyle::StandardPixmap pixmap)
{
    static QMutex lock;
    static QHash<int, QIcon> icons;
    QMutexLocker locker(&lock);
    auto found = icons.constFind(int(pixmap));
    if (found == icons.constEnd())
        found = icons.insert(int(pixmap), WithoutLargePictures(QApplication::style()->standardIcon(pixmap)));
    return *found;
}
