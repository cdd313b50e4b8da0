// The general pages of the options dialog: Application, Editor, Saving /
// Backup, Automatic Corrections, Appearance and Code Insight.

#include "options/OptionsForm.h"

#include "editcore/VeAutoCorrect.h"
#include "platform/DateTimeFormat.h"
#include "platform/Paths.h"
#include "settings/Configuration.h"
#include "controls/ColorButton.h"
#include "shell/EditorModule.h"
#include "text/UnicodeStringList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Section names for Configuration->Read and Write. Each Load method reads the same section and key
// names that its Store method writes, so a key renamed in one must be renamed in the other, or the
// value silently falls back to its default.
const QString kGeneral = QStringLiteral("General");
const QString kBackup = QStringLiteral("Backup");
const QString kCodeInsight = QStringLiteral("CodeInsight");
const QString kAutoCorrection = QStringLiteral("AutoCorrection");

// Links one check box's object name and caption to the editor state it shows. Load and Store walk
// m_stateBoxes, which is keyed by that state, so a row added to either table below is laid out,
// loaded and stored with no further code.
struct TStateBox {
    const char *Name;
    const char *Caption;
    TEditorState State;
};

// The editor page's check boxes, in the order they are laid out.
const TStateBox kStateBoxes[] = {
    {"AutoIndent", "Auto Indent", TEditorState::eoAutoIndent},
    {"AltSetsColumnMode", "Alt Sets Column Mode", TEditorState::eoAltSetsColumnMode},
    {"SmartTabs", "Smart Tabs", TEditorState::eoSmartTabs},
    {"EnhanceHomeKey", "Enhance Home Key", TEditorState::eoEnhanceHomeKey},
    {"EnhanceEndKey", "Enhance End Key", TEditorState::eoEnhanceEndKey},
    {"LineNumbers", "Show Line Numbers", TEditorState::eoLineNumbers},
    {"SpecialChars", "Show Special Characters", TEditorState::eoShowSpecialChars},
    {"GroupUndo", "Group Undo/Redo", TEditorState::eoGroupUndo},
    {"SmartTabDelete", "Smart Tab Delete", TEditorState::eoSmartTabDelete},
    {"TabIndent", "Tab Indent", TEditorState::eoTabIndent},
    {"ScrollPastEOF", "Scroll Past End Of File", TEditorState::eoScrollPastEof},
    {"RightClickMovesCursor", "Right Click Moves Cursor", TEditorState::eoRightMouseMovesCursor},
    {"TrimSpaces", "Trim Trailing Spaces", TEditorState::eoTrimTrailingSpaces},
    {"ScrollPastEOL", "Scroll Past End Of Line", TEditorState::eoScrollPastEol},
    {"HalfPageScroll", "Half Page Scroll", TEditorState::eoHalfPageScroll},
    {"TabsToSpaces", "Tabs To Spaces", TEditorState::eoTabsToSpaces},
    {"UndoAfterSave", "Undo After Save", TEditorState::eoUndoAfterSave},
    {"MatchParenthesis", "Highlight Matching Brackets", TEditorState::eoMatchBrackets},
};
// The boxes under "Automatically Close".
const TStateBox kCloseBoxes[] = {
    {"CloseBrace", "{", TEditorState::eoCloseBrace},
    {"CloseSquareBracket", "[", TEditorState::eoCloseSquareBracket},
    {"CloseSingleQuote", "'", TEditorState::eoCloseSingleQuote},
    {"CloseDoubleQuote", "\"", TEditorState::eoCloseDoubleQuote},
    {"CloseParantheses", "(", TEditorState::eoCloseParentheses},
};

// Indexed by option number: CreateCodeInsightPage gives box i the caption at index i and the
// option TCodeInsightOption(i), so this order must follow the option order.
const char *const kInsightCaptions[kCodeInsightOptionCount] = {
    "Enable Code Completion", "Enable Parameter Hints", "Display Description If Available",
    "Enable HTML Code Completion", "Enable CSS Code Completion"};

