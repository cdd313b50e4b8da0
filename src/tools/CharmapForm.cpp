/*
 * Builds a tool window that lays the entity file's lines out in a fixed-size grid, row by row,
 * kColumns to a row. Each cell shows the text before a line's first tab, and a click or double
 * click maps the cell back to its line through LineAt, which the accessors split into reference
 * and description. m_lines is filled once in the constructor and is what every lookup reads.
 */
#include "tools/CharmapForm.h"

#include <algorithm>

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

TCharmapForm::TCharmapForm(const QString &fileName, QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("HTML Entities"));

    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(file.readAll());
        // Lines may end in CRLF or LF; blank lines are dropped, so cell indices count only
        // non-empty lines.
        for (const QString &line : text.split(u'\n')) {
            QString entry = line;
            if (entry.endsWith(u'\r'))
                entry.chop(1);
            if (!entry.isEmpty())
                m_lines.append(entry);
        }
    }

    EntityGrid = new QTableWidget(this);
    EntityGrid->horizontalHeader()->hide();
    EntityGrid->verticalHeader()->hide();
    EntityGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EntityGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    EntityGrid->setColumnCount(kColumns);
    // Rows round up: 100 lines give (100 + 17) / 18 = 6 rows, the last holding 10 cells.
    EntityGrid->setRowCount(int((m_lines.size() + kColumns - 1) / kColumns));
    // Cells of one size that hold a character of the grid's font.
    const int cell = std::max(22, EntityGrid->fontMetrics().height() + 6);
    for (QHeaderView *header : {EntityGrid->horizontalHeader(), EntityGrid->verticalHeader()}) {
        header->setMinimumSectionSize(16);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setDefaultSectionSize(cell);
    }
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines[i];
        const qsizetype tab = line.indexOf(u'\t');
        // A line without a tab shows whole.
        auto *item = new QTableWidgetItem(tab < 0 ? line : line.left(tab));
        item->setTextAlignment(Qt::AlignCenter);
        // Text after the last tab; with no tab, lastIndexOf gives -1 and the whole line becomes
        // the tooltip.
        item->setToolTip(line.mid(line.lastIndexOf(u'\t') + 1));
        EntityGrid->setItem(int(i / kColumns), int(i % kColumns), item);
    }
    // Exactly the cells of six rows show, without scroll bars; rows past
    // them come into view a row at a time with the wheel and the arrow keys.
    EntityGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EntityGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EntityGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    const int frame = 2 * EntityGrid->frameWidth();
    // The grid shows exactly kColumns by kRows cells: with a 22-pixel cell that is 18 * 22 = 396
    // pixels wide plus both frames.
    EntityGrid->setFixedSize(kColumns * cell + frame, kRows * cell + frame);
    DescriptionLabel = new QLabel(this);
    connect(EntityGrid, &QTableWidget::cellClicked, this, [this](int r, int c) { EntityGridClick(r, c); });
    connect(EntityGrid, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { EntityGridDblClick(r, c); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(EntityGrid);
    layout->addWidget(DescriptionLabel);
    // Activating now settles the fixed size, which the centring below reads through size().
    layout->activate();

    // Centred over the window it belongs to, else on the screen.
    const QWidget *owner = parent ? parent->window() : nullptr;
    // A hidden owner and no screen leave an invalid rectangle, and then the window is not moved.
    const QRect area = owner && owner->isVisible() ? owner->frameGeometry()
                       : screen()                  ? screen()->availableGeometry()
                                                   : QRect();
    if (area.isValid()) {
        QRect placed(QPoint(0, 0), size());
        placed.moveCenter(area.center());
        move(placed.topLeft());
    }
}

QString TCharmapForm::LineAt(int row, int column) const
{
    if (row < 0 || column < 0 || column >= kColumns)
        return QString();
    return m_lines.value(qsizetype(row) * kColumns + column);
}

QString TCharmapForm::ReferenceAt(int row, int column) const
{
    const QString line = LineAt(row, column);
    const qsizetype first = line.indexOf(u'\t');
    const qsizetype last = line.lastIndexOf(u'\t');
    // Needs two distinct tabs: a line with only one tab has no reference.
    return first < 0 || last <= first ? QString() : line.mid(first + 1, last - first - 1);
}

QString TCharmapForm::DescriptionAt(int row, int column) const
{
    const QString line = LineAt(row, column);
    const qsizetype last = line.lastIndexOf(u'\t');
    return last < 0 ? QString() : line.mid(last + 1);
}

void TCharmapForm::EntityGridClick(int row, int column)
{
    const QString description = DescriptionAt(row, column);
    EntityGrid->setToolTip(description);
    // Two spaces part reference and description; a cell without a description clears the label.
    DescriptionLabel->setText(description.isEmpty() ? QString()
                                                    : ReferenceAt(row, column) + QStringLiteral("  ") + description);
}

void TCharmapForm::EntityGridDblClick(int row, int column)
{
    const QString reference = ReferenceAt(row, column);
    // Empty cells and lines without a reference insert nothing.
    if (!reference.isEmpty() && OnInsert)
        OnInsert(reference);
}
