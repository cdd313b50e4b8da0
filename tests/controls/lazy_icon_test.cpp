// An icon made on first use: nothing is made while it is only handed around,
// it is made once for all its copies, and it then draws and answers as the
// icon it stands for, a null one included.

#include "controls/LazyIcon.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QAction>
#include <QImage>
#include <QPixmap>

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

} // namespace lazy_icon_test
