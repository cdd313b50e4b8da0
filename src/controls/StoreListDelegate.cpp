/*
 * Draws the rows of the stored-record lists with one fixed picture per delegate. It also fills and
 * reads those lists: each item keeps its record's id under Qt::UserRole, which SelectedStoreId
 * reads back. Install sets up the list the way this drawing expects.
 */
#include "controls/StoreListDelegate.h"
#include "controls/ThemeIconCache.h"

#include "platform/Paths.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPainter>

namespace {

// The theme's picture of that name, else the one the program ships.
QIcon ListIcon(const QString &name)
{
    // Built from whichever shipped 16 and 32 pixel files exist. A theme picture of the same name
    // wins; with neither, the icon is null.
    QIcon shipped;
    for (const char *size : {"16x16", "32x32"}) {
        const QString path = Paths.DataPath + QStringLiteral("icons/%1/%2.png").arg(QLatin1String(size), name);
        if (QFileInfo::exists(path))
            shipped.addFile(path);
    }
    return CachedThemeIcon(name, shipped);
}

} // namespace

QIcon AccountListIcon()
{
    return ListIcon(QStringLiteral("network-server"));
}

QIcon ProjectListIcon()
{
    return ListIcon(QStringLiteral("applications-development"));
}

TStoreListDelegate::TStoreListDelegate(const QIcon &icon, QObject *parent) : QStyledItemDelegate(parent), m_icon(icon)
{
}

void TStoreListDelegate::Install(QListWidget *list, const QIcon &icon)
{
    // Parented to the list, so it is deleted with it.
    list->setItemDelegate(new TStoreListDelegate(icon, list));
    // Every row has the fixed height kRowHeight, so the view may size them all alike.
    list->setUniformItemSizes(true);
    list->setIconSize(QSize(16, 16));
    // sizeHint is narrower than the name, so rows cut their text instead of scrolling.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FillStoreList(QListWidget *list, const QList<TStoreRecord> &records)
{
    for (const TStoreRecord &record : records) {
        auto *item = new QListWidgetItem(record.Text, list);
        item->setData(Qt::UserRole, record.Id);
    }
}

QUuid SelectedStoreId(const QListWidget *list)
{
    const QListWidgetItem *item = list->currentItem();
    // A current item that is not selected also gives a null id.
    return item && item->isSelected() ? item->data(Qt::UserRole).toUuid() : QUuid();
}

void TStoreListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect row = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    // Unselected rows are white whatever the palette; selected ones use the active highlight even
    // when the list is inactive.
    painter->fillRect(row, selected ? option.palette.brush(QPalette::Active, QPalette::Highlight) : QBrush(Qt::white));

    const QSize iconSize = option.decorationSize.isValid() ? option.decorationSize : QSize(16, 16);
    m_icon.paint(painter, QRect(QPoint(row.left() + kIconLeft, row.top() + kIconTop), iconSize));

    // Example: with a 16-pixel picture, text starts 10+16+15 = 41 pixels in. A row from 0 to 199
    // gets a width of 200-41 = 159; max keeps the width at zero when the row is narrower than 41.
    const int textLeft = row.left() + TextLeft(iconSize.width());
    const QRect textRect(textLeft, row.top(), std::max(0, row.right() + 1 - textLeft), row.height());
    const QString text =
        option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
    painter->setFont(option.font);
    painter->setPen(selected ? option.palette.color(QPalette::Active, QPalette::HighlightedText) : QColor(Qt::black));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);

    // row.bottom() is the row's last pixel line, so the line stays inside the row.
    painter->setPen(QColor::fromRgb(kLineColor));
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    painter->restore();
}

QSize TStoreListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Not as wide as the name: the row takes the list's width and a longer
    // name is cut.
    const QSize iconSize = option.decorationSize.isValid() ? option.decorationSize : QSize(16, 16);
    return QSize(TextLeft(iconSize.width()), kRowHeight);
}
