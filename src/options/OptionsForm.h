#pragma once
// TOptionsForm: the application options dialog. A tree on the left chooses
// one of nine pages: Application (with Key Mappings and Associations), Editor
// (with Syntax Highlighting, Saving / Backup, Automatic Corrections and
// Appearance) and Code Insight.
//
// The pages hold their values until Apply, except the Syntax Highlighting and
// Key Mappings pages, which change the shared highlighters and the main
// window's actions at once (every open document repaints). Apply writes all
// settings in one save of each settings file; only once that save succeeded
// do the new values reach the editor settings, the auto-correction and the
// open documents, so a save that fails is reported and changes nothing but
// the live pages. Cancel puts the highlighters and the key map back to what
// the files hold (or the built-in values).
//
// Page code: OptionsGeneralPages.cpp (the six general pages),
// OptionsHighlightingPage.cpp, OptionsKeyMapPage.cpp,
// OptionsAssociationsPage.cpp; the frame, Apply and Cancel: OptionsForm.cpp.

#include "editor/VeHotKey.h"
#include "settings/EditorConfiguration.h"
#include "settings/FontData.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TColorButton;
class TMainServices;
class TCustomVeEdit;
class TVeCustomHighlighter;
class TVeHighlighterAttributes;

class TOptionsForm : public QDialog
{
public:
    // The page indexes, in tree order.
    enum TPage {
        pgApplication,
        pgKeyMappings,
        pgAssociations,
        pgEditor,
        pgSyntaxHighlighting,
        pgBackup,
        pgAutoCorrection,
        pgAppearance,
        pgCodeInsight,
        kPageCount
    };

    explicit TOptionsForm(TMainServices &mainForm, QWidget *parent = nullptr);
    ~TOptionsForm() override;

    // Shows a page as a click on its tree node does.
    void ShowPage(int index);

    // Apply: stores every page and closes with the OK result. Returns false
    // (the dialog stays open, nothing but the live pages changed) when the
    // settings could not be written; the failure is reported.
    bool DoApply();
    void DoCancel();
    // Cancel, the close box and Esc.
    void reject() override;

    bool HighlightingModified = false;
    bool KeyMapModified = false;
    bool AssociationsModified = false;

    // The desktop files of the associations; tests point it elsewhere.
    std::function<bool(const QStringList &previous, const QStringList &current, QString *error)> OnUpdateAssociations;

    // ---- controls
    QTreeWidget *SectionTree = nullptr;
    QLabel *HeaderText = nullptr;
    QStackedWidget *PageControl = nullptr;
    QPushButton *ApplyButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // Application
    QComboBox *CmbxLineEnding = nullptr, *CmbxReloadType = nullptr, *CmbxSQLDialect = nullptr, *CmbxTagCase = nullptr,
              *CmbxEncoding = nullptr;
    QLineEdit *edDateTime = nullptr, *edSampleDateTime = nullptr;

    // Editor: one check box per state shown (named after the state's box).
    QCheckBox *EditorStateBox(TEditorState state) const { return m_stateBoxes.value(int(state)); }
    QSpinBox *MaxUndo = nullptr, *TabWidth = nullptr, *LineSpacing = nullptr, *RightMarginAt = nullptr;
    QPushButton *TextFont = nullptr;
    const TFontData &ChosenFont() const { return m_font; }
    void SetChosenFont(const TFontData &font);

    // Saving / Backup
    QCheckBox *chbxBackupLocalFiles = nullptr, *chbxUseBackupPath = nullptr, *chbxEnableAutomaticSave = nullptr,
              *chbxDisableAutoSaveFTP = nullptr, *chbxDisableAutoSaveUntitled = nullptr;
    QLineEdit *edLocalBackupPath = nullptr;
    QSpinBox *spedAutomaticSaveInterval = nullptr;

    // Automatic Corrections
    QCheckBox *ACEnable = nullptr, *ACMouseDown = nullptr, *ACIgnore = nullptr, *ACMaintain = nullptr;
    QLineEdit *ReplaceText = nullptr, *WithText = nullptr;
    QTreeWidget *AutoCorrectList = nullptr;
    void ACAddItem();
    void ACReplaceItem();
    void ACRemoveItem();

