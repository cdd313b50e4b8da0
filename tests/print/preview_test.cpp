// The print preview: sheet geometry in each scale mode, page moves, zoom by
// mouse, wheel scrolling, and a real page drawn on the screen.
#include "print/PrintPreviewForm.h"
#include "print/VeEditPrint.h"
#include "print/VeEditPrintPreview.h"

#include "common/QtPrint.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace preview_test {

namespace {

// Each test gets a 200-line document, enough for at least three pages, shown in an 800×600 preview
// form.
class Preview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Default printer values let the preview lay out its pages without a printer.
        m_print.PrinterInfo().FillDefault();
        QStringList lines;
        for (int i = 1; i <= 200; ++i)
            lines << QStringLiteral("echo 'line %1';").arg(i);
        m_print.SetLines(lines);
        // The form is given m_print by pointer and is deleted in TearDown, before m_print itself
        // goes away.
        m_form = new TPrintPreviewForm(&m_print);
        m_form->resize(800, 600);
        m_form->show();
        // Events are processed so the form is shown and laid out before any geometry is read.
        QApplication::processEvents();
    }
    void TearDown() override { delete m_form; }
    TVeEditPrintPreview &Panel() { return *m_form->PreviewPanel(); }

    TVeEditPrint m_print;
    TPrintPreviewForm *m_form = nullptr;
};

} // namespace

TEST_F(Preview, WholePageKeepsTheAspectAndFits)
{
    ASSERT_EQ(Panel().ScaleMode(), pscWholePage);
    const QRect sheet = Panel().SheetRect();
    const QSize client = Panel().viewport()->size();
    // In whole-page mode the sheet keeps at least 12 pixels from each edge of the viewport.
    EXPECT_GE(sheet.left(), 12);
    EXPECT_GE(sheet.top(), 12);
    EXPECT_LE(sheet.right(), client.width() - 12);
    EXPECT_LE(sheet.bottom(), client.height() - 12);
    // The sheet's height-to-width ratio matches the default page's within 1%.
    EXPECT_NEAR(double(sheet.height()) / sheet.width(), 3507.0 / 2481.0, 0.01);
    // The wheel moves nothing in this mode.
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // A wheel turn of two notches leaves the sheet where it was.
    QApplication::sendEvent(Panel().viewport(), &wheel);
    EXPECT_EQ(Panel().SheetRect(), sheet);
}

TEST_F(Preview, PageMovesAndStatusText)
{
    const int pages = m_print.GetPageCount();
    ASSERT_GE(pages, 3);
    EXPECT_EQ(m_form->StatusText(), QStringLiteral("Page: 1 / %1").arg(pages));
    int fired = 0;
    auto previous = Panel().OnPreviewPage;
    // The handler is wrapped so each page change is counted while the form's own handler still
    // runs.
    Panel().OnPreviewPage = [&](int page) {
        ++fired;
        previous(page);
    };
    // Going back from page 1 stays on page 1 but still fires the callback.
    m_form->acPreviousPage->trigger();
    EXPECT_EQ(Panel().PageNumber(), 1);
    EXPECT_EQ(fired, 1);
    m_form->acLastPage->trigger();
    // Next on the last page stays there and fires again, which makes three calls in all.
    m_form->acNextPage->trigger();
    EXPECT_EQ(Panel().PageNumber(), pages);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(m_form->StatusText(), QStringLiteral("Page: %1 / %1").arg(pages));
    // The vertical bar chooses the page in whole-page mode.
    Panel().verticalScrollBar()->setValue(2);
    EXPECT_EQ(Panel().PageNumber(), 2);
}

TEST_F(Preview, MouseZoomsAndTheWheelScrollsInSteps)
{
    Panel().SetScaleMode(pscPageWidth);
    // A left click in page-width mode switches to a user scale of 200%; two more clicks end at
    // 400%.
    QTest::mouseClick(Panel().viewport(), Qt::LeftButton);
    EXPECT_EQ(Panel().ScalePercent(), 200);
    EXPECT_EQ(Panel().ScaleMode(), pscUserScaled);
    QTest::mouseClick(Panel().viewport(), Qt::LeftButton);
    QTest::mouseClick(Panel().viewport(), Qt::LeftButton);
    EXPECT_EQ(Panel().ScalePercent(), 400);
    Panel().SetScalePercent(100);
    // Three right clicks from 100% end at 25%.
    QTest::mouseClick(Panel().viewport(), Qt::RightButton);
    QTest::mouseClick(Panel().viewport(), Qt::RightButton);
    QTest::mouseClick(Panel().viewport(), Qt::RightButton);
    EXPECT_EQ(Panel().ScalePercent(), 25);

    Panel().SetScalePercent(200);
    // Scrolling well down into the page leaves room for the wheel to move the view back up.
    Panel().ScrollVertTo(-600);
    const int y = Panel().ScrollPosition().y();
    ASSERT_LT(y, -300);
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Panel().viewport(), &event);
    };
    // Wheel deltas add up: 60 moves nothing, and the second 60 completes 120 and moves the view by
    // 120 pixels.
    wheel(60);
    EXPECT_EQ(Panel().ScrollPosition().y(), y);
    wheel(60);
    EXPECT_EQ(Panel().ScrollPosition().y(), y + 120);
}

TEST_F(Preview, DrawsTheTextOnTheSheet)
{
    Panel().SetScalePercent(100);
    QApplication::processEvents();
    const QImage shot = m_form->grab().toImage();
    // When the variable names a folder, the shot is saved there for inspection.
    if (qEnvironmentVariableIsSet("VANTORA_SCREENSHOTS"))
        shot.save(qEnvironmentVariable("VANTORA_SCREENSHOTS") + QStringLiteral("/print-preview.png"));
    // The sheet rectangle is in viewport coordinates, so it is moved into the form's, since the
    // grab covers the whole form.
    const QRect sheet = Panel().SheetRect().translated(Panel().viewport()->mapTo(m_form, QPoint(0, 0)));
    int dark = 0;
    // Pixels inside the sheet's border with a grey value below 100 count as text.
    for (int y = sheet.top() + 1; y < std::min(sheet.bottom(), shot.height()); ++y)
        for (int x = sheet.left() + 1; x < std::min(sheet.right(), shot.width()); ++x)
            dark += qGray(shot.pixel(x, y)) < 100;
    EXPECT_GT(dark, 200); // the lines' text
}

} // namespace preview_test