// The items go in list order, and the pages store the current index rather than the text.
// Reordering or inserting items therefore changes what values already in the settings files mean.
QComboBox *Combo(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

// The object name is the given name, so a box can be looked up by it with findChild.
QCheckBox *Check(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Range is 0 to maximum, both inclusive. QSpinBox clamps any value set outside it: a stored
// SaveInterval of 90 on a maximum of 60 shows as 60, and the next Apply writes 60.
QSpinBox *Spin(QWidget *parent, const char *name, int maximum)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(0, maximum);
    return spin;
}

// Same pattern as the other helpers: the object name comes from the field name.
TColorButton *ColorButton(QWidget *parent, const char *name)
{
    auto *button = new TColorButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// A page: its groups stacked from the top.
QWidget *Page(QWidget *parent, const QList<QWidget *> &groups)
{
    // Zero margins, because the page sits inside the dialog's own frame. The trailing stretch
    // keeps the groups at their natural height at the top rather than spreading them over the
    // page.
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *group : groups)
        layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

// A stored index outside the box's items, or a negative one, selects the first item. For example,
// 7 on the four-item line-ending box selects "Auto Detect". Returns the index actually shown.
int SetIndex(QComboBox *box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
    return box->currentIndex();
}

} // namespace

// ---------------------------------------------------------------- Application

QWidget *TOptionsForm::CreateGeneralPage()
{
    // The combo rows match the General keys written in StoreGeneralOptionsPage. "MySQL " is index
    // 3, the dialect LoadGeneralOptionsPage uses when no value is stored.
    auto *general = new QGroupBox(QStringLiteral("General Options"), this);
    CmbxLineEnding = Combo(general, "CmbxLineEnding",
                           {QStringLiteral("Auto Detect"), QStringLiteral("Windows (CR+LF)"),
                            QStringLiteral("Unix/Linux (LF)"), QStringLiteral("Macintosh (CR)")});
    CmbxReloadType =
        Combo(general, "CmbxReloadType",
              {QStringLiteral("Prompt For Reload"), QStringLiteral("Always Reload"), QStringLiteral("Ignore")});
    CmbxSQLDialect = Combo(general, "CmbxSQLDialect",
                           {QStringLiteral("Standard "), QStringLiteral("Interbase 6 "), QStringLiteral("MS SQL7 "),
                            QStringLiteral("MySQL "), QStringLiteral("Oracle"), QStringLiteral("Sybase "),
                            QStringLiteral("Ingres "), QStringLiteral("MS SQL2K")});
    CmbxTagCase = Combo(general, "CmbxTagCase", {QStringLiteral("lowercase"), QStringLiteral("UPPERCASE")});
    CmbxEncoding = Combo(general, "CmbxEncoding",
                         {QStringLiteral("Auto Detect"), QStringLiteral("UTF8"), QStringLiteral("UTF16 - LE"),
                          QStringLiteral("UTF16 - BE"), QStringLiteral("ANSI")});
    auto *form = new QFormLayout(general);
    form->addRow(QStringLiteral("Default Line Ending Format"), CmbxLineEnding);
    form->addRow(QStringLiteral("When Files Are Modified by External Process"), CmbxReloadType);
    form->addRow(QStringLiteral("Default SQL Dialect"), CmbxSQLDialect);
    form->addRow(QStringLiteral("Default HTML Tag Case"), CmbxTagCase);
    form->addRow(QStringLiteral("Default File Encoding"), CmbxEncoding);

    // The sample box is read-only. It only shows the format applied to the current time and is
    // never stored.
    auto *dateTime = new QGroupBox(QStringLiteral("Date / Time Format"), this);
    edDateTime = new QLineEdit(dateTime);
    edDateTime->setObjectName(QStringLiteral("edDateTime"));
    edSampleDateTime = new QLineEdit(dateTime);
    edSampleDateTime->setObjectName(QStringLiteral("edSampleDateTime"));
    edSampleDateTime->setReadOnly(true);
    auto *dateLayout = new QFormLayout(dateTime);
    dateLayout->addRow(QStringLiteral("Format"), edDateTime);
    dateLayout->addRow(QStringLiteral("Sample"), edSampleDateTime);
    // textChanged also fires when LoadGeneralOptionsPage sets the text, but only if the text
    // actually changes. That is why the load calls edDateTimeChange again itself.
    connect(edDateTime, &QLineEdit::textChanged, this, [this] { edDateTimeChange(); });
    return Page(this, {general, dateTime});
}

void TOptionsForm::edDateTimeChange()
{
    // Formats the clock at the moment of the edit. The sample does not tick; it changes only when
    // the format text changes.
    edSampleDateTime->setText(FormatDateTime(edDateTime->text(), QDateTime::currentDateTime()));
}

void TOptionsForm::LoadGeneralOptionsPage()
{
    // Missing keys fall back to the defaults given here: index 0 for all boxes except SQLDialect,
    // which defaults to 3. SetIndex also catches stored values that no longer fit the box.
    SetIndex(CmbxLineEnding, Configuration->Read(kGeneral, QStringLiteral("LineEnding"), 0));
    SetIndex(CmbxReloadType, Configuration->Read(kGeneral, QStringLiteral("Reload"), 0));
    SetIndex(CmbxSQLDialect, Configuration->Read(kGeneral, QStringLiteral("SQLDialect"), 3));
    SetIndex(CmbxTagCase, Configuration->Read(kGeneral, QStringLiteral("TagCase"), 0));
    SetIndex(CmbxEncoding, Configuration->Read(kGeneral, QStringLiteral("Encoding"), 0));
    // Calling edDateTimeChange explicitly covers the case where the loaded format equals the text
    // already in the box, because then no textChanged signal is emitted.
    edDateTime->setText(Configuration->Read(kGeneral, QStringLiteral("DateTimeFormat"), QString::fromUtf16(kDefaultDateTimeFormat)));
    edDateTimeChange();
}

void TOptionsForm::StoreGeneralOptionsPage()
{
    // Indexes, not item texts, are written. Each key here must match the one
    // LoadGeneralOptionsPage reads.
    Configuration->Write(kGeneral, QStringLiteral("LineEnding"), CmbxLineEnding->currentIndex());
    Configuration->Write(kGeneral, QStringLiteral("Reload"), CmbxReloadType->currentIndex());
    Configuration->Write(kGeneral, QStringLiteral("SQLDialect"), CmbxSQLDialect->currentIndex());
    Configuration->Write(kGeneral, QStringLiteral("TagCase"), CmbxTagCase->currentIndex());
    Configuration->Write(kGeneral, QStringLiteral("Encoding"), CmbxEncoding->currentIndex());
    Configuration->Write(kGeneral, QStringLiteral("DateTimeFormat"), edDateTime->text());
}

// ---------------------------------------------------------------- Editor

QWidget *TOptionsForm::CreateEditorPage()
{
    auto *options = new QGroupBox(QStringLiteral("Editor Options"), this);
    // A two-column grid. The state boxes fill it row by row, then the "Automatically Close" row
    // and the number row each span both columns.
    auto *grid = new QGridLayout(options);
    int row = 0;
    int column = 0;
    // Boxes are placed left to right, two per row. With the 18 entries of kStateBoxes, entries 0
    // and 1 go to row 0, entries 16 and 17 to row 8, and the loop ends with row 9 and column 0.
    for (const TStateBox &entry : kStateBoxes) {
        QCheckBox *box = Check(options, entry.Name, QString::fromLatin1(entry.Caption));
        // Keyed by state. If the same state appeared in both tables, insert would replace the
        // earlier box in the hash, and that box would then never be loaded or stored.
        m_stateBoxes.insert(int(entry.State), box);
        grid->addWidget(box, row, column);
        if (++column == 2) {
            column = 0;
            ++row;
        }
    }
    // Only an odd entry count leaves the last row half filled. This steps past it so the close row
    // does not overlap the last box. With 18 entries nothing happens.
    if (column != 0)
        ++row;
    auto *closeRow = new QHBoxLayout;
    closeRow->addWidget(new QLabel(QStringLiteral("Automatically Close"), options));
    for (const TStateBox &entry : kCloseBoxes) {
        QCheckBox *box = Check(options, entry.Name, QString::fromLatin1(entry.Caption));
        m_stateBoxes.insert(int(entry.State), box);
        closeRow->addWidget(box);
    }
    closeRow->addStretch(1);
    // The close row takes the next free row across both columns. The post-increment leaves row
    // pointing past it, which is where the number grid goes.
    grid->addLayout(closeRow, row++, 0, 1, 2);

    // The maxima bound what the spin boxes accept. A larger configured value shows, and is stored
    // back, clamped to these limits.
    MaxUndo = Spin(options, "MaxUndo", 65535);
    TabWidth = Spin(options, "TabWidth", 65535);
    LineSpacing = Spin(options, "LineSpacing", 1 << 30);
    RightMarginAt = Spin(options, "RightMarginAt", 65535);
    auto *numbers = new QGridLayout;
    numbers->addWidget(new QLabel(QStringLiteral("Max Undo"), options), 0, 0);
    numbers->addWidget(MaxUndo, 0, 1);
    numbers->addWidget(new QLabel(QStringLiteral("Tab Width"), options), 0, 2);
    numbers->addWidget(TabWidth, 0, 3);
    numbers->addWidget(new QLabel(QStringLiteral("Line Spacing"), options), 1, 0);
    numbers->addWidget(LineSpacing, 1, 1);
    numbers->addWidget(new QLabel(QStringLiteral("Right Margin:"), options), 1, 2);
    numbers->addWidget(RightMarginAt, 1, 3);
    grid->addLayout(numbers, row, 0, 1, 2);

    auto *fontGroup = new QGroupBox(QStringLiteral("Editor Font"), this);
    TextFont = new QPushButton(fontGroup);
    TextFont->setObjectName(QStringLiteral("TextFont"));
    TextFont->setToolTip(QStringLiteral("Click to change the editor font"));
    auto *fontLayout = new QHBoxLayout(fontGroup);
    fontLayout->addWidget(TextFont, 1);
    // The font is chosen only through the dialog behind this button. m_font, not the button's own
    // font, is what gets stored.
    connect(TextFont, &QPushButton::clicked, this, [this] { OnChangeFont(); });
    return Page(this, {options, fontGroup});
}

void TOptionsForm::SetChosenFont(const TFontData &font)
{
    // m_font keeps every field, including underline and strike-out and any other members of
    // TFontData. The button's font is only a preview built from the name, size, bold and italic.
    m_font = font;
    QFont shown(font.Name);
    // A size of zero or less previews at 10 points, while the caption still shows the stored size.
    // For example, a size of 0 reads "0pt" on a 10-point button.
    shown.setPointSize(font.Size > 0 ? font.Size : 10);
    shown.setBold(font.Style.Contains(fsBold));
    shown.setItalic(font.Style.Contains(fsItalic));
    TextFont->setFont(shown);
    TextFont->setText(QStringLiteral("%1 %2pt").arg(font.Name).arg(font.Size));
}

void TOptionsForm::OnChangeFont()
{
    bool ok = false;
    // The dialog opens on the preview font and lists monospaced families only. If the user
    // cancels, ok stays false and m_font is left unchanged.
    const QFont chosen = QFontDialog::getFont(&ok, TextFont->font(), this, QString(), QFontDialog::MonospacedFonts);
    if (!ok)
        return;
    // Starts from the current data so that fields this dialog does not set carry over. QFont
    // reports pointSize -1 for a pixel-sized font; in that case the old size is kept.
    TFontData font = m_font;
    font.Name = chosen.family();
    font.Size = chosen.pointSize() > 0 ? chosen.pointSize() : font.Size;
    // The style is rebuilt from the dialog's choice alone, so a style bit cleared in the dialog is
    // really cleared.
    font.Style = TFontStyles();
    if (chosen.bold())
        font.Style.Include(fsBold);
    if (chosen.italic())
        font.Style.Include(fsItalic);
    if (chosen.underline())
        font.Style.Include(fsUnderline);
    if (chosen.strikeOut())
        font.Style.Include(fsStrikeOut);
    SetChosenFont(font);
}

void TOptionsForm::LoadEditorOptionsPage()
{
    // The hash holds both tables' boxes, so one loop covers the option grid and the close row. The
    // hash order does not matter because each box is independent.
    for (auto it = m_stateBoxes.cbegin(); it != m_stateBoxes.cend(); ++it)
        it.value()->setChecked(EditorConfiguration->GetStates(TEditorState(it.key())));
    MaxUndo->setValue(EditorConfiguration->GetOptions(TEditorOption::eoMaximumUndo));
    TabWidth->setValue(EditorConfiguration->GetOptions(TEditorOption::eoTabWidth));
    LineSpacing->setValue(EditorConfiguration->GetOptions(TEditorOption::eoExtraLineSpacing));
    RightMarginAt->setValue(EditorConfiguration->GetOptions(TEditorOption::eoRightEdge));
    SetChosenFont(EditorConfiguration->Font());
}

void TOptionsForm::StoreEditorOptionsPage(TEditorConfiguration &configuration)
{
    // Writes into the configuration the caller passes in, not the global one. The caller therefore
    // decides when these values take effect.
    for (auto it = m_stateBoxes.cbegin(); it != m_stateBoxes.cend(); ++it)
        configuration.SetStates(TEditorState(it.key()), it.value()->isChecked());
    configuration.SetOptions(TEditorOption::eoMaximumUndo, MaxUndo->value());
    configuration.SetOptions(TEditorOption::eoTabWidth, TabWidth->value());
    configuration.SetOptions(TEditorOption::eoExtraLineSpacing, LineSpacing->value());
    configuration.SetOptions(TEditorOption::eoRightEdge, RightMarginAt->value());
    configuration.Font() = m_font;
}

// ---------------------------------------------------------------- Saving / Backup

QWidget *TOptionsForm::CreateBackupPage()
{
    auto *backup = new QGroupBox(QStringLiteral("Backup Options"), this);
    chbxBackupLocalFiles = Check(backup, "chbxBackupLocalFiles", QStringLiteral("Backup Local Files Before Saving"));
    chbxUseBackupPath = Check(backup, "chbxUseBackupPath", QStringLiteral("Use Backup Directory For Saving"));
    edLocalBackupPath = new QLineEdit(backup);
    edLocalBackupPath->setObjectName(QStringLiteral("edLocalBackupPath"));
    auto *browse = new QToolButton(backup);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        // Opens at the path already typed. Cancel returns an empty string, which leaves the field
        // as it was.
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), edLocalBackupPath->text());
        if (!folder.isEmpty())
            edLocalBackupPath->setText(folder);
    });
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("Backup Directory"), backup));
    pathRow->addWidget(edLocalBackupPath, 1);
    pathRow->addWidget(browse);
    auto *backupLayout = new QVBoxLayout(backup);
    backupLayout->addWidget(chbxBackupLocalFiles);
    backupLayout->addWidget(chbxUseBackupPath);
    backupLayout->addLayout(pathRow);

    auto *save = new QGroupBox(QStringLiteral("Automatic Save"), this);
    chbxEnableAutomaticSave =
        Check(save, "chbxEnableAutomaticSave", QStringLiteral("Automatically Save Files (Minute)"));
    // The interval is in minutes, from 0 to 60, matching the caption on the check box.
    spedAutomaticSaveInterval = Spin(save, "spedAutomaticSaveInterval", 60);
    chbxDisableAutoSaveFTP =
        Check(save, "chbxDisableAutoSaveFTP", QStringLiteral("Do not Automatically Save FTP Files"));
    chbxDisableAutoSaveUntitled =
        Check(save, "chbxDisableAutoSaveUntitled", QStringLiteral("Do not Automatically Save Untitled (New) Files"));
    // A new document would need a name, which is a question, and a timed
    // save never asks one: new documents are always left to the user.
    chbxDisableAutoSaveUntitled->setChecked(true);
    // Because the box is disabled, neither Load nor Store reads it or writes it.
    chbxDisableAutoSaveUntitled->setEnabled(false);
    chbxDisableAutoSaveUntitled->setToolTip(
        QStringLiteral("Always on: a new file needs a name, and the automatic save asks no questions while you "
                       "type. Save new files yourself (Ctrl+S)."));
    auto *intervalRow = new QHBoxLayout;
    intervalRow->addWidget(chbxEnableAutomaticSave);
    intervalRow->addWidget(spedAutomaticSaveInterval);
    intervalRow->addStretch(1);
    auto *saveLayout = new QVBoxLayout(save);
    saveLayout->addLayout(intervalRow);
    saveLayout->addWidget(chbxDisableAutoSaveFTP);
    saveLayout->addWidget(chbxDisableAutoSaveUntitled);
    // The interval is only editable while automatic saving is on. toggled fires only when the
    // state changes, so LoadBackupOptionsPage calls the handler itself afterwards.
    connect(chbxEnableAutomaticSave, &QCheckBox::toggled, this, [this] { chbxEnableAutomaticSaveClick(); });
    return Page(this, {backup, save});
}

