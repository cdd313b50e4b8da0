/*
 * Keeps one copy of each named picture for the whole process, in a lazily created list of
 * reference-counted entries keyed by the upper-cased name. Each TVeInternalImage either finds its
 * entry and raises its count, or loads the picture and appends an entry, and then keeps only a
 * pointer to that entry's image. The destructor lowers the count, erases the entry at zero and
 * frees the list once it is empty. Draw cuts one equal-width cell out of the strip and places it
 * vertically with VePictureRows.
 */
#include "render/VeInternalImage.h"

#include "render/VeEditBitmaps.h"

#include <QPainter>

#include <algorithm>
#include <list>
#include <memory>

namespace {

struct SharedBitmap {
    int RefCount = 0;
    QString Name; // upper case
    QImage Bitmap;
};

// The process's loaded pictures; the list itself goes when its last entry does.
std::unique_ptr<std::list<SharedBitmap>> &sharedBitmaps()
{
    // A std::list, so the image pointers held by instances stay valid while other entries are
    // added or erased.
    static std::unique_ptr<std::list<SharedBitmap>> list;
    return list;
}

} // namespace

TVePictureRows VePictureRows(int height, int lineHeight)
{
    // Example: a 20-row picture in a 16-row line starts at source row 2 and shows 16 rows; a
    // 10-row picture is drawn 3 rows down and shows all 10.
    if (height > lineHeight)
        return {(height - lineHeight) / 2, 0, lineHeight};
    return {0, (lineHeight - height) / 2, height};
}

TVeInternalImage::TVeInternalImage(const QString &name, int count) : m_key(name.toUpper()), m_count(std::max(1, count))
{
    auto &list = sharedBitmaps();
    if (list) {
        for (SharedBitmap &entry : *list) {
            if (entry.Name == m_key) {
                ++entry.RefCount;
                m_bitmap = &entry.Bitmap;
                break;
            }
        }
    }
    if (!m_bitmap) {
        QImage bitmap = LoadVeEditBitmap(name); // may raise before anything is shared
        if (!list)
            list = std::make_unique<std::list<SharedBitmap>>();
        list->push_back(SharedBitmap{1, m_key, std::move(bitmap)});
        m_bitmap = &list->back().Bitmap;
    }
    // Rounded division: a 50-pixel strip of 3 pictures gives (50 + 1) / 3 = 17.
    m_width = (m_bitmap->width() + m_count / 2) / m_count;
    m_height = m_bitmap->height();
}

TVeInternalImage::~TVeInternalImage()
{
    auto &list = sharedBitmaps();
    if (!list)
        return;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (&it->Bitmap == m_bitmap) {
            if (--it->RefCount == 0)
                list->erase(it);
            break;
        }
    }
    if (list->empty())
        list.reset();
}

int TVeInternalImage::LoadedCount()
{
    const auto &list = sharedBitmaps();
    return list ? int(list->size()) : 0;
}

void TVeInternalImage::Draw(QPainter &painter, int number, int x, int y, int lineHeight) const
{
    if (number < 0 || number >= m_count)
        return;
    const TVePictureRows rows = VePictureRows(m_height, lineHeight);
    painter.drawImage(QPoint(x, y + rows.DestOffset), *m_bitmap,
                      QRect(number * m_width, rows.SourceTop, m_width, rows.Rows));
}
