// The FTP list's model while a listing arrives piece by piece, under a list
// view: whatever order the server sends, the view shows the rows in order
// after each piece (each insertion telling the count as it is), the selected row stays selected, and the rows shown are
// never put in again. Pieces whose rows go in a few places are inserted
// there alone, so that the view does not lay out the rows it had.

#include "ftpui/FtpListModel.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QStringList>
#include <QTreeView>

#include <algorithm>
#include <string>
#include <vector>

namespace ftplistmodel_test {

namespace {

const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 0));

TFtpListEntry FileEntry(const QString &name)
{
    TFtpListEntry entry;
    const std::string line = "-rw-r--r-- 1 u g 10 Jan 10  2024 " + name.toStdString();
    EXPECT_TRUE(ParseFtpListLine(line, kNow, entry)) << line;
    return entry;
}

QStringList ShownNames(const QAbstractItemModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, flcName).data().toString();
    return names;
}

QString Numbered(int i)
{
    return QStringLiteral("f%1.php").arg(i, 3, 10, QLatin1Char('0'));
}

} // namespace

TEST(FtpListModel, RowsArrivingInAnyOrderShowInOrderAndKeepTheSelection)
{
    const auto inOrder = [](int i, int) { return i; };
    const auto reversed = [](int i, int count) { return count - 1 - i; };
    // Each piece's rows land in two places: before and after the rows shown.
    const auto middleOut = [](int i, int count) { return i % 2 ? count / 2 + i / 2 : count / 2 - 1 - i / 2; };
    // Every other row first: the second half falls between every two rows shown.
    const auto evensFirst = [](int i, int count) { return i < count / 2 ? 2 * i : 2 * (i - count / 2) + 1; };
    const struct {
        const char *What;
        int (*Arrival)(int i, int count); // the name sent i-th
        bool RowsShownMove;               // whether the rows shown are laid out again
    } cases[] = {
        {"in order", inOrder, false},
        {"reversed", reversed, false},
        {"from the middle out", middleOut, false},
        {"every other row first", evensFirst, true},
    };
    constexpr int kCount = 400;
    constexpr std::size_t kPiece = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFtpListModel model;
        QTreeView view;
        view.setModel(&model);
        view.setUniformRowHeights(true);
        view.resize(300, 200);
        int resets = 0;
        int relayouts = 0;
        bool alwaysInOrder = true;
        const auto look = [&] {
            const QStringList names = ShownNames(model);
            alwaysInOrder = alwaysInOrder && std::is_sorted(names.begin(), names.end());
        };
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] {
            ++resets;
            look();
        });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, [&] {
            ++relayouts;
            look();
        });
        // Each insertion is announced with the rows as they were and ends
        // with them as they are now, the rows put in added to the count.
        int countBefore = -1;
        bool insertionsTrue = true;
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted,
                         [&] { countBefore = model.rowCount(); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int first, int last) {
            insertionsTrue = insertionsTrue && model.rowCount() == countBefore + last - first + 1;
        });
        TFtpRowsBuilder builder(model.Order(), kPiece);
        QString selected;
        for (int i = 0; i < kCount; ++i) {
            builder.Add(FileEntry(Numbered(c.Arrival(i, kCount))));
            if (!builder.PieceFull() && i + 1 < kCount)
                continue;
            builder.Seal();
            model.SetRows(builder.Rows());
            look(); // as the view paints it next
            if (selected.isEmpty()) {
                selected = ShownNames(model).at(int(kPiece / 2));
                view.selectionModel()->select(model.index(int(kPiece / 2), flcName),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
        QStringList all;
        for (int i = 0; i < kCount; ++i)
            all << Numbered(i);
        EXPECT_EQ(ShownNames(model), all);
        EXPECT_TRUE(alwaysInOrder);
        EXPECT_TRUE(insertionsTrue);
        EXPECT_EQ(resets, 1) << "the rows shown are not put in again";
        EXPECT_EQ(relayouts > 0, c.RowsShownMove);
        const QModelIndexList rows = view.selectionModel()->selectedRows(flcName);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.front().data().toString(), selected);
    }
}

} // namespace ftplistmodel_test