void TOptionsForm::chbxEnableAutomaticSaveClick()
{
    spedAutomaticSaveInterval->setEnabled(chbxEnableAutomaticSave->isChecked());
}

void TOptionsForm::LoadBackupOptionsPage()
{
    // Without stored values, backups and automatic save are off, the interval is 1 minute, and FTP
    // files are excluded from automatic save.
    chbxBackupLocalFiles->setChecked(Configuration->Read(kBackup, QStringLiteral("BackupLocalFiles"), false));
    chbxUseBackupPath->setChecked(Configuration->Read(kBackup, QStringLiteral("UseBackupPath"), false));
    edLocalBackupPath->setText(Configuration->Read(kBackup, QStringLiteral("LocalBackupPath"), QString()));
    chbxEnableAutomaticSave->setChecked(Configuration->Read(kBackup, QStringLiteral("AutomaticSave"), false));
    spedAutomaticSaveInterval->setValue(Configuration->Read(kBackup, QStringLiteral("SaveInterval"), 1));
    chbxDisableAutoSaveFTP->setChecked(Configuration->Read(kBackup, QStringLiteral("DisableAutoSaveFTP"), true));
    chbxEnableAutomaticSaveClick();
}

void TOptionsForm::StoreBackupOptionsPage()
{
    // The keys must match those read in LoadBackupOptionsPage. The interval is written even while
    // its box is disabled.
    Configuration->Write(kBackup, QStringLiteral("BackupLocalFiles"), chbxBackupLocalFiles->isChecked());
    Configuration->Write(kBackup, QStringLiteral("UseBackupPath"), chbxUseBackupPath->isChecked());
    Configuration->Write(kBackup, QStringLiteral("LocalBackupPath"), edLocalBackupPath->text());
    Configuration->Write(kBackup, QStringLiteral("AutomaticSave"), chbxEnableAutomaticSave->isChecked());
    Configuration->Write(kBackup, QStringLiteral("SaveInterval"), spedAutomaticSaveInterval->value());
    Configuration->Write(kBackup, QStringLiteral("DisableAutoSaveFTP"), chbxDisableAutoSaveFTP->isChecked());
    // "DisableAutoSaveUntitled" is left as stored: its box is fixed on.
}

