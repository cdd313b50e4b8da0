#pragma once
// A list of equal-sized pictures addressed by index, as the bookmark options
// reference it. Users hold it through a QPointer, so a destroyed list reads
// as none.

#include <QImage>
#include <QObject>

#include <vector>

class QPainter;

class TImageList : public QObject
{
public:
    TImageList(int width, int height, QObject *parent = nullptr);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return int(m_images.size()); }

    // Adds a picture, scaled to the list's size when it differs; returns its index.
    int Add(const QImage &image);
    void Clear() { m_images.clear(); }
    // Draws picture `index` with its top left corner at (x, y); nothing for an
    // index outside the list.
    void Draw(QPainter &painter, int x, int y, int index) const;

private:
    int m_width;
    int m_height;
    std::vector<QImage> m_images;
};
