// The options dialog's frame: the tree of pages, the header band, Apply and
// Cancel.

#include "options/OptionsForm.h"

#include "editcore/VeAutoCorrect.h"
#include "highlight/VeSQLSyn.h"
#include "platform/FileAssociations.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/VeError.h"
#include "settings/Configuration.h"
#include "settings/MessageBoxes.h"
#include "shell/MainServices.h"
#include "shell/EditorModule.h"
#include "controls/WaitCursor.h"
#include "http/HttpModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// Without an explicit parent, the dialog belongs to the main window.
TOptionsForm::TOptionsForm(TMainServices &mainForm, QWidget *parent)
    : QDialog(parent ? parent : mainForm.MainWindow()), m_mainForm(mainForm)
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    SectionTree = new QTreeWidget(this);
    SectionTree->setObjectName(QStringLiteral("SectionTree"));
    SectionTree->setHeaderHidden(true);
    SectionTree->setFixedWidth(180);
    SectionTree->setRootIsDecorated(true);
    // SectionTreeChange and ShowPage map a node's position in tree order to a page index. That
    // order (Application, Key Mappings, Associations, Editor, Syntax Highlighting, Saving /
    // Backup, Automatic Corrections, Appearance, Code Insight) must match the addWidget order
    // below.
    auto *application = new QTreeWidgetItem(SectionTree, {QStringLiteral("Application")});
    new QTreeWidgetItem(application, {QStringLiteral("Key Mappings")});
    new QTreeWidgetItem(application, {QStringLiteral("Associations")});
    auto *editor = new QTreeWidgetItem(SectionTree, {QStringLiteral("Editor")});
    new QTreeWidgetItem(editor, {QStringLiteral("Syntax Highlighting")});
    new QTreeWidgetItem(editor, {QStringLiteral("Saving / Backup")});
    new QTreeWidgetItem(editor, {QStringLiteral("Automatic Corrections")});
    new QTreeWidgetItem(editor, {QStringLiteral("Appearance")});
    new QTreeWidgetItem(SectionTree, {QStringLiteral("Code Insight")});

    HeaderText = new QLabel(this);
    HeaderText->setObjectName(QStringLiteral("HeaderText"));
    QFont headerFont = HeaderText->font();
    headerFont.setBold(true);
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.25);
    HeaderText->setFont(headerFont);
    HeaderText->setAutoFillBackground(true);
    HeaderText->setBackgroundRole(QPalette::Base);
    HeaderText->setMargin(6);

    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addWidget(CreateGeneralPage());
    PageControl->addWidget(CreateKeyMappingPage());
    PageControl->addWidget(CreateAssociationsPage());
    PageControl->addWidget(CreateEditorPage());
    PageControl->addWidget(CreateSyntaxHighlightingPage());
    PageControl->addWidget(CreateBackupPage());
    PageControl->addWidget(CreateAutoCorrectionPage());
    PageControl->addWidget(CreateAppearancePage());
    PageControl->addWidget(CreateCodeInsightPage());

    ApplyButton = new QPushButton(QStringLiteral("&Apply"), this);
    ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
    ApplyButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(ApplyButton, &QPushButton::clicked, this, [this] { DoApply(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { reject(); });

    auto *right = new QVBoxLayout;
    right->addWidget(HeaderText);
    right->addWidget(PageControl, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(SectionTree);
    top->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ApplyButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // The default association handler names this executable and the icon only if the icon file
    // exists. It returns Update's success and leaves any message in error.
    OnUpdateAssociations = [](const QStringList &previous, const QStringList &current, QString *error) {
        const QString icon = Paths.DataPath + QStringLiteral("icons/48x48/vantora.png");
        TFileAssociations associations(QCoreApplication::applicationFilePath(),
                                       QFileInfo::exists(icon) ? icon : QString());
        return associations.Update(previous, current, error);
    };

    connect(SectionTree, &QTreeWidget::currentItemChanged, this, [this] { SectionTreeChange(); });

    // FormCreate: the pages in their loading order.
    LoadGeneralOptionsPage();
    LoadEditorOptionsPage();
    LoadCodeInsightPage();
    LoadBackupOptionsPage();
    LoadSyntaxHighlightingPage();
    LoadAutomaticCorrectionPage();
    LoadEditorAppearancePage();
    LoadKeyMappingPage();
    LoadFileAssociationsPage();
    SectionTree->expandAll();
    FitSectionTree();
    SectionTree->setCurrentItem(SectionTree->topLevelItem(0));
    // Also called directly, so the first page and its header are set even if setCurrentItem
    // emitted no change.
    SectionTreeChange();

    const QSize hint = sizeHint();
    resize(std::max(hint.width(), 598), std::max(hint.height(), 474));
}

TOptionsForm::~TOptionsForm() = default;

void TOptionsForm::FitSectionTree()
{
    // 180 pixels, or what the longest node needs in the font shown.
    SectionTree->resizeColumnToContents(0);
    // The frame is counted on both sides, plus 4 pixels. A 190-pixel column with a 1-pixel frame
    // gives 196, and anything narrower keeps 180.
    SectionTree->setFixedWidth(std::max(180, SectionTree->columnWidth(0) + 2 * SectionTree->frameWidth() + 4));
}

void TOptionsForm::showEvent(QShowEvent *event)
{
    // The fonts are final once the dialog is polished for showing.
    FitSectionTree();
    QDialog::showEvent(event);
}

void TOptionsForm::SectionTreeChange()
{
    // Nothing is selected while the tree is being filled, so a null item leaves the page as it is.
    QTreeWidgetItem *item = SectionTree->currentItem();
    if (!item)
        return;
    // The page index is the node's place in tree order.
    int index = 0;
    // Counts nodes in tree order until the current one. For example "Associations" is the third
    // node, so it shows page 2.
    for (QTreeWidgetItemIterator it(SectionTree); *it; ++it, ++index)
        if (*it == item)
            break;
    PageControl->setCurrentIndex(index);
    HeaderText->setText(item->text(0));
}

// Takes the same tree-order index as SectionTreeChange. An index past the last node changes
// nothing.
void TOptionsForm::ShowPage(int index)
{
    int i = 0;
    for (QTreeWidgetItemIterator it(SectionTree); *it; ++it, ++i)
        if (i == index) {
            SectionTree->setCurrentItem(*it);
            return;
        }
}

bool TOptionsForm::DoApply()
{
    const TWaitCursor wait;
    // The editor settings are worked out on a copy; it becomes the live one
    // only when the settings reached the file.
    TEditorConfiguration editorSettings = *EditorConfiguration;
    StoreEditorOptionsPage(editorSettings);
    StoreEditorAppearancePage(editorSettings);
    // Read before anything is written, so the association handler later gets the list as it was
    // before this Apply.
    const QStringList associationsBefore = StoredAssociations();

    try {
        TIniBatch settings(Configuration->SettingsIni());
        std::unique_ptr<TIniBatch> keymap;
        // A key map batch is opened only when that page changed and a key map file exists, and its
        // save is kept apart from the main settings.
        if (KeyMapModified && KeymapIni)
            keymap = std::make_unique<TIniBatch>(*KeymapIni);
        StoreGeneralOptionsPage();
        StoreCodeInsightPage();
        StoreBackupOptionsPage();
        StoreAutomaticCorrectionPage();
        editorSettings.StoreToIniFile();
        if (HighlightingModified)
            StoreSyntaxHighlightingPage();
        if (keymap)
            StoreKeyMappingPage();
        if (AssociationsModified) {
            const QString section = QStringLiteral("AssociatedFileTypes");
            // The section is erased and rewritten as keys 0 to n-1 in the shown, sorted order, so
            // removed extensions leave no stale keys.
            Configuration->SettingsIni().EraseSection(section);
            const QStringList listed = ListedAssociations();
            for (qsizetype i = 0; i < listed.size(); ++i)
                Configuration->Write(section, QString::number(i), listed[i]);
        }
        settings.Commit();
        if (keymap) {
            try {
                // The key map is committed only after the settings. If it fails, that is reported
                // but Apply still goes on, because the settings are already saved.
                keymap->Commit();
            } catch (const EVeError &error) {
                // The settings are in; the key map stays live until the end.
                Error(error.Message());
            }
        }
    } catch (const EVeError &error) {
        Error(error.Message());
        return false;
    }

    // The settings are stored: now the values take effect.
    *EditorConfiguration = editorSettings;
    // Checkbox i maps to code insight option i, so the boxes must be in option order.
    for (int i = 0; i < kCodeInsightOptionCount; ++i) {
        const auto option = TCodeInsightOption(i);
        if (CodeInsightBox(i)->isChecked())
            Configuration->CodeInsightOptions.Include(option);
        else
            Configuration->CodeInsightOptions.Exclude(option);
    }
    ApplyAutomaticCorrectionPage();
    if (EditorModule)
        EditorModule->SQL->SetSQLDialect(TVeSQLSyn::SQLDialectFromSetting(CmbxSQLDialect->currentIndex()));
    if (AssociationsModified) {
        QString failure;
        // A failed association update is only reported. The settings are already saved, so the
        // dialog still closes.
        if (OnUpdateAssociations && !OnUpdateAssociations(associationsBefore, ListedAssociations(), &failure))
            Error(failure);
    }
    if (HighlightingModified && HttpModule)
        HttpModule->UpdateServerSettings();
    if (EditorModule)
        EditorModule->UpdateFilters();
    m_mainForm.UpdateEditorConfigurations();
    m_mainForm.UpdateBackupTimer();
    // Marks the dialog as closing, so a later reject() will not run DoCancel and undo applied
    // changes.
    m_closing = true;
    accept();
    return true;
}

void TOptionsForm::DoCancel()
{
    // Undoes what the highlighting and key mapping pages may already have changed outside the
    // dialog, and only for the pages that were changed.
    if (HighlightingModified && EditorModule)
        EditorModule->LoadHighlighters();
    if (KeyMapModified)
        m_mainForm.RestoreKeyMapping();
}

void TOptionsForm::reject()
{
    // The Cancel button, the close box and Esc alike.
    if (!m_closing) {
        // The flag makes DoCancel run at most once, even if reject is reached several times or
        // after Apply.
        m_closing = true;
        DoCancel();
    }
    QDialog::reject();
}
