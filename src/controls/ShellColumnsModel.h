#pragma once

// The file system as the local views show it: the usual columns (name, size,
// type, modified) and after them "Attributes" (the permission string),
// "Accessed", "Created" (where the file system records it) and "Path".

#include <QFileSystemModel>

class TShellColumnsModel : public QFileSystemModel
{
public:
    enum TExtraColumn { ecAttributes = 4, ecAccessed, ecCreated, ecPath, ecCount };

    using QFileSystemModel::QFileSystemModel;

    static QString AttributesText(const QFileInfo &info);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};
