/*
 * Builds and runs the page setup dialog over working copies of the print engine's margins, header
 * and footer. The constructor builds both tabs, copies the engine's state into m_margins, m_header
 * and m_footer, and shows it; the controls are only read back when Apply is pressed. DoApply
 * builds candidate margins and blocks from those copies and the controls, and asks the engine
 * whether they leave room for text. Only then does it commit them to the copies, the engine, the
 * settings file and any visible preview. The six header/footer edits use tags 0 to 5, and the one
 * with focus is the target of the macro menus and the only one whose macro button is enabled.
 */
#include "print/PageSetupForm.h"

#include "platform/VeError.h"
#include "print/PrintPreviewForm.h"
#include "print/PrintSettings.h"
#include "print/VeEditPrint.h"
#include "print/VeEditPrintPreview.h"
#include "render/VeQtColor.h"
#include "settings/IniFileEx.h"
#include "settings/MessageBoxes.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Name of the dynamic property that holds a colour button's value; a button never given one reads
// back as 0, because an unset property converts to int 0.
const char *kColorProperty = "veColor";

// The sixteen standard colours, as the settings store them (BGR).
constexpr TColor kStandardColors[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                      0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Each menu entry carries its colour in its own lambda, connected with the button as context so
// the connection ends with the button; the menu is parented to the button and lives as long as it.
QPushButton *MakeColorButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    auto *menu = new QMenu(button);
    for (TColor color : kStandardColors) {
        QPixmap swatch(16, 16);
        swatch.fill(VeQColor(color));
        QAction *action = menu->addAction(QIcon(swatch), QString());
        QObject::connect(action, &QAction::triggered, button, [button, color] { SetColorButtonValue(button, color); });
    }
    menu->addSeparator();
    QAction *more = menu->addAction(QStringLiteral("More..."));
    QObject::connect(more, &QAction::triggered, button, [button] {
        // The dialog opens on the current value, and a cancelled dialog returns an invalid colour,
        // so the value stays. The chosen colour is packed red low and blue high, as the standard
        // table is: red 255, green 128, blue 0 gives 0x0080FF.
        const QColor chosen = QColorDialog::getColor(VeQColor(ColorButtonValue(button)), button);
        if (chosen.isValid())
            SetColorButtonValue(button, TColor(chosen.red() | chosen.green() << 8 | chosen.blue() << 16));
    });
    button->setMenu(menu);
    return button;
}

// Margin fields in the dialog's current unit, 0 to 65535 with two decimals.
QDoubleSpinBox *MakeMarginSpin(QWidget *parent)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setRange(0, 65535);
    spin->setDecimals(2);
    spin->setAlignment(Qt::AlignCenter);
    return spin;
}

} // namespace

TColor ColorButtonValue(const QPushButton *button) { return TColor(button->property(kColorProperty).toInt()); }

void SetColorButtonValue(QPushButton *button, TColor color)
{
    button->setProperty(kColorProperty, int(color));
    QPixmap swatch(16, 16);
    swatch.fill(VeQColor(color));
    button->setIcon(QIcon(swatch));
}

// The tabs are built first because UpdateMargins, ShowBlock and the option checkboxes below all
// dereference controls those builders create.
TPageSetupForm::TPageSetupForm(TVeEditPrint &print, TIniFileEx *settings, QWidget *parent)
    : QDialog(parent), m_print(print), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Page Setup"));
    auto *layout = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    pages->addTab(CreateMarginsPage(), QStringLiteral("Margins/Options"));
    pages->addTab(CreateHeaderFooterPage(), QStringLiteral("Header/Footer"));
    layout->addWidget(pages);
    auto *buttons = new QDialogButtonBox(this);
    // Apply has the accept role, but accepted only closes the dialog when DoApply succeeds, so a
    // refusal leaves it open with the input intact.
    QPushButton *apply = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    apply->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (DoApply())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The dialog shows the engine's state, not the settings file's.
    m_margins.Assign(print.Margins);
    UpdateMargins();
    // Working copies: editing in the dialog touches neither the engine's header nor its footer
    // until DoApply.
    m_header.Assign(print.Header);
    m_footer.Assign(print.Footer);
    // Header edits use tags 0 to 2 and footer edits 3 to 5; ApplyBlock gets the same offsets.
    ShowBlock(m_header, 0, HeaderChecks, HeaderLineColor, HeaderShadowColor);
    ShowBlock(m_footer, 3, FooterChecks, FooterLineColor, FooterShadowColor);
    ckbxSyntaxPrint->setChecked(print.Highlight);
    ckbxPrintWrapped->setChecked(print.Wrap);
    ckbxColorPrint->setChecked(print.Colors);
    ckbxPrintLineNumbers->setChecked(print.LineNumbers);
    ckbxNumbersInMargin->setChecked(print.LineNumbersInMargin);
    // m_activeEdit starts null, so this always runs and leaves only the header's left edit with an
    // enabled macro button.
    SetActiveEdit(Edits[0]);
}

