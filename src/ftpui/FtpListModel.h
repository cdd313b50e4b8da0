#pragma once
// TFtpListModel: the rows of a listed remote folder (TFtpRows) as the
// browser frame's list view shows them. The model holds no item per row: the
// view asks for the texts and pictures of the rows it paints, and they are
// made from the listed entries then.
//
// Rows come in pieces while a listing arrives: rows that extend the ones
// shown are added to them (the rows shown stay, with their selection).
// Where the new rows fall between the rows shown in a few runs (a listing
// sent in the order shown, say), only those runs are inserted; else the
// rows shown move to their places in the new order.

#include "ftp/FtpListRows.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>

#include <functional>
#include <vector>

class TFtpListModel : public QAbstractTableModel
{
public:
    explicit TFtpListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A name edited in place: OnRename decides; the row shows the new name
    // when it agrees.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Shows the rows (sorted into the model's order first when they come in
    // another one).
    void SetRows(TFtpRows rows);
    const TFtpRows &Rows() const { return m_rows; }
    void Clear();
    // Sorts the rows shown, and those that come later, by the order.
    void Sort(const TFtpRowOrder &order);
    const TFtpRowOrder &Order() const { return m_order; }

    const TFtpRow &Row(int row) const { return *m_rows.Order[std::size_t(row)]; }
    // The row of exactly that name; -1 when none.
    int Find(const QString &name) const { return m_rows.Find(name); }
    // The entry of a row as listed again.
    void UpdateRow(int row, const TFtpListEntry &entry);

    // Asked to rename a row's entry from one name to another; true when done.
    std::function<bool(const QString &from, const QString &to)> OnRename;

private:
    // Inserts the rows of rows that are not shown yet where they go, when
    // the rows shown keep their order and the new ones come in a few runs,
    // and takes rows over; false (and nothing done) else.
    bool InsertArrived(TFtpRows &rows);
    // Moves the persistent indexes (selection, current row) with their rows
    // while setRows puts other rows in place.
    void Relayout(const std::function<void()> &setRows);
    const QIcon &IconOf(const TFtpRow &row) const;

    TFtpRows m_rows;
    TFtpRowOrder m_order;
    mutable QIcon m_folderIcon; // also of links
    mutable QIcon m_fileIcon;
    mutable QHash<QString, QIcon> m_iconsByType; // by the type's name
};
