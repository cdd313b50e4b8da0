/*
 * Adds four columns after QFileSystemModel's four. Cells from ecAttributes on are answered here
 * from the row's QFileInfo; earlier columns and invalid indexes go to the base model. Headers are
 * named the same way.
 */
#include "controls/ShellColumnsModel.h"

#include <QDateTime>
#include <QLocale>

QString TShellColumnsModel::AttributesText(const QFileInfo &info)
{
    const QFile::Permissions p = info.permissions();
    QString text;
    // A link is marked l before its target is checked, so a link to a folder shows l. Example: a
    // plain folder with mode 755 gives "drwxr-xr-x".
    text += info.isSymLink() ? u'l' : info.isDir() ? u'd' : u'-';
    const std::pair<QFile::Permission, char16_t> bits[] = {
        {QFile::ReadOwner, u'r'}, {QFile::WriteOwner, u'w'}, {QFile::ExeOwner, u'x'},
        {QFile::ReadGroup, u'r'}, {QFile::WriteGroup, u'w'}, {QFile::ExeGroup, u'x'},
        {QFile::ReadOther, u'r'}, {QFile::WriteOther, u'w'}, {QFile::ExeOther, u'x'}};
    for (const auto &[bit, letter] : bits)
        text += (p & bit) ? QChar(letter) : QChar(u'-');
    return text;
}

int TShellColumnsModel::columnCount(const QModelIndex &parent) const
{
    // An index in any column past the first has no child columns; anything else gets all eight
    // (ecCount).
    return parent.column() > 0 ? 0 : int(ecCount);
}

QVariant TShellColumnsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() < ecAttributes)
        return QFileSystemModel::data(index, role);
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    // The extra columns answer only display text and alignment; every other role is empty.
    if (role != Qt::DisplayRole)
        return {};
    const QFileInfo info = fileInfo(index);
    const auto when = [](const QDateTime &time) {
        // An invalid time, such as a birth time the file system does not record, leaves the cell
        // empty.
        return time.isValid() ? QLocale().toString(time, QLocale::ShortFormat) : QString();
    };
    switch (index.column()) {
    case ecAttributes:
        return AttributesText(info);
    case ecAccessed:
        return when(info.lastRead());
    case ecCreated:
        return when(info.birthTime());
    case ecPath:
        // The folder holding the entry, not the entry's own path.
        return info.absolutePath();
    default:
        return {};
    }
}

QVariant TShellColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        // Section 3 is relabelled "Modified"; sections with no case fall through to the base
        // model.
        case 3:
            return QStringLiteral("Modified");
        case ecAttributes:
            return QStringLiteral("Attributes");
        case ecAccessed:
            return QStringLiteral("Accessed");
        case ecCreated:
            return QStringLiteral("Created");
        case ecPath:
            return QStringLiteral("Path");
        default:
            break;
        }
    }
    return QFileSystemModel::headerData(section, orientation, role);
}