QWidget *TPageSetupForm::CreateMarginsPage()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *margins = new QGroupBox(QStringLiteral("Margins"), page);
    auto *form = new QFormLayout(margins);
    cmbxUnits = new QComboBox(margins);
    cmbxUnits->addItems({QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("inch")});
    form->addRow(QStringLiteral("Units"), cmbxUnits);
    spTop = MakeMarginSpin(margins);
    spBottom = MakeMarginSpin(margins);
    spLeft = MakeMarginSpin(margins);
    spRight = MakeMarginSpin(margins);
    spGutter = MakeMarginSpin(margins);
    spHeader = MakeMarginSpin(margins);
    spFooter = MakeMarginSpin(margins);
    form->addRow(QStringLiteral("Top"), spTop);
    form->addRow(QStringLiteral("Bottom"), spBottom);
    form->addRow(QStringLiteral("Left"), spLeft);
    form->addRow(QStringLiteral("Right"), spRight);
    form->addRow(QStringLiteral("Gutter"), spGutter);
    form->addRow(QStringLiteral("Header"), spHeader);
    form->addRow(QStringLiteral("Footer"), spFooter);
    // activated fires only on a user's choice, so setCurrentIndex in UpdateMargins does not loop
    // back here.
    connect(cmbxUnits, &QComboBox::activated, this, [this] { cmbxUnitsChange(); });
    layout->addWidget(margins);

    auto *options = new QGroupBox(QStringLiteral("Options"), page);
    auto *column = new QVBoxLayout(options);
    ckbxSyntaxPrint = new QCheckBox(QStringLiteral("Print with Syntax Highlight"), options);
    ckbxColorPrint = new QCheckBox(QStringLiteral("Print with Color"), options);
    ckbxPrintWrapped = new QCheckBox(QStringLiteral("Word Wrap"), options);
    ckbxPrintLineNumbers = new QCheckBox(QStringLiteral("Print Line Numbers"), options);
    ckbxMirrorMargins = new QCheckBox(QStringLiteral("Mirror Margins"), options);
    ckbxNumbersInMargin = new QCheckBox(QStringLiteral("Line Numbers in Margin"), options);
    for (QCheckBox *box : {ckbxSyntaxPrint, ckbxColorPrint, ckbxPrintWrapped, ckbxPrintLineNumbers,
                           ckbxMirrorMargins, ckbxNumbersInMargin})
        column->addWidget(box);
    column->addStretch();
    layout->addWidget(options);
    return page;
}

// Rows 0 to 2 hold an edit and a macro button for left, centre and right; row 3 holds the checks
// in the order Line, Box, Shadow, Mirror Position that ShowBlock and ApplyBlock index; row 4 holds
// the colour buttons.
QWidget *TPageSetupForm::CreateBlockGroup(const QString &title, int firstTag, std::array<QCheckBox *, 4> &checks,
                                          QPushButton *&lineColor, QPushButton *&shadowColor)
{
    auto *group = new QGroupBox(title);
    auto *grid = new QGridLayout(group);
    const QString labels[] = {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")};
    // One menu serves all three rows. InsertMacro writes into the active edit, not the row of the
    // pressed button; the two agree because only the active edit's button is enabled.
    auto *macroMenu = new QMenu(group);
    const struct {
        const char *text, *hint, *macro;
    } macros[] = {{"Title", "Title", "$TITLE$"},
                  {"Page Number", "Page number", "$PAGENUM$"},
                  {"Total Page Count", "Num. pages", "$PAGECOUNT$"},
                  {"Date", "Date", "$DATE$"},
                  {"Time", "Time", "$TIME$"}};
    for (const auto &m : macros) {
        QAction *action = macroMenu->addAction(QString::fromLatin1(m.text));
        action->setStatusTip(QString::fromLatin1(m.hint));
        const QString macro = QString::fromLatin1(m.macro);
        connect(action, &QAction::triggered, this, [this, macro] { InsertMacro(macro); });
    }
    for (int i = 0; i < 3; ++i) {
        const int tag = firstTag + i;
        grid->addWidget(new QLabel(labels[i], group), i, 0);
        Edits[tag] = new QLineEdit(group);
        // The dialog watches each edit's focus so that eventFilter can make it the active edit.
        Edits[tag]->installEventFilter(this);
        grid->addWidget(Edits[tag], i, 1);
        MacroButtons[tag] = new QToolButton(group);
        MacroButtons[tag]->setArrowType(Qt::DownArrow);
        MacroButtons[tag]->setMenu(macroMenu);
        MacroButtons[tag]->setPopupMode(QToolButton::InstantPopup);
        grid->addWidget(MacroButtons[tag], i, 2);
    }
    const QString checkTexts[] = {QStringLiteral("&Line"), QStringLiteral("&Box"), QStringLiteral("&Shadow"),
                                  QStringLiteral("&Mirror Position")};
    auto *checkRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        checks[std::size_t(i)] = new QCheckBox(checkTexts[i], group);
        checkRow->addWidget(checks[std::size_t(i)]);
    }
    grid->addLayout(checkRow, 3, 0, 1, 3);
    lineColor = MakeColorButton(QStringLiteral("Line Color"), group);
    shadowColor = MakeColorButton(QStringLiteral("Shadow Color"), group);
    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(lineColor);
    colorRow->addWidget(shadowColor);
    colorRow->addStretch();
    grid->addLayout(colorRow, 4, 0, 1, 3);
    return group;
}