// ---------------------------------------------------------------- Automatic Corrections

QWidget *TOptionsForm::CreateAutoCorrectionPage()
{
    // Unlike the other pages, these controls reflect the live auto-correction component rather
    // than the settings file. Only the four flags are written to the configuration.
    auto *group = new QGroupBox(QStringLiteral("Auto Correct Options"), this);
    ACEnable = Check(group, "ACEnable", QStringLiteral("&Enable Auto Correction"));
    ACMouseDown = Check(group, "ACMouseDown", QStringLiteral("Correct On Mouse Down"));
    ACIgnore = Check(group, "ACIgnore", QStringLiteral("&Ignore Case"));
    ACMaintain = Check(group, "ACMaintain", QStringLiteral("Maintain &Case"));
    ReplaceText = new QLineEdit(group);
    ReplaceText->setObjectName(QStringLiteral("ReplaceText"));
    WithText = new QLineEdit(group);
    WithText->setObjectName(QStringLiteral("WithText"));
    AutoCorrectList = new QTreeWidget(group);
    AutoCorrectList->setObjectName(QStringLiteral("AutoCorrectList"));
    AutoCorrectList->setHeaderLabels({QStringLiteral("Replace"), QStringLiteral("With")});
    AutoCorrectList->setRootIsDecorated(false);
    AutoCorrectList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list stays sorted by the Replace column, so added or edited items move to their sorted
    // place. ApplyAutomaticCorrectionPage writes them in this sorted order.
    AutoCorrectList->setSortingEnabled(true);
    AutoCorrectList->sortByColumn(0, Qt::AscendingOrder);
    auto *add = new QPushButton(QStringLiteral("&Add"), group);
    auto *replace = new QPushButton(QStringLiteral("&Replace"), group);
    auto *remove = new QPushButton(QStringLiteral("&Remove"), group);
    connect(add, &QPushButton::clicked, this, [this] { ACAddItem(); });
    connect(replace, &QPushButton::clicked, this, [this] { ACReplaceItem(); });
    connect(remove, &QPushButton::clicked, this, [this] { ACRemoveItem(); });
    // Selecting a row copies its pair into the two edits, ready for Replace or as the start of a
    // new entry.
    connect(AutoCorrectList, &QTreeWidget::itemSelectionChanged, this, [this] { AutoCorrectListSelectItem(); });

    auto *checks = new QGridLayout;
    checks->addWidget(ACEnable, 0, 0);
    checks->addWidget(ACMouseDown, 0, 1);
    checks->addWidget(ACIgnore, 1, 0);
    checks->addWidget(ACMaintain, 1, 1);
    auto *edits = new QGridLayout;
    auto *replaceLabel = new QLabel(QStringLiteral("&Replace:"), group);
    replaceLabel->setBuddy(ReplaceText);
    auto *withLabel = new QLabel(QStringLiteral("&With:"), group);
    withLabel->setBuddy(WithText);
    edits->addWidget(replaceLabel, 0, 0);
    edits->addWidget(withLabel, 0, 1);
    edits->addWidget(ReplaceText, 1, 0);
    edits->addWidget(WithText, 1, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(replace);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(AutoCorrectList, 1);
    listRow->addLayout(buttons);
    auto *layout = new QVBoxLayout(group);
    layout->addLayout(checks);
    layout->addLayout(edits);
    layout->addLayout(listRow, 1);

    // Built here without Page() so that the group takes stretch 1. That lets the list grow with
    // the dialog instead of leaving an empty stretch below it.
    auto *page = new QWidget(this);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(group, 1);
    return page;
}

void TOptionsForm::LoadAutomaticCorrectionPage()
{
    // With no editor module or component, the page keeps its unchecked boxes and an empty list.
    TVeAutoCorrect *component = EditorModule ? EditorModule->AutoCorrection : nullptr;
    if (!component)
        return;
    ACEnable->setChecked(component->Enabled());
    ACMouseDown->setChecked(component->Options().Contains(ascoCorrectOnMouseDown));
    ACIgnore->setChecked(component->Options().Contains(ascoIgnoreCase));
    ACMaintain->setChecked(component->Options().Contains(ascoMaintainCase));
    // Each stored item is one string that holds the pair. It is split at the first separator only,
    // so a separator inside the replacement stays in the With column. An item with no separator
    // becomes a Replace text with an empty With.
    const QChar separator = component->ItemSepChar();
    const TUnicodeStrings *items = component->Items();
    for (int i = 0; i < items->GetCount(); ++i) {
        const QString item = items->Get(i);
        const qsizetype at = item.indexOf(separator);
        new QTreeWidgetItem(AutoCorrectList, {at < 0 ? item : item.left(at), at < 0 ? QString() : item.mid(at + 1)});
    }
}

void TOptionsForm::AutoCorrectListSelectItem()
{
    // A row can be current without being selected, for example right after a removal. Only a
    // selected row overwrites the edits.
    QTreeWidgetItem *item = AutoCorrectList->currentItem();
    if (!item || !item->isSelected())
        return;
    ReplaceText->setText(item->text(0));
    WithText->setText(item->text(1));
}

void TOptionsForm::ACAddItem()
{
    // Uses the Ignore Case box as it is set now, not as it was stored. With it checked, "Teh"
    // matches an existing "teh".
    const Qt::CaseSensitivity sensitivity = ACIgnore->isChecked() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int i = 0; i < AutoCorrectList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = AutoCorrectList->topLevelItem(i);
        // A matching Replace text does not add a duplicate. It only selects the existing row and
        // leaves its With text as it was.
        if (item->text(0).compare(ReplaceText->text(), sensitivity) == 0) {
            AutoCorrectList->setCurrentItem(item);
            return;
        }
    }
    auto *item = new QTreeWidgetItem(AutoCorrectList, {ReplaceText->text(), WithText->text()});
    // Selecting the new row fires AutoCorrectListSelectItem, which writes the same pair back into
    // the edits. Focus then returns to Replace for the next entry.
    AutoCorrectList->setCurrentItem(item);
    ReplaceText->setFocus();
}

