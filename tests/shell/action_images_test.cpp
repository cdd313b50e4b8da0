// The pictures of the main window's actions and the program's icon: every
// action of the tool bar and the menus has one, whether or not the desktop
// has an icon theme, and the program shows its own icon.

#include "shell/MainForm.h"

#include "platform/Paths.h"
#include "settings/MessageBoxes.h"
#include "shell/Startup.h"

#include "common/QtPrint.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <memory>

namespace action_images_test {

namespace {

// Runs every test three times with a process-wide icon theme: none at all, "hicolor" or "Adwaita".
// SetUp sends settings to a temporary folder, answers every message with OK, and saves the theme
// state. It also clears the application icon and builds a main window, and TearDown undoes these
// steps in reverse. The tests then check that the window's actions and the program's icon got
// their pictures.
class ActionImagesTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        // The temporary folder becomes XDG_CONFIG_HOME, so the window reads and writes its
        // settings there and not in the user's own.
        ASSERT_TRUE(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // Answering mrOk at once keeps a message box from blocking the test; the old presenter
        // comes back in TearDown.
        m_previousPresenter =
            SetMessagePresenter([](TMessageKind, const QString &, const QString &) { return int(mrOk); });
        // Theme name and search paths belong to the whole process, so they are kept here and
        // restored for the tests that follow.
        m_previousTheme = QIcon::themeName();
        m_previousSearchPaths = QIcon::themeSearchPaths();
        // No theme at all, or the freedesktop default theme where there is one.
        if (QByteArray(GetParam()).isEmpty())
            QIcon::setThemeSearchPaths({m_config.path()});
        // With the empty parameter the only search path is the empty temporary folder, so no theme
        // can be found.
        QIcon::setThemeName(QString::fromLatin1(GetParam()));
        // Cleared, so that any window icon seen later was set by building this form.
        QApplication::setWindowIcon(QIcon());
        m_form = std::make_unique<TMainForm>(ProgramFolder());
    }

    void TearDown() override
    {
        // The form goes first, while the theme it was built with is still in place.
        m_form.reset();
        QIcon::setThemeSearchPaths(m_previousSearchPaths);
        QIcon::setThemeName(m_previousTheme);
        SetMessagePresenter(m_previousPresenter);
    }

    // Every item of a menu and its submenus, separators left out.
    static void Collect(QMenu *menu, QList<QAction *> &items)
    {
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            items.append(action);
            if (action->menu())
                Collect(action->menu(), items);
        }
    }

    QTemporaryDir m_config;
    std::unique_ptr<TMainForm> m_form;
    TMessagePresenter m_previousPresenter;
    QString m_previousTheme;
    QStringList m_previousSearchPaths;
};

TEST_P(ActionImagesTest, EveryToolBarAndMenuActionHasAPicture)
{
    ASSERT_FALSE(m_form->TerminateRequested());
    QToolBar *toolBar = m_form->findChild<QToolBar *>(QStringLiteral("ToolBar"));
    ASSERT_NE(toolBar, nullptr);
    int buttons = 0;
    for (QAction *action : toolBar->actions()) {
        if (action->isSeparator())
            continue;
        ++buttons;
        EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
        // A non-null icon may still draw nothing, so a 16-pixel picture is rendered too.
        EXPECT_FALSE(action->icon().pixmap(16, 16).isNull()) << action->objectName().toStdString();
        auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }
    // The count guards against buttons that were added or lost.
    EXPECT_EQ(buttons, 28);

    QList<QAction *> items;
    for (QAction *top : m_form->menuBar()->actions())
        Collect(top->menu(), items);
    // Pop-up menus owned directly by the window, outside the menu bar, are checked as well.
    for (QMenu *popup : m_form->findChildren<QMenu *>())
        if (popup->parent() == m_form.get())
            Collect(popup, items);
    // A lower bound, so that a walk that found almost nothing cannot pass.
    EXPECT_GT(items.size(), 100);
    for (QAction *item : items) {
        const std::string name = (item->objectName() + u' ' + item->text()).toStdString();
        EXPECT_FALSE(item->icon().isNull()) << name;
        // A checkable item shows its check mark in the menu, the others their picture.
        EXPECT_EQ(item->isIconVisibleInMenu(), !item->isCheckable()) << name;
    }
}

TEST_P(ActionImagesTest, TheProgramShowsItsOwnIcon)
{
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(m_form->windowIcon().isNull());
    // The program's drawing rendered at 32 pixels (edges differ by rounding only).
    const QImage shipped(Paths.DataPath + QStringLiteral("icons/32x32/vantora.png"));
    ASSERT_FALSE(shipped.isNull());
    // Both images are brought to ARGB32, so that pixel() reads the same layout on each side.
    const QImage shown = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage expected = shipped.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), expected.size());
    int different = 0;
    // A pixel counts as different when any channel differs by more than 3: red 200 against 204
    // counts, 200 against 203 does not.
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            different += std::abs(qRed(shown.pixel(x, y)) - qRed(expected.pixel(x, y))) > 3 ||
                         std::abs(qGreen(shown.pixel(x, y)) - qGreen(expected.pixel(x, y))) > 3 ||
                         std::abs(qBlue(shown.pixel(x, y)) - qBlue(expected.pixel(x, y))) > 3 ||
                         std::abs(qAlpha(shown.pixel(x, y)) - qAlpha(expected.pixel(x, y))) > 3;
    EXPECT_EQ(different, 0);
    // The icon must carry a small and a large size besides the 32-pixel one.
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(256, 256)));
}

// The empty name stands for no theme at all.
INSTANTIATE_TEST_SUITE_P(Themes, ActionImagesTest, ::testing::Values("", "hicolor", "Adwaita"));

} // namespace

} // namespace action_images_test
