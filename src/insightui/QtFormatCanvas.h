#pragma once
// The formatted-text painter's canvas over a QPainter, and the image list of
// the completion popup.

#include "insight/FormattedText.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <vector>

class TQtFormatCanvas : public TFormatCanvas
{
public:
    // Measures only when painter is null.
    TQtFormatCanvas(QPainter *painter, const QFont &font, const QColor &textColor);

    int TextWidth(QStringView text) override;
    void TextOut(int x, int y, QStringView text) override;
    TFontStyles FontStyle() const override { return m_style; }
    void SetFontStyle(TFontStyles style) override;
    void SetFontColor(TColor color) override;
    void Save() override;
    void Restore() override;

    // The baseline offset of text drawn at a line's top.
    int Ascent() const { return QFontMetrics(m_font).ascent(); }
    int Height() const { return QFontMetrics(m_font).height(); }

private:
    void Apply();

    QPainter *m_painter;
    QFont m_base, m_font;
    QColor m_color, m_savedColor;
    TFontStyles m_style, m_savedStyle;
};

// Pictures of one size drawn by index.
class TQtFormatImages : public TFormatImages
{
public:
    explicit TQtFormatImages(int size) : m_size(size) {}
    void Add(const QImage &image) { m_images.push_back(image); }
    int ImageWidth() const override { return m_size; }
    void DrawImage(TFormatCanvas &canvas, int x, int y, int index) const override;
    // Where DrawImage paints; set by the popup before painting.
    QPainter *Painter = nullptr;

private:
    int m_size;
    std::vector<QImage> m_images;
};

// A small rounded badge of a colour with a letter.
QImage Badge(const QColor &color, QChar letter, int size);

// The completion popup's images: function, constant, tag, property, value,
// attribute, (unused), placeholder value, keyword value.
TQtFormatImages *CompletionImages();