void TOptionsForm::ACReplaceItem()
{
    QTreeWidgetItem *item = AutoCorrectList->currentItem();
    // Needs a current row and two non-empty texts. It does not check whether another row already
    // has the same Replace text.
    if (!item || ReplaceText->text().isEmpty() || WithText->text().isEmpty())
        return;
    item->setText(0, ReplaceText->text());
    item->setText(1, WithText->text());
}

void TOptionsForm::ACRemoveItem()
{
    // With no current row this deletes a null pointer, which does nothing. Deleting a
    // QTreeWidgetItem also removes it from its tree.
    delete AutoCorrectList->currentItem();
}

void TOptionsForm::StoreAutomaticCorrectionPage()
{
    // Only the flags go to the settings file. The list itself reaches the component and
    // autocorrect.dat in ApplyAutomaticCorrectionPage.
    Configuration->Write(kAutoCorrection, QStringLiteral("Enabled"), ACEnable->isChecked());
    Configuration->Write(kAutoCorrection, QStringLiteral("IgnoreCase"), ACIgnore->isChecked());
    Configuration->Write(kAutoCorrection, QStringLiteral("MaintainCase"), ACMaintain->isChecked());
    Configuration->Write(kAutoCorrection, QStringLiteral("MouseDown"), ACMouseDown->isChecked());
}

