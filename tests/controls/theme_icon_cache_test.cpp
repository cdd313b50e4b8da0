// The theme's pictures as the cache finds them in a small theme on disk: its
// own pictures, its parent theme's reached through a folder link, a link that
// leads back up, hidden files and names the theme does not have.

#include "controls/ThemeIconCache.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

namespace theme_icon_cache_test {

namespace {

void WriteText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void WritePicture(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path, "PNG"));
}

TEST(ThemeIconCacheTest, FindsThePicturesOfTheThemeAndItsParentsOnly)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir themes(root.path());
    WriteText(themes.filePath("own/index.theme"),
              "[Icon Theme]\nName=Own\nInherits=parent\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\n");
    WritePicture(themes.filePath("own/16x16/apps/own-picture.png"));
    WritePicture(themes.filePath("own/16x16/apps/.hidden-picture.png"));
    // A link back up to the theme's own folder: the reading ends all the same.
    ASSERT_TRUE(QFile::link(themes.filePath("own"), themes.filePath("own/16x16/loop")));
    WriteText(themes.filePath("parent/index.theme"),
              "[Icon Theme]\nName=Parent\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\n");
    // The parent's pictures sit in a folder that its theme folder links to.
    WritePicture(themes.filePath("shared/actions/linked-picture.png"));
    ASSERT_TRUE(QFile::link(themes.filePath("shared"), themes.filePath("parent/16x16")));
    // A theme nobody inherits from is not read.
    WriteText(themes.filePath("other/index.theme"),
              "[Icon Theme]\nName=Other\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\n");
    WritePicture(themes.filePath("other/16x16/apps/other-picture.png"));

    QIcon::setThemeSearchPaths({root.path()});
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName(QStringLiteral("own"));
    // The names are read on a thread of their own, as when the program starts.
    StartReadingThemeIcons();

    const struct {
        const char *Name;
        bool Found;
    } cases[] = {
        {"own-picture", true},    {"linked-picture", true},   {"no-such-picture", false},
        {"other-picture", false}, {".hidden-picture", false},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Name);
        EXPECT_EQ(HasCachedThemeIcon(QString::fromLatin1(test.Name)), test.Found);
    }
    const QIcon fallback(QPixmap(8, 8));
    EXPECT_EQ(CachedThemeIcon(QStringLiteral("linked-picture"), fallback).name(), QStringLiteral("linked-picture"));
    EXPECT_EQ(CachedThemeIcon(QStringLiteral("no-such-picture"), fallback).cacheKey(), fallback.cacheKey());
}

} // namespace

// The program shows them at 16 pixels (tool bars, lists), in any case at no more than 32.
TEST(ThemeIconCacheTest, StyleIconsDrawAsTheStylesOwnAtTheSizesShown)
{
    for (const QStyle::StandardPixmap standard :
         {QStyle::SP_DirIcon, QStyle::SP_DriveNetIcon, QStyle::SP_BrowserReload, QStyle::SP_FileIcon}) {
        const QIcon own = QApplication::style()->standardIcon(standard);
        const QIcon cached = CachedStyleIcon(standard);
        for (const int side : {12, 16, 22, 24, 32})
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected})
                for (const QIcon::State state : {QIcon::Off, QIcon::On})
                    EXPECT_EQ(cached.pixmap(QSize(side, side), 1.0, mode, state).toImage(),
                              own.pixmap(QSize(side, side), 1.0, mode, state).toImage())
                        << int(standard) << " " << side << " " << int(mode) << " " << int(state);
    }
}

} // namespace theme_icon_cache_test
