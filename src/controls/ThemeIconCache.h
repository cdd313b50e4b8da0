#pragma once
// The icon theme's pictures, each name looked up once while the theme stays
// the same. The toolkit keeps only the last hundred names it was asked for;
// a program with a few hundred actions and file lists asks for more, and each
// name dropped from there is looked up again through every folder of the
// theme (hundreds of file tests a name where the theme has no index).

#include <QFileIconProvider>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QStyle>

// The theme's picture of name; a null icon where the theme has none.
QIcon CachedThemeIcon(const QString &name);
// The theme's picture of name, else fallback.
QIcon CachedThemeIcon(const QString &name, const QIcon &fallback);
// The style's standard picture, asked for once.
QIcon CachedStyleIcon(QStyle::StandardPixmap pixmap);
// Starts reading the names of the theme's pictures on a thread of their own,
// so that they are there when the first window asks for its pictures.
void StartReadingThemeIcons();
// Whether the theme has a picture of that very name (not of a shorter one).
bool HasCachedThemeIcon(const QString &name);

// The pictures of files and folders in file lists through the cache above:
// a file's type is told by its name alone, without reading it. File lists
// ask for pictures from their reading threads too.
class TCachedFileIconProvider : public QFileIconProvider
{
public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo &info) const override;
    // A file's type as the list's Type column shows it, told by its name
    // where the name tells it.
    QString type(const QFileInfo &info) const override;

private:
    mutable QMutex m_lock;
    mutable QHash<int, QIcon> m_types;
    mutable QHash<QString, QString> m_typeNames;
    QMimeDatabase m_mimeTypes;
};

// The one provider of the program's file lists; it outlives them.
TCachedFileIconProvider &FileListIcons();
