#pragma once
// The rows of the lists of stored records: the accounts of the FTP accounts
// dialog and the projects of the project manager. Each row is 20 pixels
// high, white unless selected, shows the list's picture 10 pixels from the
// left and 1 pixel down, the name after it (the picture's width and 15 pixels
// further) on one line, vertically centred and cut with an ellipsis, and a
// light grey line along its bottom edge across the list's width.

#include "workspace/StoreRecord.h"

#include <QIcon>
#include <QList>
#include <QStyledItemDelegate>
#include <QUuid>

class QListWidget;

class TStoreListDelegate : public QStyledItemDelegate
{
public:
    static constexpr int kRowHeight = 20;
    static constexpr int kIconLeft = 10;
    static constexpr int kIconTop = 1;
    static constexpr int kTextGap = 15;
    static constexpr QRgb kLineColor = 0xFFC0C0C0;

    TStoreListDelegate(const QIcon &icon, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the name starts, from the row's left edge.
    static int TextLeft(int iconWidth) { return kIconLeft + iconWidth + kTextGap; }

    // Gives the list these rows and that picture.
    static void Install(QListWidget *list, const QIcon &icon);

private:
    QIcon m_icon;
};

// Fills the list with the records, each row keeping its record's id.
void FillStoreList(QListWidget *list, const QList<TStoreRecord> &records);
// The id of the selected row; null when no row is selected.
QUuid SelectedStoreId(const QListWidget *list);

// The pictures of the two lists: an FTP account, a project.
QIcon AccountListIcon();
QIcon ProjectListIcon();