QWidget *TPageSetupForm::CreateHeaderFooterPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(CreateBlockGroup(QStringLiteral("Header"), 0, HeaderChecks, HeaderLineColor, HeaderShadowColor));
    layout->addWidget(CreateBlockGroup(QStringLiteral("Footer"), 3, FooterChecks, FooterLineColor, FooterShadowColor));
    return page;
}

// Alignments map to slots left 0, centre 1 and anything else 2, so a centred footer item lands in
// Edits[3 + 1]. Items sharing an alignment overwrite one another, the last one shown; line numbers
// and fonts are not shown.
void TPageSetupForm::ShowBlock(const THeaderFooter &block, int firstTag, const std::array<QCheckBox *, 4> &checks,
                               QPushButton *lineColor, QPushButton *shadowColor)
{
    checks[0]->setChecked(block.FrameTypes & FrameBit(ftLine));
    checks[1]->setChecked(block.FrameTypes & FrameBit(ftBox));
    checks[2]->setChecked(block.FrameTypes & FrameBit(ftShaded));
    checks[3]->setChecked(block.MirrorPosition);
    SetColorButtonValue(lineColor, block.LineColor);
    SetColorButtonValue(shadowColor, block.ShadedColor);
    for (int i = 0; i < block.Count(); ++i) {
        const THeaderFooterItem &item = block.Get(i);
        const int slot = item.Alignment == TAlignment::taLeftJustify ? 0
                         : item.Alignment == TAlignment::taCenter    ? 1
                                                                     : 2;
        Edits[std::size_t(firstTag + slot)]->setText(item.Text);
    }
}

void TPageSetupForm::ApplyBlock(THeaderFooter &block, int firstTag, const std::array<QCheckBox *, 4> &checks,
                                QPushButton *lineColor, QPushButton *shadowColor)
{
    block.Clear();
    block.FrameTypes = 0;
    if (checks[0]->isChecked())
        block.FrameTypes |= FrameBit(ftLine);
    if (checks[1]->isChecked())
        block.FrameTypes |= FrameBit(ftBox);
    if (checks[2]->isChecked())
        block.FrameTypes |= FrameBit(ftShaded);
    // This is slot order, not enum order; the enum puts right at 1 and centre at 2.
    const TAlignment alignments[] = {TAlignment::taLeftJustify, TAlignment::taCenter, TAlignment::taRightJustify};
    for (int i = 0; i < 3; ++i) {
        const QString text = Edits[std::size_t(firstTag + i)]->text();
        if (!text.isEmpty())
            block.Add(text, nullptr, 1, alignments[i]);
    }
    block.MirrorPosition = checks[3]->isChecked();
    block.LineColor = ColorButtonValue(lineColor);
    block.ShadedColor = ColorButtonValue(shadowColor);
}

void TPageSetupForm::UpdateMargins()
{
    // A unit beyond usInch has no entry, so the combo shows no selection (-1).
    cmbxUnits->setCurrentIndex(m_margins.UnitSystem <= usInch ? int(m_margins.UnitSystem) : -1);
    spTop->setValue(m_margins.GetTop());
    spBottom->setValue(m_margins.GetBottom());
    spLeft->setValue(m_margins.GetLeft());
    spRight->setValue(m_margins.GetRight());
    spGutter->setValue(m_margins.GetGutter());
    spHeader->setValue(m_margins.GetHeader());
    spFooter->setValue(m_margins.GetFooter());
    ckbxMirrorMargins->setChecked(m_margins.MirrorMargins);
}

