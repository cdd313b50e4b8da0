// An icon made on first use: nothing is made while it is only handed around,
// it is made once for all its copies, and it then draws and answers as the
// icon it stands for, a null one included.

#include "controls/LazyIcon.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

namespace lazy_icon_test {

namespace {

QIcon RedSquare()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    QIcon icon(picture);
    return icon;
}

TEST(LazyIconTest, IsMadeOnceWhenFirstDrawnAndThenDrawsAsTheIconItStandsFor)
{
    int made = 0;
    const QIcon lazy = LazyIcon([&made] {
        ++made;
        return RedSquare();
    });
    QAction action;
    action.setIcon(lazy);
    const QIcon copy = action.icon();
    EXPECT_EQ(made, 0) << "handed around, not drawn";

    const QImage drawn = copy.pixmap(QSize(16, 16)).toImage();
    EXPECT_EQ(made, 1);
    ASSERT_EQ(drawn.size(), QSize(16, 16));
    EXPECT_EQ(drawn.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(lazy.actualSize(QSize(32, 32)), QSize(16, 16));
    EXPECT_EQ(lazy.availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_FALSE(lazy.isNull());
    EXPECT_EQ(made, 1) << "every copy shares the one made icon";
}

TEST(LazyIconTest, AnswersForANullIcon)
{
    EXPECT_TRUE(LazyIcon([] { return QIcon(); }).isNull());
    EXPECT_TRUE(LazyIcon([] { return QIcon(); }).pixmap(QSize(16, 16)).isNull());
}

} // namespace

namespace {

QString WritePicture(const QString &path, int side, Qt::GlobalColor colour)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

QColor CentreOf(const QPixmap &picture)
{
    const QImage image = picture.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

TEST(UnkeptFileIconTest, GivesEachSizeFromItsFileAndReadsTheFileEachTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = WritePicture(dir.filePath("16.png"), 16, Qt::red);
    const QString large = WritePicture(dir.filePath("32.png"), 32, Qt::blue);
    const QIcon icon = UnkeptFileIcon({{QSize(32, 32), large}, {QSize(16, 16), small}});
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));

    struct TCase {
        int Asked;
        int Given;
        QColor Colour;
    };
    // Between the files' sizes the larger is scaled down; past the largest it is given as it is.
    for (const TCase &c : {TCase{16, 16, Qt::red}, TCase{24, 24, Qt::blue}, TCase{32, 32, Qt::blue},
                           TCase{64, 32, Qt::blue}, TCase{8, 8, Qt::red}}) {
        const QPixmap picture = icon.pixmap(QSize(c.Asked, c.Asked));
        EXPECT_EQ(picture.size(), QSize(c.Given, c.Given)) << c.Asked;
        EXPECT_EQ(CentreOf(picture), c.Colour) << c.Asked;
        EXPECT_EQ(icon.actualSize(QSize(c.Asked, c.Asked)), QSize(c.Given, c.Given)) << c.Asked;
    }
    // Nothing read is kept: a changed file shows at once.
    WritePicture(small, 16, Qt::green);
    EXPECT_EQ(CentreOf(icon.pixmap(QSize(16, 16))), QColor(Qt::green));
    // A disabled picture is the style's greyed one.
    EXPECT_NE(CentreOf(icon.pixmap(QSize(16, 16), QIcon::Disabled)), QColor(Qt::green));
    EXPECT_TRUE(UnkeptFileIcon({}).isNull());
}

} // namespace lazy_icon_test