void TOptionsForm::ApplyAutomaticCorrectionPage()
{
    TVeAutoCorrect *component = EditorModule ? EditorModule->AutoCorrection : nullptr;
    if (!component)
        return;
    component->SetEnabled(ACEnable->isChecked());
    // Built from nothing, so an option unchecked here is removed from the component rather than
    // kept.
    TAsVeAutoCorrectOptions options;
    if (ACMouseDown->isChecked())
        options.Include(ascoCorrectOnMouseDown);
    if (ACIgnore->isChecked())
        options.Include(ascoIgnoreCase);
    if (ACMaintain->isChecked())
        options.Include(ascoMaintainCase);
    component->SetOptions(options);
    TUnicodeStringList items;
    for (int i = 0; i < AutoCorrectList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = AutoCorrectList->topLevelItem(i);
        // Rejoins each pair with the component's separator, the reverse of the split in
        // LoadAutomaticCorrectionPage.
        items.Add(item->text(0) + component->ItemSepChar() + item->text(1));
    }
    component->SetItems(items);
    // Without a user path, the component still gets the new list but it is not written to
    // autocorrect.dat.
    if (!Paths.UserPath.isEmpty())
        component->SaveToList(Paths.UserPath + QStringLiteral("autocorrect.dat"));
}

// ---------------------------------------------------------------- Appearance

