/*
 * Holds pictures all scaled to one size and draws them by index.
 */
#include "render/ImageList.h"

#include <QPainter>

#include <algorithm>

TImageList::TImageList(int width, int height, QObject *parent)
    : QObject(parent), m_width(std::max(1, width)), m_height(std::max(1, height))
{
}

int TImageList::Add(const QImage &image)
{
    QImage picture = image;
    if (picture.size() != QSize(m_width, m_height))
        picture = picture.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_images.push_back(picture);
    return Count() - 1;
}

void TImageList::Draw(QPainter &painter, int x, int y, int index) const
{
    if (index < 0 || index >= Count())
        return;
    painter.drawImage(QPoint(x, y), m_images[std::size_t(index)]);
}