// Only m_margins changes here, and the spins are refilled from it, so they show the margins taken
// at the last Apply or at construction, not values typed since.
void TPageSetupForm::cmbxUnitsChange()
{
    // Index -1 means no selection, and the unit is then kept.
    if (cmbxUnits->currentIndex() >= 0)
        m_margins.UnitSystem = TUnitSystem(cmbxUnits->currentIndex());
    UpdateMargins();
}

// tag is the edit's place in Edits, or 6 when the edit is null or not one of them; in that case
// every macro button is disabled and every edit greyed.
void TPageSetupForm::SetActiveEdit(QLineEdit *edit)
{
    if (edit == m_activeEdit)
        return;
    m_activeEdit = edit;
    const int tag = int(std::find(Edits.begin(), Edits.end(), edit) - Edits.begin());
    for (int i = 0; i < 6; ++i) {
        QLineEdit *other = Edits[std::size_t(i)];
        MacroButtons[std::size_t(i)]->setEnabled(i == tag);
        // Only the active edit shows the window colour; the others the button face.
        QPalette palette = other->style()->standardPalette();
        if (i != tag)
            palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        other->setPalette(palette);
    }
}

// QLineEdit::insert replaces any selection; with no active edit the macro is dropped.
void TPageSetupForm::InsertMacro(const QString &macro)
{
    if (m_activeEdit)
        m_activeEdit->insert(macro);
}

// Only the six edits have this filter, so a FocusIn here selects one of them. The event is always
// passed on, never consumed.
bool TPageSetupForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            SetActiveEdit(edit);
    return QDialog::eventFilter(watched, event);
}

bool TPageSetupForm::DoApply()
{
    // Starting from a copy means a refusal leaves m_margins untouched.
    TVeEditPrintMargins margins = m_margins;
    if (cmbxUnits->currentIndex() >= 0)
        margins.UnitSystem = TUnitSystem(cmbxUnits->currentIndex());
    margins.SetTop(spTop->value());
    margins.SetBottom(spBottom->value());
    margins.SetLeft(spLeft->value());
    margins.SetRight(spRight->value());
    margins.SetGutter(spGutter->value());
    margins.SetHeader(spHeader->value());
    margins.SetFooter(spFooter->value());
    margins.MirrorMargins = ckbxMirrorMargins->isChecked();
    // Candidates start as copies of the working blocks so that ApplyBlock keeps the fields the
    // dialog does not show.
    THeader header;
    TFooter footer;
    header.Assign(m_header);
    footer.Assign(m_footer);
    ApplyBlock(header, 0, HeaderChecks, HeaderLineColor, HeaderShadowColor);
    ApplyBlock(footer, 3, FooterChecks, FooterLineColor, FooterShadowColor);
    // Nothing is taken or stored while the margins leave no room for text:
    // every page would be empty, and the print and its preview could not go on.
    // Nor while a header or footer would reach into the text.
    QString refusal = m_print.NoRoomReason(margins, ckbxPrintLineNumbers->isChecked(), ckbxNumbersInMargin->isChecked(),
                                           header, footer);
    // The overlap test runs only when the room test passed, so at most one reason is shown.
    if (refusal.isEmpty())
        refusal = TVeEditPrint::BlocksOverTextReason(margins, header, footer);
    if (!refusal.isEmpty()) {
        Warning(refusal);
        return false;
    }
    m_margins = margins;
    m_header.Assign(header);
    m_footer.Assign(footer);

    m_print.Highlight = ckbxSyntaxPrint->isChecked();
    m_print.Wrap = ckbxPrintWrapped->isChecked();
    m_print.Colors = ckbxColorPrint->isChecked();
    m_print.LineNumbers = ckbxPrintLineNumbers->isChecked();
    m_print.LineNumbersInMargin = ckbxNumbersInMargin->isChecked();
    // The engine takes the new values before the save; when the save fails they stay taken, and
    // false only keeps the dialog open.
    m_print.Margins.Assign(m_margins);
    m_print.Header.Assign(m_header);
    m_print.Footer.Assign(m_footer);

    bool ok = true;
    // Without a settings file nothing is saved and ok stays true.
    if (m_settings) {
        ok = SavePrintOptions(*m_settings, m_print);
        if (!ok)
            QMessageBox::critical(this, QStringLiteral("Vantora"),
                                  QStringLiteral("The print settings could not be saved to %1.")
                                      .arg(m_settings->FileName()));
    }
    // Only a preview on screen is rebuilt; an error from it is shown but does not change the
    // result.
    if (TPrintPreviewForm *preview = TPrintPreviewForm::Current(); preview && preview->isVisible()) {
        try {
            preview->PreviewPanel()->UpdatePreview();
        } catch (const EVeError &error) {
            Warning(error.Message());
        }
    }
    return ok;
}
