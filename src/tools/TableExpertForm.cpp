/*
 * Builds a table from a grid of cells and a set of table attributes. The row and column spin boxes
 * resize the grid through UpdateGrid, and the unit combos cap their size boxes through UnitChange.
 * The two colour buttons keep their colour in a dynamic property. Spec reads every control and
 * cell into a TTableTagSpec, and DoInsertTable, run by Apply, turns that into tag text with
 * TableTagText and puts it into the editor.
 */
#include "tools/TableExpertForm.h"

#include "editor/CustomVeEdit.h"
#include "platform/HtmlTagText.h"
#include "render/VeQtColor.h"
#include "controls/DialogButtons.h"
#include "shell/EditorForm.h"
#include "tools/GraphicExpertForm.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Name of the dynamic property on each colour button that holds its TColor as an unsigned number.
// SetButtonColor writes it and ButtonColor reads it.
const char *const kColorProperty = "tableColor";

QSpinBox *Spin(QWidget *parent, int minimum, int maximum, int value)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

QComboBox *Choices(QWidget *parent, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->addItems(items);
    return combo;
}

} // namespace

TTableExpertForm::TTableExpertForm(TEditorForm *form, QWidget *parent) : TDialogForm(parent), m_form(form)
{
    setWindowTitle(QStringLiteral("Table Designer"));
    Grid = new QTableWidget(this);
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    // Every edit trigger is on, so typing into a cell starts editing it at once.
    Grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    Grid->setMinimumHeight(190);

    RowCount = Spin(this, 1, 100, 2);
    ColCount = Spin(this, 1, 100, 2);
    WidthEdit = Spin(this, 0, 65535, 0);
    HeightEdit = Spin(this, 0, 65535, 0);
    CellPadding = Spin(this, 0, 65535, 0);
    CellSpacing = Spin(this, 0, 65535, 0);
    BorderEdit = Spin(this, 0, 65535, 0);
    WidthType = Choices(this, {QStringLiteral("px"), QStringLiteral("%")});
    HeightType = Choices(this, {QStringLiteral("px"), QStringLiteral("%")});
    // Alignment, Frame and Rules start on their empty first entry, which Spec passes on as empty
    // text.
    Alignment = Choices(this, {QString(), QStringLiteral("center"), QStringLiteral("left"), QStringLiteral("right")});
    Frame = Choices(this, {QString(), QStringLiteral("above"), QStringLiteral("below"), QStringLiteral("border"),
                           QStringLiteral("box"), QStringLiteral("hsides"), QStringLiteral("lhs"),
                           QStringLiteral("rhs"), QStringLiteral("void"), QStringLiteral("vsides")});
    Rules = Choices(this, {QString(), QStringLiteral("all"), QStringLiteral("cols"), QStringLiteral("groups"),
                           QStringLiteral("none"), QStringLiteral("rows")});
    BgColor = new QPushButton(this);
    BorderColor = new QPushButton(this);
    for (QPushButton *button : {BgColor, BorderColor}) {
        // Each button starts as Automatic (clNone) and gets a menu. Automatic resets the button,
        // and Other Colors asks for a colour, starting from white. A cancelled dialog gives an
        // invalid colour, which leaves the button unchanged.
        SetButtonColor(button, clNone);
        auto *menu = new QMenu(button);
        menu->addAction(QStringLiteral("Automatic"), button, [button] { SetButtonColor(button, clNone); });
        menu->addAction(QStringLiteral("Other Colors..."), button, [this, button] {
            const QColor color = QColorDialog::getColor(Qt::white, this);
            if (color.isValid())
                SetButtonColor(button, RGBColor(color.red(), color.green(), color.blue()));
        });
        button->setMenu(menu);
    }

    connect(RowCount, &QSpinBox::valueChanged, this, [this] { UpdateGrid(); });
    connect(ColCount, &QSpinBox::valueChanged, this, [this] { UpdateGrid(); });
    connect(WidthType, &QComboBox::currentIndexChanged, this, [this] { UnitChange(WidthType, WidthEdit); });
    connect(HeightType, &QComboBox::currentIndexChanged, this, [this] { UnitChange(HeightType, HeightEdit); });

    auto *properties = new QGroupBox(QStringLiteral("Table Properties"), this);
    auto *grid = new QGridLayout(properties);
    auto withUnit = [this](QSpinBox *size, QComboBox *unit) {
        auto *row = new QHBoxLayout;
        row->addWidget(size, 1);
        row->addWidget(unit);
        return row;
    };
    auto *left = new QFormLayout;
    left->addRow(QStringLiteral("&Rows"), RowCount);
    left->addRow(QStringLiteral("&Columns"), ColCount);
    left->addRow(QStringLiteral("Width"), withUnit(WidthEdit, WidthType));
    left->addRow(QStringLiteral("Height"), withUnit(HeightEdit, HeightType));
    left->addRow(QStringLiteral("Cell Padding"), CellPadding);
    left->addRow(QStringLiteral("Cell Spacing"), CellSpacing);
    auto *right = new QFormLayout;
    right->addRow(QStringLiteral("Border Size"), BorderEdit);
    right->addRow(QStringLiteral("Alignment"), Alignment);
    right->addRow(QStringLiteral("Frame"), Frame);
    right->addRow(QStringLiteral("Rules"), Rules);
    right->addRow(QStringLiteral("Background Color"), BgColor);
    right->addRow(QStringLiteral("Border Color"), BorderColor);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);

    QDialogButtonBox *buttons =
        ApplyCancelButtonBox(this, QStringLiteral("&Apply"), QStringLiteral("&Cancel"), [this] { DoInsertTable(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Grid);
    layout->addWidget(properties);
    layout->addWidget(buttons);
    resize(466, 410);
    // Called last so the grid starts at the spin boxes' 2 by 2.
    UpdateGrid();
}

TColor TTableExpertForm::ButtonColor(const QPushButton *button)
{
    return TColor(button->property(kColorProperty).toUInt());
}

void TTableExpertForm::SetButtonColor(QPushButton *button, TColor color)
{
    button->setProperty(kColorProperty, quint32(color));
    // clNone shows as the word Automatic with no icon; any other colour shows as a 16 by 16 swatch
    // with no text.
    if (color == clNone) {
        button->setText(QStringLiteral("Automatic"));
        button->setIcon(QIcon());
        return;
    }
    QPixmap swatch(16, 16);
    swatch.fill(VeQColor(color));
    button->setIcon(QIcon(swatch));
    button->setText(QString());
}

void TTableExpertForm::UpdateGrid()
{
    // Shrinking drops the cells past the new edge, with their text; growing adds empty ones.
    // Stretch spreads the rows and columns over the whole grid.
    Grid->setRowCount(RowCount->value());
    Grid->setColumnCount(ColCount->value());
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void TTableExpertForm::UnitChange(QComboBox *unit, QSpinBox *size)
{
    // QSpinBox clamps the current value to the new maximum: 640 px switched to % becomes 100, and
    // switching back to px keeps 100.
    size->setMaximum(unit->currentText() == QStringLiteral("%") ? 100 : 65535);
}

TTableTagSpec TTableExpertForm::Spec() const
{
    TTableTagSpec spec;
    spec.CellSpacing = CellSpacing->value();
    spec.CellPadding = CellPadding->value();
    spec.Border = BorderEdit->value();
    spec.Width = WidthEdit->value();
    spec.WidthUnit = WidthType->currentText();
    spec.Height = HeightEdit->value();
    spec.HeightUnit = HeightType->currentText();
    spec.Align = Alignment->currentText();
    spec.Frame = Frame->currentText();
    spec.Rules = Rules->currentText();
    spec.BgColor = ButtonColor(BgColor);
    spec.BorderColor = ButtonColor(BorderColor);
    for (int r = 0; r < Grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < Grid->columnCount(); ++c) {
            // A cell never typed into has no item and gives empty text, so each row holds exactly
            // ColCount strings; a 2 by 3 grid gives two rows of three.
            const QTableWidgetItem *item = Grid->item(r, c);
            row.append(item ? item->text() : QString());
        }
        spec.Cells.append(row);
    }
    return spec;
}

void TTableExpertForm::DoInsertTable()
{
    // Nothing happens without a document or when its text cannot be edited.
    if (!m_form || !m_form->CanEditText())
        return;
    // The tag case follows LowerCaseTags, as in the image dialog.
    m_form->Editor->SetSelTextExternal(TableTagText(Spec(), LowerCaseTags()));
}
