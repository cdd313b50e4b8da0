/*
 * Builds two kinds of QIcon whose engines put off reading pictures. LazyIcon puts a factory in a
 * TMadeIcon behind a shared pointer: every engine call runs the factory on first use and then
 * hands the request to the icon it made. Clones share that TMadeIcon, so all copies of the QIcon
 * make it once. UnkeptFileIcon keeps only sizes and paths, sorted by area, and on each pixmap
 * request picks a file, reads it, shrinks it and restyles it for non-Normal modes.
 */
#include "controls/LazyIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

#include <memory>

namespace {

// The icon, made once and shared by every copy of the engine.
struct TMadeIcon {
    // Cleared after its one call, so whatever the factory captured is released.
    std::function<QIcon()> Make;
    QIcon Icon;
    bool Made = false;

    // Made is set before Make runs, so a call back into Get during making returns the still-null
    // Icon rather than running the factory again.
    const QIcon &Get()
    {
        if (!Made) {
            Made = true;
            Icon = Make();
            Make = nullptr;
        }
        return Icon;
    }
};

class TLazyIconEngine : public QIconEngine
{
public:
    explicit TLazyIconEngine(std::shared_ptr<TMadeIcon> icon) : m_icon(std::move(icon)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_icon->Get().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon->Get().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon->Get().pixmap(size, 1.0, mode, state);
    }
    // Example: 64x64 device pixels at scale 2 asks the made icon for 32x32 at ratio 2. A scale of
    // zero or less leaves the size undivided.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // size is in device pixels; the icon takes it in its own.
        return m_icon->Get().pixmap(scale > 0 ? size / scale : size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon->Get().availableSizes(mode, state);
    }
    QString iconName() override { return m_icon->Get().name(); }
    // Asking whether the icon is null runs the factory too.
    bool isNull() override { return m_icon->Get().isNull(); }
    QString key() const override { return QStringLiteral("vantora-lazy"); }
    QIconEngine *clone() const override { return new TLazyIconEngine(m_icon); }

private:
    std::shared_ptr<TMadeIcon> m_icon;
};

class TUnkeptFileIconEngine : public QIconEngine
{
public:
    explicit TUnkeptFileIconEngine(std::vector<std::pair<QSize, QString>> files) : m_files(std::move(files))
    {
        // Smallest area first, so Best's first covering file is the smallest that fits and back()
        // is the largest. stable_sort keeps the given order among equal areas.
        std::stable_sort(m_files.begin(), m_files.end(), [](const auto &a, const auto &b) {
            return a.first.width() * a.first.height() < b.first.width() * b.first.height();
        });
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Example: a 16x16 rect on a ratio-2 device asks for 32x32. If the largest file is 24x24,
        // it is not enlarged; it is shown 12x12, centred 2 pixels in from each edge.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * scale, mode, state);
        picture.setDevicePixelRatio(scale);
        const QSize shown = picture.size() / scale;
        painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - shown.width()) / 2,
                                                          (rect.height() - shown.height()) / 2),
                                  shown),
                            picture);
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const auto *file = Best(size);
        // With files of 16x16 and 48x48, asking for 32x32 gives 32x32 from the 48 file. Asking for
        // 64x64 falls back to the 48 file, and boundedTo keeps it at 48x48, so the size never
        // exceeds the file's.
        return file ? file->first.scaled(size, Qt::KeepAspectRatio).boundedTo(file->first) : QSize();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const auto *file = Best(size);
        if (!file)
            return QPixmap();
        // Read anew on each call and not kept; a missing or unreadable file gives a null pixmap.
        QImage image(file->second);
        if (image.isNull())
            return QPixmap();
        // Only shrinks: a picture smaller than the request stays at its own size.
        if (image.width() > size.width() || image.height() > size.height())
            image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap picture = QPixmap::fromImage(std::move(image));
        // The style's generated pixmap needs a QApplication; without one the plain picture is
        // returned.
        if (mode != QIcon::Normal && qApp) {
            QStyleOption option(0);
            option.palette = QGuiApplication::palette();
            picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        return picture;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const auto &file : m_files)
            sizes << file.first;
        return sizes;
    }
    bool isNull() override { return m_files.empty(); }
    QString key() const override { return QStringLiteral("vantora-unkept"); }
    QIconEngine *clone() const override { return new TUnkeptFileIconEngine(m_files); }

private:
    // The smallest file that covers size, else the largest.
    const std::pair<QSize, QString> *Best(const QSize &size) const
    {
        for (const auto &file : m_files)
            if (file.first.width() >= size.width() && file.first.height() >= size.height())
                return &file;
        return m_files.empty() ? nullptr : &m_files.back();
    }

    std::vector<std::pair<QSize, QString>> m_files;
};

} // namespace

QIcon UnkeptFileIcon(std::vector<std::pair<QSize, QString>> files)
{
    return QIcon(new TUnkeptFileIconEngine(std::move(files)));
}

QIcon LazyIcon(std::function<QIcon()> make)
{
    auto icon = std::make_shared<TMadeIcon>();
    icon->Make = std::move(make);
    return QIcon(new TLazyIconEngine(std::move(icon)));
}
