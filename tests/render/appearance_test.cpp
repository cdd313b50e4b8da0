/*
 * Exercises the editor's appearance helpers by painting into in-memory images and counting change
 * events. Colour and bookmark option objects are driven through their setters and `Assign`. The
 * bookmark test relies on an image list telling every option object that references it when the
 * list is destroyed. The shared internal picture strip is counted through `LoadedCount`. Glyph and
 * gradient drawing are checked pixel by pixel against the source images or computed colours.
 */
#include "render/ImageList.h"
#include "render/VeBookMarkOpt.h"
#include "render/VeDrawGradient.h"
#include "render/VeEditBitmaps.h"
#include "render/VeGlyph.h"
#include "render/VeInternalImage.h"
#include "render/VeQtColor.h"
#include "render/VeSelectedColor.h"
#include "platform/MulDiv.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace appearance_test {

namespace {

// An opaque RGB32 image of one colour, so `pixelColor` comparisons against plain `QColor` values
// are exact, with no alpha.
QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

TEST(SelectedColor, DefaultsChangesAndAssign)
{
    TVeSelectedColor colors;
    EXPECT_EQ(colors.Background(), clHighlight);
    EXPECT_EQ(colors.Foreground(), clHighlightText);
    int changes = 0;
    colors.OnChange = [&](TVeSelectedColor *sender) {
        EXPECT_EQ(sender, &colors);
        ++changes;
    };
    // Setting the value already held fires nothing: only the navy background and the first yellow
    // foreground count, giving 2.
    colors.SetBackground(clHighlight);
    EXPECT_EQ(changes, 0);
    colors.SetBackground(clNavy);
    colors.SetForeground(clYellow);
    colors.SetForeground(clYellow);
    EXPECT_EQ(changes, 2);

    TVeSelectedColor copy;
    int copyChanges = 0;
    copy.OnChange = [&](TVeSelectedColor *) { ++copyChanges; };
    // `Assign` takes both colours but fires the copy's `OnChange` just once.
    copy.Assign(colors);
    EXPECT_EQ(copyChanges, 1);
    EXPECT_EQ(copy.Background(), clNavy);
    EXPECT_EQ(copy.Foreground(), clYellow);
}

TEST(BookMarkOpt, DefaultsAndTheImageListReference)
{
    TVeBookMarkOpt options;
    EXPECT_EQ(options.BookmarkImages(), nullptr);
    EXPECT_TRUE(options.DrawBookmarksFirst());
    EXPECT_TRUE(options.EnableKeys());
    EXPECT_TRUE(options.GlyphsVisible());
    EXPECT_EQ(options.LeftMargin(), 2);
    EXPECT_EQ(options.Xoffset(), 12);

    int changes = 0;
    options.OnChange = [&](TVeBookMarkOpt *) { ++changes; };
    // 12 is already the default Xoffset, so only the left margin and the keys flag count as
    // changes.
    options.SetXoffset(12);
    options.SetLeftMargin(5);
    options.SetEnableKeys(false);
    EXPECT_EQ(changes, 2);

    auto list = std::make_unique<TImageList>(12, 12);
    options.SetBookmarkImages(list.get());
    // The same list a second time is no change, so the count goes from 2 to 3, not 4.
    options.SetBookmarkImages(list.get());
    EXPECT_EQ(changes, 3);

    TVeBookMarkOpt copy;
    copy.Assign(options);
    EXPECT_EQ(copy.BookmarkImages(), list.get());
    EXPECT_EQ(copy.LeftMargin(), 5);
    EXPECT_FALSE(copy.EnableKeys());

    // The list goes away: both references drop it and the owner hears of it.
    int copyChanges = 0;
    copy.OnChange = [&](TVeBookMarkOpt *) { ++copyChanges; };
    // Destroying the list clears the reference in the original and in the copy made by `Assign`,
    // and each fires its own `OnChange` once.
    list.reset();
    EXPECT_EQ(options.BookmarkImages(), nullptr);
    EXPECT_EQ(copy.BookmarkImages(), nullptr);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(copyChanges, 1);

    // A list set and replaced no longer reaches an option object when destroyed.
    auto first = std::make_unique<TImageList>(8, 8);
    auto second = std::make_unique<TImageList>(8, 8);
    options.SetBookmarkImages(first.get());
    options.SetBookmarkImages(second.get());
    changes = 0;
    // `options` moved on to `second`, so destroying `first` must neither clear its reference nor
    // fire a change.
    first.reset();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(options.BookmarkImages(), second.get());
}

TEST(InternalImage, SharedStripOfPictures)
{
    // Counts below assume no strip is still loaded from an earlier test.
    ASSERT_EQ(TVeInternalImage::LoadedCount(), 0);
    {
        TVeInternalImage bookmarks(QStringLiteral("VeEditInternalImages"), 10);
        TVeInternalImage again(QStringLiteral("veeditinternalimages"), 10);
        EXPECT_EQ(TVeInternalImage::LoadedCount(), 1) << "one entry per upper-case name";
        const QImage strip = LoadVeEditBitmap(QStringLiteral("VeEditInternalImages"));
        // The strip holds ten pictures and the width rounds to nearest: a 105-pixel strip gives
        // (105 + 5) / 10 = 11.
        EXPECT_EQ(bookmarks.Width(), (strip.width() + 5) / 10);
        EXPECT_EQ(bookmarks.Height(), strip.height());

        // Picture 3 lands at (x, y) pixel for pixel; a line taller than the
        // picture centres it.
        const int lineHeight = bookmarks.Height() + 4;
        QImage canvas(40, lineHeight, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            bookmarks.Draw(painter, 3, 5, 0, lineHeight);
            // Index 10 is past pictures 0 to 9, so columns 20 to 39 must stay fully transparent.
            bookmarks.Draw(painter, 10, 20, 0, lineHeight); // out of range: nothing
        }
        const int w = bookmarks.Width();
        for (int y = 0; y < bookmarks.Height(); ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(canvas.pixel(5 + x, 2 + y), strip.pixel(3 * w + x, y)) << x << "," << y;
        for (int y = 0; y < lineHeight; ++y)
            for (int x = 20; x < 40; ++x)
                ASSERT_EQ(qAlpha(canvas.pixel(x, y)), 0);

        // A line lower than the picture shows its middle rows.
        QImage low(w, 6, QImage::Format_ARGB32_Premultiplied);
        low.fill(Qt::transparent);
        {
            QPainter painter(&low);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            bookmarks.Draw(painter, 0, 0, 0, 6);
        }
        // With a 6-row line the first row shown is (Height - 6) / 2; a picture 11 rows high would
        // start at strip row 2.
        const int top = (bookmarks.Height() - 6) / 2;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(low.pixel(x, y), strip.pixel(x, top + y));
    }
    EXPECT_EQ(TVeInternalImage::LoadedCount(), 0) << "freed with its last user";

    try {
        // An unknown name throws `EResNotFound` and must leave no loaded entry behind.
        TVeInternalImage missing(QStringLiteral("NoSuchPicture"), 2);
        FAIL() << "expected EResNotFound";
    } catch (const EResNotFound &e) {
        EXPECT_STREQ(e.what(), "Resource NoSuchPicture not found");
    }
    EXPECT_EQ(TVeInternalImage::LoadedCount(), 0);
}

TEST(Glyph, MaskColourAndVerticalPlacement)
{
    // The built-in wrap mark: its pure green is transparent.
    TVeGlyph wrapped(QStringLiteral("VeEditWrapped"), clLime);
    ASSERT_GT(wrapped.Width(), 0);
    QImage canvas = filled(20, 20, Qt::white);
    {
        QPainter painter(&canvas);
        // Any pure green pixel left would mean the `clLime` mask failed; the black count proves
        // the mark itself was drawn.
        wrapped.Draw(painter, 2, 0, 20);
    }
    int ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const QColor c = canvas.pixelColor(x, y);
            ASSERT_NE(c, QColor(0, 255, 0)) << x << "," << y;
            ink += c == QColor(Qt::black);
        }
    EXPECT_GT(ink, 5);

    // A user picture replaces it; with a mask colour that colour is left out.
    TVeGlyph glyph(QStringLiteral("VeEditWrapped"), clLime);
    int changes = 0;
    glyph.OnChange = [&](TVeGlyph *) { ++changes; };
    QImage picture = filled(4, 10, Qt::red);
    for (int y = 0; y < 10; ++y)
        picture.setPixelColor(0, y, Qt::blue);
    for (int x = 0; x < 4; ++x)
        picture.setPixelColor(x, 0, Qt::black); // marks the top row
    glyph.SetGlyph(picture);
    glyph.SetGlyph(picture);
    glyph.SetMaskColor(clBlue);
    // Repeated `SetGlyph` and `SetMaskColor` calls with unchanged values add no events, hence 2.
    glyph.SetMaskColor(clBlue);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(glyph.Width(), 4);

    // Taller than the line: its middle rows from y on.
    canvas = filled(10, 10, Qt::white);
    {
        QPainter painter(&canvas);
        // A 10-row picture on a 4-row line from y 1 shows rows (10 - 4) / 2 = 3 to 6. So neither
        // the black top row nor white canvas rows 0 and 5 are touched, and the blue column 0 is
        // masked.
        glyph.Draw(painter, 3, 1, 4);
    }
    EXPECT_EQ(canvas.pixelColor(3, 1), QColor(Qt::white)) << "masked column";
    EXPECT_EQ(canvas.pixelColor(4, 1), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(4, 4), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(4, 5), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(4, 0), QColor(Qt::white));

    // Lower than the line: centred, the whole picture.
    canvas = filled(10, 20, Qt::white);
    {
        QPainter painter(&canvas);
        // A 16-row line centres the 10-row picture at (16 - 10) / 2 = 3: black top row at y 3,
        // last red row at 12.
        glyph.Draw(painter, 0, 0, 16);
    }
    EXPECT_EQ(canvas.pixelColor(1, 3), QColor(Qt::black)); // top row at (16 - 10) / 2
    EXPECT_EQ(canvas.pixelColor(1, 12), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(1, 13), QColor(Qt::white));

    // Assign copies by value.
    TVeGlyph copy;
    EXPECT_EQ(copy.Width(), 0);
    copy.Assign(glyph);
    // Changing the original afterwards must leave the copy's picture, mask and internal glyph
    // unchanged.
    glyph.SetGlyph(filled(7, 7, Qt::green));
    EXPECT_EQ(copy.Width(), 4);
    EXPECT_EQ(copy.MaskColor(), clBlue);
    EXPECT_EQ(copy.InternalMaskColor(), clLime);
    EXPECT_FALSE(copy.InternalGlyph().isNull());
    canvas = filled(10, 10, Qt::white);
    {
        QPainter painter(&canvas);
        copy.Draw(painter, 0, 0, 10);
        TVeGlyph nothing;
        // A default glyph has no picture, so x 5 onwards stays white, while the copy's blue column
        // 0 is still masked out.
        nothing.Draw(painter, 5, 0, 10); // no picture: nothing drawn
    }
    EXPECT_EQ(canvas.pixelColor(2, 5), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(0, 5), QColor(Qt::white)) << "the copy keeps its mask";
    EXPECT_EQ(canvas.pixelColor(6, 5), QColor(Qt::white));
}

TEST(Gradient, BandsAndColours)
{
    const int width = 300;
    // Horizontal gradient (last argument true) across a 300 by 3 strip; `countBands` adds one per
    // colour change along the middle row.
    const auto bandsOf = [&](int steps, TColor from, TColor to) {
        QImage image = filled(width, 3, Qt::white);
        {
            QPainter painter(&image);
            VeDrawGradient(painter, from, to, steps, QRect(0, 0, width, 3), true);
        }
        return image;
    };
    const auto countBands = [&](const QImage &image) {
        int bands = 1;
        for (int x = 1; x < image.width(); ++x)
            bands += image.pixel(x, 1) != image.pixel(x - 1, 1);
        return bands;
    };
    // Black to red: every band a different colour.
    EXPECT_EQ(countBands(bandsOf(1, clBlack, clRed)), 2);
    EXPECT_EQ(countBands(bandsOf(1000, clBlack, clRed)), 256);
    const QImage four = bandsOf(4, clBlack, RGBColor(90, 30, 255));
    for (int i = 0; i < 4; ++i) {
        // Band i spans `MulDiv(i, 300, 4)` up to the next band start, e.g. 75 to 149 for i = 1.
        // Its colour is i/3 of the way to the end colour, so band 1 is (30, 10, 85) and band 3 the
        // end colour itself.
        const int from = MulDiv(i, width, 4), to = MulDiv(i + 1, width, 4);
        const QColor want(MulDiv(i, 90, 3), MulDiv(i, 30, 3), MulDiv(i, 255, 3));
        EXPECT_EQ(four.pixelColor(from, 1), want) << "band " << i;
        EXPECT_EQ(four.pixelColor(to - 1, 1), want) << "band " << i;
    }
    // System colours are resolved; vertical bands run down the rectangle.
    QImage tall = filled(5, 100, Qt::black);
    {
        QPainter painter(&tall);
        // Two vertical bands over rows 10 to 89: rows 10 to 49 get `clWindow`, resolved like
        // `VeQColor` does, and rows 50 to 89 black.
        VeDrawGradient(painter, clWindow, clBlack, 2, QRect(1, 10, 3, 80), false);
    }
    EXPECT_EQ(tall.pixelColor(2, 10), VeQColor(clWindow));
    EXPECT_EQ(tall.pixelColor(2, 49), VeQColor(clWindow));
    EXPECT_EQ(tall.pixelColor(2, 50), QColor(Qt::black));
    EXPECT_EQ(tall.pixelColor(0, 20), QColor(Qt::black)) << "outside the rectangle";
    EXPECT_EQ(tall.pixelColor(2, 9), QColor(Qt::black)) << "above the rectangle";
    EXPECT_EQ(VeQColor(clWindow), QColor(Qt::white));

    // Only the bands that reach into the visible part are drawn (a paint of
    // a few rows of a tall gutter): four of 20 pixels, the second one seen.
    QImage part = filled(5, 100, Qt::green);
    {
        QPainter painter(&part);
        // Visible rows are 35 to 44. Of the four 20-row bands starting at 10, 30, 50 and 70, only
        // the one at 30 reaches them, and it is filled whole from 30 to 49 in 1/3 of 255 = 85
        // blue.
        VeDrawGradient(painter, clBlack, RGBColor(0, 0, 255), 4, QRect(1, 10, 3, 80), false, QRect(0, 35, 5, 10));
    }
    EXPECT_EQ(part.pixelColor(2, 30), QColor(0, 0, 85)) << "the band in view, whole";
    EXPECT_EQ(part.pixelColor(2, 49), QColor(0, 0, 85));
    EXPECT_EQ(part.pixelColor(2, 29), QColor(Qt::green)) << "a band above the visible part";
    EXPECT_EQ(part.pixelColor(2, 50), QColor(Qt::green)) << "a band below it";
}

} // namespace appearance_test
