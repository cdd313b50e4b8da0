#include "controls/LazyIcon.h"

#include <QIconEngine>
#include <QPainter>

#include <memory>

namespace {

// The icon, made once and shared by every copy of the engine.
struct TMadeIcon {
    std::function<QIcon()> Make;
    QIcon Icon;
    bool Made = false;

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
    bool isNull() override { return m_icon->Get().isNull(); }
    QString key() const override { return QStringLiteral("vantora-lazy"); }
    QIconEngine *clone() const override { return new TLazyIconEngine(m_icon); }

private:
    std::shared_ptr<TMadeIcon> m_icon;
};

} // namespace

QIcon LazyIcon(std::function<QIcon()> make)
{
    auto icon = std::make_shared<TMadeIcon>();
    icon->Make = std::move(make);
    return QIcon(new TLazyIconEngine(std::move(icon)));
}