QWidget *TOptionsForm::CreateAppearancePage()
{
    auto *group = new QGroupBox(QStringLiteral("Editor Color Settings"), this);
    SelectionBG = ColorButton(group, "SelectionBG");
    SelectionFG = ColorButton(group, "SelectionFG");
    BookmarkBG = ColorButton(group, "BookmarkBG");
    BookmarkFG = ColorButton(group, "BookmarkFG");
    MatchedLineBG = ColorButton(group, "MatchedLineBG");
    MatchedLineFG = ColorButton(group, "MatchedLineFG");
    ActiveLineBG = ColorButton(group, "ActiveLineBG");
    EnableActiveLineColor = Check(group, "EnableActiveLineColor", QStringLiteral("Active Line"));
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Background Color"), group), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Text Color"), group), 0, 2);
    // One row per colour pair: a caption, then the background and text buttons. The active line
    // has no text colour, and its row starts with the check box instead of a label.
    const std::pair<const char *, std::pair<TColorButton *, TColorButton *>> rows[] = {
        {"Selection", {SelectionBG, SelectionFG}},
        {"Bookmarked Line", {BookmarkBG, BookmarkFG}},
        {"Matched Line", {MatchedLineBG, MatchedLineFG}}};
    int row = 1;
    for (const auto &[caption, buttons] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), group), row, 0);
        grid->addWidget(buttons.first, row, 1);
        grid->addWidget(buttons.second, row, 2);
        ++row;
    }
    grid->addWidget(EnableActiveLineColor, row, 0);
    grid->addWidget(ActiveLineBG, row, 1);
    // The empty fourth column takes the spare width, which keeps the buttons at their natural size
    // on the left.
    grid->setColumnStretch(3, 1);
    return Page(this, {group});
}

