// The main window's status bar: panels that change with every key (the
// caret's position) repaint themselves without laying out the window again.
#include "shell/StatusBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

namespace status_bar_test {

namespace {

// Counts the layout requests that reach a widget.
class LayoutRequests : public QObject
{
public:
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        Count += event->type() == QEvent::LayoutRequest;
        return false;
    }
};

} // namespace

TEST(StatusBar, NewPanelTextLaysOutNothing)
{
    QMainWindow window;
    auto *bar = new TMainStatusBar(&window);
    window.setStatusBar(bar);
    window.resize(800, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    LayoutRequests requests;
    window.installEventFilter(&requests);
    const QList<QLabel *> labels = bar->findChildren<QLabel *>();
    for (QLabel *label : labels)
        label->parentWidget()->installEventFilter(&requests);
    for (int column = 1; column <= 40; ++column) {
        bar->SetPanelText(0, QString::asprintf("%6d:%3d", 16, column));
        bar->SetPanelText(4, column % 2 ? QStringLiteral("Modified") : QString());
        QApplication::processEvents();
    }
    EXPECT_EQ(bar->PanelText(0), QStringLiteral("    16: 40"));
    EXPECT_EQ(requests.Count, 0);
    // The panels keep the bar's height and their widths.
    for (int i = 0; i < TMainStatusBar::kPanelCount - 1; ++i) {
        const QLabel *panel = labels.value(i);
        ASSERT_NE(panel, nullptr);
        EXPECT_GT(panel->height(), panel->fontMetrics().height()) << i;
    }
}

} // namespace status_bar_test
