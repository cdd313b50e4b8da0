#pragma once
// A small picture drawn in the gutter (the word-wrap mark): the user's
// picture when one is set, else a built-in one loaded from a named picture,
// each with a mask colour that is drawn transparent.

#include "platform/Color.h"

#include <QImage>
#include <QString>

#include <functional>

class QPainter;

class TVeGlyph
{
public:
    TVeGlyph() = default;
    // The built-in picture from a name of VeEditBitmaps.h with its own mask colour.
    TVeGlyph(const QString &name, TColor internalMaskColor);

    // Copies both pictures (by value), the mask colours and Visible; fires OnChange.
    void Assign(const TVeGlyph &source);

    // Draws the picture at (x, y) in a line of lineHeight pixels: one taller
    // than the line shows its middle rows, a shorter one is centred.
    void Draw(QPainter &painter, int x, int y, int lineHeight) const;
    // The width of the picture that Draw would use; 0 when none.
    int Width() const;

    const QImage &Glyph() const { return m_glyph; }
    void SetGlyph(const QImage &value);
    TColor MaskColor() const { return m_maskColor; }
    void SetMaskColor(TColor value);
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);
    const QImage &InternalGlyph() const { return m_internalGlyph; }
    TColor InternalMaskColor() const { return m_internalMaskColor; }

    std::function<void(TVeGlyph *sender)> OnChange;

private:
    void Changed();

    QImage m_glyph;
    TColor m_maskColor = clNone;
    bool m_visible = true;
    QImage m_internalGlyph;
    TColor m_internalMaskColor = clNone;
    mutable QImage m_masked; // the picture in use with its mask applied
    mutable bool m_maskedValid = false;
};

// The picture with every pixel of the mask colour made transparent; the
// picture as it is for clNone.
QImage VeApplyMaskColor(const QImage &image, TColor maskColor);