void TOptionsForm::LoadEditorAppearancePage()
{
    SelectionBG->SetColor(EditorConfiguration->GetColor(TEditorColor::ecSelectionBG));
    SelectionFG->SetColor(EditorConfiguration->GetColor(TEditorColor::ecSelectionFG));
    BookmarkBG->SetColor(EditorConfiguration->GetColor(TEditorColor::ecBookmarkBG));
    BookmarkFG->SetColor(EditorConfiguration->GetColor(TEditorColor::ecBookmarkFG));
    MatchedLineBG->SetColor(EditorConfiguration->GetColor(TEditorColor::ecMatchedLineBG));
    MatchedLineFG->SetColor(EditorConfiguration->GetColor(TEditorColor::ecMatchedLineFG));
    const TColor activeLine = EditorConfiguration->GetColor(TEditorColor::ecActiveLineBG);
    // clNone stored for the active line means the option is off. The button still receives clNone.
    EnableActiveLineColor->setChecked(activeLine != clNone);
    ActiveLineBG->SetColor(activeLine);
}

void TOptionsForm::StoreEditorAppearancePage(TEditorConfiguration &configuration)
{
    configuration.SetColor(TEditorColor::ecSelectionBG, SelectionBG->Color());
    configuration.SetColor(TEditorColor::ecSelectionFG, SelectionFG->Color());
    configuration.SetColor(TEditorColor::ecBookmarkBG, BookmarkBG->Color());
    configuration.SetColor(TEditorColor::ecBookmarkFG, BookmarkFG->Color());
    configuration.SetColor(TEditorColor::ecMatchedLineBG, MatchedLineBG->Color());
    configuration.SetColor(TEditorColor::ecMatchedLineFG, MatchedLineFG->Color());
    // While the box is unchecked, clNone is stored whatever the button shows, so a colour picked
    // in that state is dropped at Apply.
    configuration.SetColor(TEditorColor::ecActiveLineBG,
                           EnableActiveLineColor->isChecked() ? ActiveLineBG->Color() : clNone);
}

// ---------------------------------------------------------------- Code Insight

QWidget *TOptionsForm::CreateCodeInsightPage()
{
    auto *group = new QGroupBox(QStringLiteral("Code Insight Options"), this);
    auto *layout = new QVBoxLayout(group);
    // Box i shows option TCodeInsightOption(i). Its object name is the option's name, which is
    // also the key StoreCodeInsightPage writes its state under.
    for (int i = 0; i < kCodeInsightOptionCount; ++i) {
        QCheckBox *box = new QCheckBox(QString::fromLatin1(kInsightCaptions[i]), group);
        box->setObjectName(CodeInsightOptionName(TCodeInsightOption(i)));
        m_insightBoxes.insert(i, box);
        layout->addWidget(box);
    }
    tbCompletionDelay = new QSlider(Qt::Horizontal, group);
    tbCompletionDelay->setObjectName(QStringLiteral("tbCompletionDelay"));
    // The delay is in milliseconds, from 100 to 1500, matching the 0.1 sec and 1.5 sec labels.
    tbCompletionDelay->setRange(100, 1500);
    tbCompletionDelay->setSingleStep(100);
    tbCompletionDelay->setPageStep(100);
    tbCompletionDelay->setTickInterval(100);
    tbCompletionDelay->setTickPosition(QSlider::TicksBelow);
    auto *delay = new QHBoxLayout;
    delay->addWidget(new QLabel(QStringLiteral("Delay"), group));
    delay->addWidget(new QLabel(QStringLiteral("0.1 sec"), group));
    delay->addWidget(tbCompletionDelay, 1);
    delay->addWidget(new QLabel(QStringLiteral("1.5 sec"), group));
    layout->addLayout(delay);
    connect(tbCompletionDelay, &QSlider::valueChanged, this, [this](int value) {
        // Whole steps of 100 milliseconds.
        const int stepped = (value + 50) / 100 * 100;
        if (stepped != value)
            tbCompletionDelay->setValue(stepped);
    });
    return Page(this, {group});
}

void TOptionsForm::LoadCodeInsightPage()
{
    for (int i = 0; i < kCodeInsightOptionCount; ++i)
        CodeInsightBox(i)->setChecked(Configuration->CodeInsightOptions.Contains(TCodeInsightOption(i)));
    // Defaults to 500 milliseconds. A stored value outside 100 to 1500 is clamped by the slider,
    // and an off-step value is rounded by the handler above.
    tbCompletionDelay->setValue(Configuration->Read(kCodeInsight, QStringLiteral("Delay"), 500));
}

void TOptionsForm::StoreCodeInsightPage()
{
    for (int i = 0; i < kCodeInsightOptionCount; ++i)
        Configuration->Write(kCodeInsight, CodeInsightOptionName(TCodeInsightOption(i)),
                             CodeInsightBox(i)->isChecked());
    // Stores the delay as shown, which is always a whole multiple of 100.
    Configuration->Write(kCodeInsight, QStringLiteral("Delay"), tbCompletionDelay->value());
}
