#pragma once
// A strip of equal-width pictures from a named picture (VeEditBitmaps.h),
// shared by every user of the same name for as long as one exists.

#include <QImage>
#include <QString>

class QPainter;

class TVeInternalImage
{
public:
    // Takes the shared picture (loading it on first use; EResNotFound for an
    // unknown name); a picture is (strip width + count / 2) / count wide.
    TVeInternalImage(const QString &name, int count);
    ~TVeInternalImage();
    TVeInternalImage(const TVeInternalImage &) = delete;
    TVeInternalImage &operator=(const TVeInternalImage &) = delete;

    // Draws picture `number` (0 <= number < count; nothing otherwise) at (x, y):
    // a picture taller than the line shows its middle lineHeight rows, a
    // shorter one is centred in the line.
    void Draw(QPainter &painter, int number, int x, int y, int lineHeight) const;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return m_count; }

    // Number of names currently loaded, for checks.
    static int LoadedCount();

private:
    QString m_key;
    const QImage *m_bitmap = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_count = 0;
};

// The vertical placement of a picture of `height` rows in a line: the source
// row to start at, the destination offset and the number of rows.
struct TVePictureRows {
    int SourceTop;
    int DestOffset;
    int Rows;
};
TVePictureRows VePictureRows(int height, int lineHeight);