    // Appearance
    TColorButton *SelectionBG = nullptr, *SelectionFG = nullptr, *BookmarkBG = nullptr, *BookmarkFG = nullptr,
                 *MatchedLineBG = nullptr, *MatchedLineFG = nullptr, *ActiveLineBG = nullptr;
    QCheckBox *EnableActiveLineColor = nullptr;

    // Code Insight
    QCheckBox *CodeInsightBox(int option) const { return m_insightBoxes.value(option); }
    QSlider *tbCompletionDelay = nullptr;

    // Syntax Highlighting
    QComboBox *SchemeBox = nullptr;
    QLineEdit *ExtensionEdit = nullptr;
    TCustomVeEdit *Editor = nullptr;
    QListWidget *ElementList = nullptr;
    QGroupBox *ColorGroup = nullptr, *StyleGroup = nullptr;
    TColorButton *BgColor = nullptr, *FgColor = nullptr;
    QCheckBox *Bold = nullptr, *Italic = nullptr, *Underline = nullptr, *StrikeOut = nullptr;
    void SchemeBox_OnChange();
    void ElementList_OnClick();
    void FontAttributeChanged();
    void ColorAttributeChanged();
    void ExtensionEdit_OnChange();
    void EditorClick();
    // The 20-character stored value of an attribute.
    static QString FormatAttribute(const TVeHighlighterAttributes &attribute);

    // Key Mappings
    QListWidget *CategoryList = nullptr;
    QTreeWidget *ShortCutList = nullptr;
    TVeHotKey *OldHotKey = nullptr, *NewHotKey = nullptr;
    QPushButton *AssignButton = nullptr, *ClearButton = nullptr;
    void CategoryListClick();
    void ShortCutListClick();
    void DoAssignShortCut();
    void DoClearShortCut();

    // Associations
    QListWidget *RegisteredFileList = nullptr;
    QLineEdit *RegExtEdit = nullptr;
    QPushButton *AddExtButton = nullptr, *RemoveExtButton = nullptr;
    void DoRegisterFileType();
    void DoUnRegisterFileType();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FitSectionTree();
    // Page building (OptionsGeneralPages.cpp and the page files).
    QWidget *CreateGeneralPage();
    QWidget *CreateEditorPage();
    QWidget *CreateBackupPage();
    QWidget *CreateAutoCorrectionPage();
    QWidget *CreateAppearancePage();
    QWidget *CreateCodeInsightPage();
    QWidget *CreateSyntaxHighlightingPage();
    QWidget *CreateKeyMappingPage();
    QWidget *CreateAssociationsPage();

    void LoadGeneralOptionsPage();
    void StoreGeneralOptionsPage();
    void LoadEditorOptionsPage();
    void StoreEditorOptionsPage(TEditorConfiguration &configuration);
    void LoadBackupOptionsPage();
    void StoreBackupOptionsPage();
    void LoadAutomaticCorrectionPage();
    void StoreAutomaticCorrectionPage();
    void ApplyAutomaticCorrectionPage();
    void LoadEditorAppearancePage();
    void StoreEditorAppearancePage(TEditorConfiguration &configuration);
    void LoadCodeInsightPage();
    void StoreCodeInsightPage();
    void LoadSyntaxHighlightingPage();
    void StoreSyntaxHighlightingPage();
    void LoadKeyMappingPage();
    void StoreKeyMappingPage();
    void LoadFileAssociationsPage();
    QStringList StoredAssociations() const;
    QStringList ListedAssociations() const;

    void OnChangeFont();
    void edDateTimeChange();
    void chbxEnableAutomaticSaveClick();
    void AutoCorrectListSelectItem();
    void SectionTreeChange();
    TVeHighlighterAttributes *SelectedAttribute() const;
    TVeCustomHighlighter *SelectedHighlighter() const;

    TMainServices &m_mainForm;
    QHash<int, QCheckBox *> m_stateBoxes;
    QHash<int, QCheckBox *> m_insightBoxes;
    TFontData m_font;
    int m_colorGuard = 0; // 16: control changes reach the attribute
    int m_styleGuard = 0;
    std::vector<QAction *> m_actions;
    bool m_closing = false;
};
