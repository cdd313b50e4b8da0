#include "render/VeEditBitmaps.h"

#include <QPainter>

namespace {

// Digits 0..9 in a 3 x 5 pixel font, one row of three bits per entry.
constexpr unsigned char kDigits[10][5] = {
    {07, 05, 05, 05, 07}, {02, 06, 02, 02, 07}, {07, 01, 07, 04, 07}, {07, 01, 07, 01, 07}, {05, 05, 07, 01, 01},
    {07, 04, 07, 01, 07}, {07, 04, 07, 05, 07}, {07, 01, 02, 02, 02}, {07, 05, 07, 05, 07}, {07, 05, 07, 01, 07},
};

constexpr int kBookmarkWidth = 12;
constexpr int kBookmarkHeight = 14;

// A ribbon with a notched foot and the digit in white, on a transparent ground.
QImage bookmarkStrip()
{
    QImage strip(kBookmarkWidth * 10, kBookmarkHeight, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    const QColor fill(0x1F, 0x5F, 0xBF);
    const QColor edge(0x0F, 0x2F, 0x6F);
    for (int n = 0; n < 10; ++n) {
        const int left = n * kBookmarkWidth;
        for (int y = 0; y < kBookmarkHeight; ++y) {
            for (int x = 1; x <= 10; ++x) {
                // The foot: a V-shaped notch over the last three rows.
                const int notchDepth = y - (kBookmarkHeight - 4);
                if (notchDepth > 0 && x >= 6 - notchDepth && x <= 5 + notchDepth)
                    continue;
                const bool border = x == 1 || x == 10 || y == 0;
                strip.setPixelColor(left + x, y, border ? edge : fill);
            }
        }
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (kDigits[n][row] & (4 >> col)) {
                    // Twice the size: 6 x 10 pixels.
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            strip.setPixelColor(left + 3 + col * 2 + dx, 1 + row * 2 + dy, Qt::white);
                }
    }
    return strip;
}

// A hooked arrow (down, then left) in black on pure green.
QImage wrappedGlyph()
{
    QImage image(9, 9, QImage::Format_RGB32);
    image.fill(QColor(0, 255, 0));
    const QColor ink(0, 0, 0);
    for (int y = 0; y <= 6; ++y)
        image.setPixelColor(7, y, ink); // the stem
    for (int x = 1; x <= 7; ++x)
        image.setPixelColor(x, 6, ink); // the foot
    for (int d = 1; d <= 2; ++d) {     // the head, pointing left
        image.setPixelColor(1 + d, 6 - d, ink);
        image.setPixelColor(1 + d, 6 + d, ink);
    }
    return image;
}

} // namespace

QImage LoadVeEditBitmap(const QString &name)
{
    const QString key = name.toUpper();
    if (key == QLatin1StringView("VEEDITINTERNALIMAGES"))
        return bookmarkStrip();
    if (key == QLatin1StringView("VEEDITWRAPPED"))
        return wrappedGlyph();
    QImage image(QStringLiteral(":/") + name);
    if (image.isNull())
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(name).toStdString());
    return image;
}
