// The main window's actions with their captions, categories, built-in
// shortcuts and hints; the main menu, the pop-up menus and the tool bar; the
// enabling of the document actions; the key map; and the handlers of the
// window frame (word wrap, next and previous window, window arrangement).

#include "shell/CustomMainForm.h"

#include "settings/Configuration.h"
#include "settings/EditorConfiguration.h"
#include "platform/Paths.h"
#include "platform/VirtualKeys.h"
#include "shell/EditorForm.h"
#include "shell/MdiTabControl.h"
#include "shell/StatusBar.h"
#include "controls/LazyIcon.h"
#include "controls/ThemeIconCache.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <cstdlib>

namespace {

// Dynamic property holding the action's current shortcut number. ActionShortCut reads it and
// SetActionShortCut writes it, while "builtInShortCut" keeps the original number next to it.
const char *const kShortCutProperty = "shortCutNumber";
// Dynamic property holding the category string, such as "01-File", that ActionCategory returns.
const char *const kCategoryProperty = "category";

// One row of kActions. CreateActions turns each row into a QAction through AddAction and stores it
// in the field Member points to.
struct TActionSpec {
    // The category carries a number prefix, so the categories sort in menu order, with "01-File"
    // before "10-Help".
    const char16_t *Category;
    // Pointer to the TCustomMainForm field that receives the created action, so every acXxx field
    // is filled from this table.
    QAction *TCustomMainForm::*Member;
    // Object name, used as the key map entry, by FindAction, and to match the picture table.
    const char16_t *Name;
    // Caption where "&" marks the accelerator and "&&" stands for a literal ampersand.
    const char16_t *Caption;
    // Built-in shortcut number in the form KeySequenceOf accepts; 0 means no shortcut.
    int ShortCut;
    // When true, HintOf derives the hint from the caption and it is set as tool tip and status
    // tip. When false, only the tool tip gets it.
    bool Hint;
    // Run on trigger. Several rows share one handler (ChangeFileFormat for the three line endings,
    // ChangeEncoding for four encodings), and the handler can tell them apart through m_sender.
    void (TCustomMainForm::*Handler)();
};

// In list order (the key map and the options dialog show them so).
const TActionSpec kActions[] = {
    {u"01-File", &TCustomMainForm::acNewFile, u"acNewFile", u"&New", 16462, true, &TCustomMainForm::ExecNewFile},
    {u"01-File", &TCustomMainForm::acOpenFile, u"acOpenFile", u"&Open", 16463, true, &TCustomMainForm::ExecOpenFile},
    {u"01-File", &TCustomMainForm::acReload, u"acReload", u"Reload", 0, false, &TCustomMainForm::ExecReloadFile},
    {u"01-File", &TCustomMainForm::acSave, u"acSave", u"&Save", 16467, true, &TCustomMainForm::ExecSaveFile},
    {u"01-File", &TCustomMainForm::acSaveAs, u"acSaveAs", u"Save &As", 0, false, &TCustomMainForm::ExecSaveFileAs},
    {u"01-File", &TCustomMainForm::acSaveCopy, u"acSaveCopy", u"Save A Copy / Backup", 0, false, &TCustomMainForm::ExecSaveCopy},
    {u"01-File", &TCustomMainForm::acSaveAsTemplate, u"acSaveAsTemplate", u"Save As Template", 0, false, &TCustomMainForm::ExecSaveAsTemplate},
    {u"01-File", &TCustomMainForm::acSaveAll, u"acSaveAll", u"Save All", 24659, true, &TCustomMainForm::ExecSaveAll},
    {u"01-File", &TCustomMainForm::acClose, u"acClose", u"&Close", 16471, true, &TCustomMainForm::ExecCloseFile},
    {u"01-File", &TCustomMainForm::acCloseAll, u"acCloseAll", u"Close All", 24663, false, &TCustomMainForm::ExecCloseAll},
    {u"01-File", &TCustomMainForm::acPrint, u"acPrint", u"&Print", 16464, false, &TCustomMainForm::ExecPrint},
    {u"01-File", &TCustomMainForm::acPrintPreview, u"acPrintPreview", u"Print Preview", 0, false, &TCustomMainForm::ExecPrintPreview},
    {u"01-File", &TCustomMainForm::acExit, u"acExit", u"&Exit", 0, false, &TCustomMainForm::ExecExit},
    {u"01-File", &TCustomMainForm::acOpenRemote, u"acOpenRemote", u"Open From F&TP...", 0, false, &TCustomMainForm::ExecOpenRemote},
    {u"01-File", &TCustomMainForm::acSaveAsRemote, u"acSaveAsRemote", u"Save As To &FTP...", 0, false, &TCustomMainForm::ExecSaveAsRemote},
    {u"01-File", &TCustomMainForm::acCloseOther, u"acCloseOther", u"Close &Other Files", 0, false, &TCustomMainForm::ExecCloseOther},
    {u"01-File", &TCustomMainForm::acPageSetup, u"acPageSetup", u"Page Setup...", 0, false, &TCustomMainForm::ExecPageSetup},
    {u"01-File", &TCustomMainForm::acOpenFileAtCursor, u"acOpenFileAtCursor", u"Open File At Cursor", 0, false, &TCustomMainForm::ExecOpenFileAtCursor},
    {u"01-File", &TCustomMainForm::acExport, u"acExport", u"Export", 0, false, &TCustomMainForm::ExecExport},
    {u"01-File", &TCustomMainForm::acFormatWin, u"acFormatWin", u"Windows (CR+LF)", 0, false, &TCustomMainForm::ChangeFileFormat},
    {u"01-File", &TCustomMainForm::acFormatUnix, u"acFormatUnix", u"Unix (LF)", 0, false, &TCustomMainForm::ChangeFileFormat},
    {u"01-File", &TCustomMainForm::acFormatMac, u"acFormatMac", u"Macintosh (CR)", 0, false, &TCustomMainForm::ChangeFileFormat},
    {u"01-File", &TCustomMainForm::acEncodeAnsi, u"acEncodeAnsi", u"ANSI", 0, false, &TCustomMainForm::ChangeEncoding},
    {u"01-File", &TCustomMainForm::acEncodeUtf8, u"acEncodeUtf8", u"UTF8", 0, false, &TCustomMainForm::ChangeEncoding},
    {u"01-File", &TCustomMainForm::acEncodeUtf16le, u"acEncodeUtf16le", u"UTF16 Little Endian", 0, false, &TCustomMainForm::ChangeEncoding},
    {u"01-File", &TCustomMainForm::acEncodeUtf16be, u"acEncodeUtf16be", u"UTF16 Big Endian", 0, false, &TCustomMainForm::ChangeEncoding},
    {u"01-File", &TCustomMainForm::acEncodeWithBOM, u"acEncodeWithBOM", u"With BOM", 0, false, &TCustomMainForm::EncodeWithBOM},
    {u"02-Edit", &TCustomMainForm::acUndo, u"acUndo", u"&Undo", 16474, true, &TCustomMainForm::ExecUndo},
    {u"02-Edit", &TCustomMainForm::acRedo, u"acRedo", u"&Redo", 24666, true, &TCustomMainForm::ExecRedo},
    {u"02-Edit", &TCustomMainForm::acCut, u"acCut", u"&Cut", 8238, true, &TCustomMainForm::ExecCut},
    {u"02-Edit", &TCustomMainForm::acCopy, u"acCopy", u"C&opy", 16429, true, &TCustomMainForm::ExecCopy},
    {u"02-Edit", &TCustomMainForm::acPaste, u"acPaste", u"&Paste", 8237, true, &TCustomMainForm::ExecPaste},
    {u"02-Edit", &TCustomMainForm::acSelectAll, u"acSelectAll", u"&Select All", 16449, false, &TCustomMainForm::ExecSelectAll},
    {u"02-Edit", &TCustomMainForm::acIndent, u"acIndent", u"&Indent", 24649, false, &TCustomMainForm::ExecIndent},
    {u"02-Edit", &TCustomMainForm::acOutdent, u"acOutdent", u"U&nindent", 24661, false, &TCustomMainForm::ExecOutdent},
    {u"02-Edit", &TCustomMainForm::acCutAppend, u"acCutAppend", u"Cut && &Append", 0, false, &TCustomMainForm::ExecCutAppend},
    {u"02-Edit", &TCustomMainForm::acCopyAppend, u"acCopyAppend", u"Copy && Append", 0, false, &TCustomMainForm::ExecCopyAppend},
    {u"02-Edit", &TCustomMainForm::acConvertTagCase, u"acConvertTagCase", u"Convert &Tag Case", 0, false, &TCustomMainForm::ExecConvertTagCase},
    {u"02-Edit", &TCustomMainForm::acWordWrap, u"acWordWrap", u"Word Wrap", 0, false, &TCustomMainForm::ExecWordWrap},
    {u"03-Search", &TCustomMainForm::acFind, u"acFind", u"&Find", 16454, true, &TCustomMainForm::ExecFind},
    {u"03-Search", &TCustomMainForm::acFindNext, u"acFindNext", u"Find &Next", 114, false, &TCustomMainForm::ExecFindNext},
    {u"03-Search", &TCustomMainForm::acFindPrevious, u"acFindPrevious", u"Find &Previous", 16498, false, &TCustomMainForm::ExecFindPrevious},
    {u"03-Search", &TCustomMainForm::acReplace, u"acReplace", u"&Replace", 16466, true, &TCustomMainForm::ExecReplace},
    {u"03-Search", &TCustomMainForm::acGoto, u"acGoto", u"&Goto Line/Column", 16455, false, &TCustomMainForm::ExecGoto},
    {u"03-Search", &TCustomMainForm::acToggleBookmark, u"acToggleBookmark", u"Toggle Bookmark", 16497, false, &TCustomMainForm::ExecToggleBookmark},
    {u"03-Search", &TCustomMainForm::acPreviousBookmark, u"acPreviousBookmark", u"Previous Bookmark", 32881, false, &TCustomMainForm::ExecPreviousBookmark},
    {u"03-Search", &TCustomMainForm::acNextBookmark, u"acNextBookmark", u"Next Bookmark", 113, false, &TCustomMainForm::ExecNextBookmark},
    {u"03-Search", &TCustomMainForm::acRemoveBookmarks, u"acRemoveBookmarks", u"Remove Bookmarks", 0, false, &TCustomMainForm::ExecRemoveBookmarks},
    {u"03-Search", &TCustomMainForm::acExFind, u"acExFind", u"Find in Files...", 0, true, &TCustomMainForm::ExecExFind},
    {u"04-View", &TCustomMainForm::acProjectExplorer, u"acProjectExplorer", u"Project Explorer", 49232, true, &TCustomMainForm::ExecProjectExplorer},
    {u"04-View", &TCustomMainForm::acFileExplorer, u"acFileExplorer", u"File Explorer", 49225, true, &TCustomMainForm::ExecFileExplorer},
    {u"04-View", &TCustomMainForm::acFTPExplorer, u"acFTPExplorer", u"FTP Explorer", 49222, true, &TCustomMainForm::ExecFTPExplorer},
    {u"04-View", &TCustomMainForm::acCodeExplorer, u"acCodeExplorer", u"Code Explorer", 49220, true, &TCustomMainForm::ExecCodeExplorer},
    {u"04-View", &TCustomMainForm::acCodeLibrary, u"acCodeLibrary", u"Code Library", 49218, true, &TCustomMainForm::ExecCodeLibrary},
    {u"04-View", &TCustomMainForm::acFullScreen, u"acFullScreen", u"Full &Screen", 0, true, &TCustomMainForm::ExecFullScreen},
    {u"04-View", &TCustomMainForm::acViewOutput, u"acViewOutput", u"Output", 0, false, &TCustomMainForm::ExecViewOutput},
    {u"04-View", &TCustomMainForm::acSearchResults, u"acSearchResults", u"Search Results...", 0, false, &TCustomMainForm::ExecSearchResults},
    {u"04-View", &TCustomMainForm::acServerLogs, u"acServerLogs", u"HTTP Server Logs", 0, false, &TCustomMainForm::ExecServerLogs},
    {u"04-View", &TCustomMainForm::acChangeSyntax, u"acChangeSyntax", u"Syntax Highlighting...", 0, false, &TCustomMainForm::ExecChangeSyntax},
    {u"05-Insert", &TCustomMainForm::acInsertColor, u"acInsertColor", u"&Color...", 49234, false, &TCustomMainForm::ExecInsertColor},
    {u"05-Insert", &TCustomMainForm::acInsertEntity, u"acInsertEntity", u"&Special Character", 0, false, &TCustomMainForm::ExecInsertEntity},
    {u"05-Insert", &TCustomMainForm::acInsertDate, u"acInsertDate", u"Date/Time", 0, false, &TCustomMainForm::ExecInsertDate},
    {u"05-Insert", &TCustomMainForm::acInsertTable, u"acInsertTable", u"Table", 0, false, &TCustomMainForm::ExecInsertTable},
    {u"05-Insert", &TCustomMainForm::acInsertGraphics, u"acInsertGraphics", u"Image...", 0, false, &TCustomMainForm::ExecInsertGraphics},
    {u"06-Project", &TCustomMainForm::acProjectOptions, u"acProjectOptions", u"Project Options...", 24698, true, &TCustomMainForm::ExecProjectOptions},
    {u"06-Project", &TCustomMainForm::acNewProject, u"acNewProject", u"New Project...", 0, false, &TCustomMainForm::ExecNewProject},
    {u"06-Project", &TCustomMainForm::acOpenProject, u"acOpenProject", u"Open Project", 0, false, &TCustomMainForm::ExecOpenProject},
    {u"07-Run", &TCustomMainForm::acInternalPreview, u"acInternalPreview", u"Run in &Internal Browser", 120, true, &TCustomMainForm::ExecInternalPreview},
    {u"07-Run", &TCustomMainForm::acExternalPreview, u"acExternalPreview", u"Run in &External Browser", 8312, true, &TCustomMainForm::ExecExternalPreview},
    {u"07-Run", &TCustomMainForm::acRunConsole, u"acRunConsole", u"Run in &Console", 119, true, &TCustomMainForm::ExecRunConsole},
    {u"07-Run", &TCustomMainForm::acSyntaxCheck, u"acSyntaxCheck", u"&Syntax Check", 0, true, &TCustomMainForm::ExecSyntaxCheck},
    {u"07-Run", &TCustomMainForm::acScriptParameters, u"acScriptParameters", u"Script Parameters...", 0, false, &TCustomMainForm::ExecScriptParameters},
    {u"08-Tools", &TCustomMainForm::acEnvironmentOptions, u"acEnvironmentOptions", u"&Environment Options...", 0, true, &TCustomMainForm::ExecEnvironmentOptions},
    {u"08-Tools", &TCustomMainForm::acApplicationOptions, u"acApplicationOptions", u"&Application Options...", 0, true, &TCustomMainForm::ExecOptions},
    {u"08-Tools", &TCustomMainForm::acCompareFile, u"acCompareFile", u"Compare Files...", 0, false, &TCustomMainForm::ExecCompareFile},
    {u"08-Tools", &TCustomMainForm::acFTPAccounts, u"acFTPAccounts", u"FTP &Accounts...", 0, true, &TCustomMainForm::ExecFTPAccounts},
    {u"09-Window", &TCustomMainForm::acWndNext, u"acWndNext", u"&Next Window", 0, false, &TCustomMainForm::ExecNextWindow},
    {u"09-Window", &TCustomMainForm::acWndPrevious, u"acWndPrevious", u"&Previous Window", 0, false, &TCustomMainForm::ExecPreviousWindow},
    {u"09-Window", &TCustomMainForm::acWndCascade, u"acWndCascade", u"&Cascade", 0, true, &TCustomMainForm::ExecCascade},
    {u"09-Window", &TCustomMainForm::acWndTileHorz, u"acWndTileHorz", u"Tile &Horizontally", 0, true, &TCustomMainForm::ExecTileHorizontally},
    {u"09-Window", &TCustomMainForm::acWndTileVert, u"acWndTileVert", u"Tile &Vertically", 0, true, &TCustomMainForm::ExecTileVertically},
    {u"09-Window", &TCustomMainForm::acWndArrange, u"acWndArrange", u"&Arrange Icons", 0, false, &TCustomMainForm::ExecArrangeIcons},
    {u"09-Window", &TCustomMainForm::acWndMinimizeAll, u"acWndMinimizeAll", u"&Minimize All", 0, false, &TCustomMainForm::ExecMinimizeAll},
    {u"10-Help", &TCustomMainForm::acHelpTopics, u"acHelpTopics", u"&Help Topics", 8304, false, &TCustomMainForm::ExecHelpTopics},
    {u"10-Help", &TCustomMainForm::acHomePage, u"acHomePage", u"&Tallowmere Software", 0, false, &TCustomMainForm::ExecHomePage},
    {u"10-Help", &TCustomMainForm::acCustomerSupport, u"acCustomerSupport", u"Technical &Support", 0, false, &TCustomMainForm::ExecCustomerSupport},
    {u"10-Help", &TCustomMainForm::acCredits, u"acCredits", u"&About Vantora 2010...", 0, false, &TCustomMainForm::ExecCredits},
};

// The hint of an action: its caption without "&" and without a trailing "...".
QString HintOf(const QString &caption)
{
    // Walks the caption: a single "&" is dropped and "&&" yields one "&". For example "Cut &&
    // &Append" gives "Cut & Append", and "Find in Files..." gives "Find in Files".
    QString hint;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // A lone "&" at the very end is simply skipped.
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                hint += caption[++i];
            continue;
        }
        hint += caption[i];
    }
    // Only a trailing "..." is removed; dots elsewhere stay.
    if (hint.endsWith(QStringLiteral("...")))
        hint.chop(3);
    return hint;
}

QKeySequence KeySequenceOf(int shortCut)
{
    // Anything outside 1 to 0xFFFF gives an empty sequence, which means no shortcut.
    if (shortCut <= 0 || shortCut > 0xFFFF)
        return QKeySequence();
    TVirtualKey key = 0;
    TShiftState shift = 0;
    // Splits the number into a virtual key and a shift state, which are translated separately
    // below.
    ShortCutToKey(TShortCut(shortCut), key, shift);
    const QKeyCombination combination = QtKeyFromVirtualKey(key, shift);
    // A key with no Qt equivalent gives no shortcut rather than a wrong one.
    if (combination.key() == Qt::Key_unknown)
        return QKeySequence();
    // The modifiers from the key translation and those from the shift state are or-ed together, so
    // neither source is lost.
    return QKeySequence(QKeyCombination(combination.keyboardModifiers() | QtModifiersFromShiftState(shift),
                                        combination.key()));
}

// The picture of each action: an icon-theme name, and the file of the
// program's own set (data/icons/<size>/<file>.png) for when the theme has none.
struct TActionImage {
    // Object name of the action, compared by LoadActionImages with each child action's
    // objectName().
    const char16_t *Action;
    // Icon-theme name. Names with the program's own prefix are never looked up in the theme.
    const char *Theme;
    // Base name of the PNG fallback shipped with the program.
    const char *File;
};

// Keyed by object name rather than by field, so acPhpHelp and TopicSearchItem, which AddAction's
// table does not create, are found by name like the rest. A name with no matching action is simply
// skipped.
const TActionImage kActionImages[] = {
    {u"acNewFile", "document-new", "document-new"},
    {u"acOpenFile", "document-open", "document-open"},
    {u"acReload", "view-refresh", "view-refresh"},
    {u"acSave", "document-save", "document-save"},
    {u"acSaveAs", "document-save-as", "document-save-as"},
    {u"acSaveCopy", "media-floppy", "media-floppy"},
    {u"acSaveAsTemplate", "text-x-generic-template", "text-x-generic-template"},
    {u"acSaveAll", "document-save-all", "vantora-save-all"},
    {u"acClose", "window-close", "vantora-close"},
    {u"acCloseAll", "vantora-close-all", "vantora-close-all"},
    {u"acPrint", "document-print", "document-print"},
    {u"acPrintPreview", "document-print-preview", "document-print-preview"},
    {u"acExit", "application-exit", "system-log-out"},
    {u"acOpenRemote", "folder-remote", "folder-remote"},
    {u"acSaveAsRemote", "network-transmit", "network-transmit"},
    {u"acCloseOther", "edit-clear", "edit-clear"},
    {u"acPageSetup", "document-page-setup", "document-properties"},
    {u"acOpenFileAtCursor", "go-jump", "go-jump"},
    {u"acExport", "document-export", "text-html"},
    {u"acFormatWin", "format-justify-left", "format-justify-left"},
    {u"acFormatUnix", "format-justify-left", "format-justify-left"},
    {u"acFormatMac", "format-justify-left", "format-justify-left"},
    {u"acEncodeAnsi", "accessories-character-map", "accessories-character-map"},
    {u"acEncodeUtf8", "accessories-character-map", "accessories-character-map"},
    {u"acEncodeUtf16le", "accessories-character-map", "accessories-character-map"},
    {u"acEncodeUtf16be", "accessories-character-map", "accessories-character-map"},
    {u"acEncodeWithBOM", "accessories-character-map", "accessories-character-map"},
    {u"acUndo", "edit-undo", "edit-undo"},
    {u"acRedo", "edit-redo", "edit-redo"},
    {u"acCut", "edit-cut", "edit-cut"},
    {u"acCopy", "edit-copy", "edit-copy"},
    {u"acPaste", "edit-paste", "edit-paste"},
    {u"acSelectAll", "edit-select-all", "edit-select-all"},
    {u"acIndent", "format-indent-more", "format-indent-more"},
    {u"acOutdent", "format-indent-less", "format-indent-less"},
    {u"acCutAppend", "vantora-cut-append", "vantora-cut-append"},
    {u"acCopyAppend", "vantora-copy-append", "vantora-copy-append"},
    {u"acConvertTagCase", "text-html", "text-html"},
    {u"acWordWrap", "format-justify-fill", "format-justify-fill"},
    {u"acFind", "edit-find", "edit-find"},
    {u"acFindNext", "go-down", "go-down"},
    {u"acFindPrevious", "go-up", "go-up"},
    {u"acReplace", "edit-find-replace", "edit-find-replace"},
    {u"acGoto", "go-jump", "go-jump"},
    {u"acToggleBookmark", "bookmark-new", "bookmark-new"},
    {u"acPreviousBookmark", "go-previous", "go-previous"},
    {u"acNextBookmark", "go-next", "go-next"},
    {u"acRemoveBookmarks", "edit-clear", "edit-clear"},
    {u"acExFind", "system-search", "system-search"},
    {u"acProjectExplorer", "applications-development", "applications-development"},
    {u"acFileExplorer", "system-file-manager", "system-file-manager"},
    {u"acFTPExplorer", "folder-remote", "folder-remote"},
    {u"acCodeExplorer", "text-x-script", "text-x-script"},
    {u"acCodeLibrary", "accessories-dictionary", "x-office-address-book"},
    {u"acFullScreen", "view-fullscreen", "view-fullscreen"},
    {u"acViewOutput", "dialog-information", "dialog-information"},
    {u"acSearchResults", "folder-saved-search", "folder-saved-search"},
    {u"acServerLogs", "network-server", "network-server"},
    {u"acChangeSyntax", "preferences-desktop-theme", "preferences-desktop-theme"},
    {u"acInsertColor", "applications-graphics", "applications-graphics"},
    {u"acInsertEntity", "accessories-character-map", "accessories-character-map"},
    {u"acInsertDate", "x-office-calendar", "x-office-calendar"},
    {u"acInsertTable", "x-office-spreadsheet", "x-office-spreadsheet"},
    {u"acInsertGraphics", "image-x-generic", "image-x-generic"},
    {u"acProjectOptions", "document-properties", "document-properties"},
    {u"acNewProject", "folder-new", "folder-new"},
    {u"acOpenProject", "folder-open", "folder-open"},
    {u"acInternalPreview", "media-playback-start", "media-playback-start"},
    {u"acExternalPreview", "internet-web-browser", "internet-web-browser"},
    {u"acRunConsole", "utilities-terminal", "utilities-terminal"},
    {u"acSyntaxCheck", "vantora-syntax-check", "vantora-syntax-check"},
    {u"acScriptParameters", "applications-system", "applications-system"},
    {u"acEnvironmentOptions", "preferences-system", "preferences-system"},
    {u"acApplicationOptions", "preferences-desktop", "preferences-desktop"},
    {u"acCompareFile", "vantora-compare", "vantora-compare"},
    {u"acFTPAccounts", "system-users", "system-users"},
    {u"acWndNext", "go-next", "go-next"},
    {u"acWndPrevious", "go-previous", "go-previous"},
    {u"acWndCascade", "vantora-cascade", "vantora-cascade"},
    {u"acWndTileHorz", "vantora-tile-horizontal", "vantora-tile-horizontal"},
    {u"acWndTileVert", "vantora-tile-vertical", "vantora-tile-vertical"},
    {u"acWndArrange", "vantora-arrange", "vantora-arrange"},
    {u"acWndMinimizeAll", "vantora-minimize-all", "vantora-minimize-all"},
    {u"acHelpTopics", "help-contents", "help-browser"},
    {u"acHomePage", "go-home", "go-home"},
    {u"acCustomerSupport", "internet-mail", "internet-mail"},
    {u"acCredits", "help-about", "dialog-information"},
    {u"acPhpHelp", "help-browser", "help-browser"},
    {u"TopicSearchItem", "edit-find", "edit-find"},
};

// The sizes of the program's own set; the program's icon has more.
const char *const kImageSizes[] = {"16x16", "32x32"};
// Sizes looked for under data/icons/<size>/ for the program's icon; missing files are skipped.
const char *const kProgramIconSizes[] = {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"};

QIcon ShippedIcon(const QString &file)
{
    // Adds each shipped size that exists. When none exists, the icon stays null.
    QIcon icon;
    for (const char *size : kImageSizes) {
        // For "edit-undo" this checks DataPath + "icons/16x16/edit-undo.png" and then the 32x32
        // file.
        const QString path = Paths.DataPath + QStringLiteral("icons/%1/%2.png").arg(QLatin1String(size), file);
        if (QFileInfo::exists(path))
            icon.addFile(path);
    }
    return icon;
}

// Names of our own pictures are not asked of the theme.
QIcon MakeImage(const TActionImage &image)
{
    // The shipped set is built first because it is both the result when the theme is not used and
    // the fallback handed to the theme lookup.
    const QIcon shipped = ShippedIcon(QString::fromLatin1(image.File));
    const QString theme = QString::fromLatin1(image.Theme);
    // A theme name the cache does not report gets the shipped set alone.
    if (theme.startsWith(QStringLiteral("vantora-")) || !HasCachedThemeIcon(theme))
        return shipped;
    return CachedThemeIcon(theme, shipped);
}

// Pictures are read when first shown: most of them wait in menus.
QIcon ImageOf(const TActionImage &image)
{
    // The table entry is captured by value. The file checks and the theme lookup in MakeImage run
    // inside LazyIcon's callback, not here.
    return LazyIcon([image] { return MakeImage(image); });
}

} // namespace

// Creates one action with its category, shortcut and hint, registers it in m_actionList for the
// key map and FindAction, and wires its handler. The caller stores the returned action.
QAction *TCustomMainForm::AddAction(const QString &category, const QString &name, const QString &caption,
                                    int shortCut, const QString &hint, THandler handler)
{
    // Owned by the window, so it lives as long as the form.
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    action->setProperty(kCategoryProperty, category);
    // Both properties start at the built-in number. LoadKeyMapping later overwrites only
    // "shortCutNumber", so "builtInShortCut" keeps the default.
    action->setProperty(kShortCutProperty, shortCut);
    action->setProperty("builtInShortCut", shortCut);
    action->setShortcut(KeySequenceOf(shortCut));
    // The shortcut works whenever the main window or any of its children has focus, not only the
    // widget showing the action.
    action->setShortcutContext(Qt::WindowShortcut);
    // An explicit hint becomes both tool tip and status tip. Otherwise only a tool tip is derived
    // from the caption, and the status bar shows nothing for it.
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    } else {
        action->setToolTip(HintOf(caption));
    }
    if (handler)
        connect(action, &QAction::triggered, this, [this, action, handler] {
            // m_sender names the triggering action while the handler runs. Saving and restoring it
            // keeps the outer value correct when a handler triggers another action.
            QAction *previous = m_sender;
            m_sender = action;
            (this->*handler)();
            m_sender = previous;
        });
    // Added to the window so its shortcut fires even when the action sits in no visible menu or
    // tool bar.
    addAction(action);
    // m_actionList keeps creation order, which is the order FindAction and LoadKeyMapping walk.
    m_actionList.push_back(action);
    return action;
}

void TCustomMainForm::CreateActions()
{
    for (const TActionSpec &spec : kActions) {
        const QString caption = QString::fromUtf16(spec.Caption);
        // Writes each new action into the field its row points to. This must run before the menus,
        // pop-ups and tool bar, which use these fields.
        this->*spec.Member = AddAction(QString::fromUtf16(spec.Category), QString::fromUtf16(spec.Name), caption,
                                       spec.ShortCut, spec.Hint ? HintOf(caption) : QString(), spec.Handler);
    }
    // Made checkable after creation. When triggered fires, Qt has already toggled the check, which
    // ExecWordWrap relies on.
    for (QAction *action : {acFormatWin, acFormatUnix, acFormatMac, acEncodeAnsi, acEncodeUtf8, acEncodeUtf16le,
                            acEncodeUtf16be, acEncodeWithBOM, acWordWrap, acFullScreen})
        action->setCheckable(true);
}

void TCustomMainForm::LoadActionImages()
{
    // Searches every child action, not just m_actionList, so items made outside AddAction, such as
    // TopicSearchItem on the editor's pop-up, get pictures too.
    const QList<QAction *> actions = findChildren<QAction *>();
    for (const TActionImage &image : kActionImages)
        for (QAction *action : actions)
            if (action->objectName() == QStringView(image.Action)) {
                // Every action carrying that object name gets its own lazy icon.
                action->setIcon(ImageOf(image));
                // A checked item shows its check mark; a picture would hide it.
                action->setIconVisibleInMenu(!action->isCheckable());
            }
    // The File menu's submenus.
    const TActionImage submenus[] = {{u"", "document-open-recent", "document-open"},
                                     {u"", "format-justify-left", "format-justify-left"},
                                     {u"", "accessories-character-map", "accessories-character-map"}};
    // The three File submenus are not table actions, so their pictures are set directly. The empty
    // action name in their rows is never matched.
    ReopenMenu->setIcon(ImageOf(submenus[0]));
    FileFormatMenu->setIcon(ImageOf(submenus[1]));
    FileEncodingMenu->setIcon(ImageOf(submenus[2]));

    // The program's own icon, for every window of the program. Without the
    // drawing, its pictures are read each time a window is made rather than
    // kept, the largest alone being a quarter of a megabyte.
    QIcon icon;
    const QString drawing = Paths.DataPath + QStringLiteral("vantora.svg");
    // The drawing is used only when an SVG image plugin is present and the file exists.
    const bool withDrawing = QImageReader::supportedImageFormats().contains("svg") && QFileInfo::exists(drawing);
    if (withDrawing)
        icon.addFile(drawing);
    std::vector<std::pair<QSize, QString>> pictures;
    for (const char *size : kProgramIconSizes) {
        const QString path = Paths.DataPath + QStringLiteral("icons/%1/vantora.png").arg(QLatin1String(size));
        if (!QFileInfo::exists(path))
            continue;
        // With the drawing, the PNG sizes join one ordinary QIcon. Without it, they are collected
        // for UnkeptFileIcon instead.
        if (withDrawing) {
            icon.addFile(path);
        } else {
            // atoi reads the leading number, so "48x48" gives 48, used as both width and height.
            const int side = std::atoi(size);
            pictures.emplace_back(QSize(side, side), path);
        }
    }
    // Reached only without the drawing; it replaces the still empty icon with one built from the
    // collected sizes.
    if (!pictures.empty())
        icon = UnkeptFileIcon(std::move(pictures));
    // With neither a drawing nor any PNG found, the window icon is left as it was.
    if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
        setWindowIcon(icon);
    }
}

// Linear search by object name over the actions made by AddAction. It returns null for unknown
// names and for actions created any other way.
QAction *TCustomMainForm::FindAction(const QString &name) const
{
    // Linear search by object name over the actions made by AddAction. It returns null for unknown
    // names and for actions created any other way.
    for (QAction *action : m_actionList)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

int TMainServices::ActionShortCut(const QAction *action)
{
    // Gives 0 when the property is missing, because an invalid QVariant converts to 0.
    return action->property(kShortCutProperty).toInt();
}

void TMainServices::SetActionShortCut(QAction *action, int shortCut)
{
    // The property and the real shortcut change together, so the key map and Qt agree. A value of
    // 0 clears the shortcut.
    action->setProperty(kShortCutProperty, shortCut);
    action->setShortcut(KeySequenceOf(shortCut));
}

QString TMainServices::ActionCategory(const QAction *action)
{
    return action->property(kCategoryProperty).toString();
}

void TCustomMainForm::LoadKeyMapping()
{
    // Without the key map file, every action keeps its built-in shortcut.
    if (!KeymapIni)
        return;
    const QString section = QStringLiteral("Keymap");
    // Each action is looked up by object name in the "Keymap" section. The current number is the
    // default, so a missing entry changes nothing.
    for (QAction *action : m_actionList)
        SetActionShortCut(action, KeymapIni->ReadInteger(section, action->objectName(), ActionShortCut(action)));
}

// Builds the line-ending, encoding, recent-file, tab and editor pop-ups from the actions already
// made. Every pop-up is owned by the window.
void TCustomMainForm::CreatePopupMenus()
{
    LineEndingPopup = new QMenu(this);
    LineEndingPopup->setObjectName(QStringLiteral("LineEndingPopup"));
    // Uses the same actions as the File menu's submenus, and their checks are refreshed each time
    // the pop-up opens.
    LineEndingPopup->addActions({acFormatWin, acFormatUnix, acFormatMac});
    connect(LineEndingPopup, &QMenu::aboutToShow, this, [this] { UpdateFileFormatMenus(); });

    EncodingPopup = new QMenu(this);
    EncodingPopup->setObjectName(QStringLiteral("EncodingPopup"));
    EncodingPopup->addAction(acEncodeAnsi);
    EncodingPopup->addSeparator();
    EncodingPopup->addActions({acEncodeUtf8, acEncodeUtf16le, acEncodeUtf16be});
    EncodingPopup->addSeparator();
    EncodingPopup->addAction(acEncodeWithBOM);
    connect(EncodingPopup, &QMenu::aboutToShow, this, [this] { UpdateEncodingMenus(); });

    ReopenPopup = new QMenu(this);
    ReopenPopup->setObjectName(QStringLiteral("ReopenPopup"));
    // Rebuilt from the recent-file list each time it opens, so it does not show old entries.
    connect(ReopenPopup, &QMenu::aboutToShow, this, [this] { CreateRecentMenu(ReopenPopup); });

    // Items of their own where the caption differs from the action's.
    auto item = [this](QMenu *menu, const QString &caption, QAction *action) {
        // The proxy triggers the real action, so the handler runs with m_sender set to the real
        // action. It also mirrors the action's enabled state and icon.
        QAction *proxy = menu->addAction(caption);
        // Copies the current state once; later changes arrive through the changed signal.
        proxy->setEnabled(action->isEnabled());
        // The proxy is the context object, so this connection ends when the proxy is deleted.
        connect(action, &QAction::changed, proxy, [proxy, action] {
            proxy->setEnabled(action->isEnabled());
            proxy->setIcon(action->icon());
        });
        connect(proxy, &QAction::triggered, action, &QAction::trigger);
        return proxy;
    };

    TabPopup = new QMenu(this);
    TabPopup->setObjectName(QStringLiteral("TabPopup"));
    TabPopup->addActions({acClose, acCloseOther, acCloseAll});
    TabPopup->addSeparator();
    // acSaveAs's caption has no "...", so the tab menu shows its own item with one.
    item(TabPopup, QStringLiteral("Save &As..."), acSaveAs);
    TabPopup->addAction(acSave);
    TabPopup->addSeparator();
    TabPopup->addAction(acReload);
    item(TabPopup, QStringLiteral("&Print..."), acPrint);

    // This is the menu TextEditorPopup() returns; TMainForm inserts Topic Search at its top.
    m_textEditorPopup = new QMenu(this);
    m_textEditorPopup->setObjectName(QStringLiteral("TextEditorPopup"));
    m_textEditorPopup->addAction(acOpenFileAtCursor);
    m_textEditorPopup->addSeparator();
    m_textEditorPopup->addActions({acCut, acCopy, acPaste, acCutAppend, acCopyAppend, acSelectAll});
    m_textEditorPopup->addSeparator();
    m_textEditorPopup->addActions({acIndent, acOutdent});
    m_textEditorPopup->addSeparator();
    item(m_textEditorPopup, QStringLiteral("&Find..."), acFind);
    item(m_textEditorPopup, QStringLiteral("&Replace..."), acReplace);
    m_textEditorPopup->addSeparator();
    // Reload and Save also appear in the tab menu; one action can sit in many menus at once.
    m_textEditorPopup->addActions({acReload, acSave});
    item(m_textEditorPopup, QStringLiteral("Save &As..."), acSaveAs);
    m_textEditorPopup->addAction(acPrintPreview);
    item(m_textEditorPopup, QStringLiteral("&Print..."), acPrint);
    m_textEditorPopup->addSeparator();
    m_textEditorPopup->addAction(acClose);
}

// Builds the menu bar from the action fields, so CreateActions must already have run. The submenus
// it creates are the ones LoadActionImages gives pictures to.
void TCustomMainForm::CreateMenus()
{
    QMenuBar *bar = menuBar();
    MainFileMenu = bar->addMenu(QStringLiteral("&File"));
    MainFileMenu->addActions({acNewFile, acNewProject});
    MainFileMenu->addSeparator();
    MainFileMenu->addActions({acOpenFile, acOpenProject});
    // Filled by CreateRecentMenu each time the File menu opens.
    ReopenMenu = MainFileMenu->addMenu(QStringLiteral("&Reopen"));
    MainFileMenu->addAction(acReload);
    MainFileMenu->addSeparator();
    MainFileMenu->addActions({acSave, acSaveAs, acSaveCopy, acSaveAsTemplate, acSaveAll});
    MainFileMenu->addSeparator();
    MainFileMenu->addActions({acOpenRemote, acSaveAsRemote});
    MainFileMenu->addSeparator();
    MainFileMenu->addActions({acClose, acCloseAll});
    MainFileMenu->addSeparator();
    FileFormatMenu = MainFileMenu->addMenu(QStringLiteral("File Format"));
    FileFormatMenu->addActions({acFormatWin, acFormatUnix, acFormatMac});
    FileEncodingMenu = MainFileMenu->addMenu(QStringLiteral("File Encoding"));
    FileEncodingMenu->addAction(acEncodeAnsi);
    FileEncodingMenu->addSeparator();
    FileEncodingMenu->addActions({acEncodeUtf8, acEncodeUtf16le, acEncodeUtf16be});
    FileEncodingMenu->addSeparator();
    FileEncodingMenu->addAction(acEncodeWithBOM);
    MainFileMenu->addSeparator();
    MainFileMenu->addAction(acExport);
    MainFileMenu->addSeparator();
    MainFileMenu->addActions({acPrint, acPrintPreview, acPageSetup});
    MainFileMenu->addSeparator();
    MainFileMenu->addAction(acExit);
    // The recent list and the format and encoding checks are brought up to date just before the
    // File menu shows.
    connect(MainFileMenu, &QMenu::aboutToShow, this, [this] {
        CreateRecentMenu(ReopenMenu);
        UpdateFileFormatMenus();
        UpdateEncodingMenus();
    });

    MainEditMenu = bar->addMenu(QStringLiteral("&Edit"));
    MainEditMenu->addActions({acUndo, acRedo});
    MainEditMenu->addSeparator();
    MainEditMenu->addActions({acCut, acCopy, acPaste, acCutAppend, acCopyAppend, acSelectAll});
    MainEditMenu->addSeparator();
    MainEditMenu->addActions({acIndent, acOutdent});
    MainEditMenu->addSeparator();
    MainEditMenu->addActions({acWordWrap, acConvertTagCase});

    MainSearchMenu = bar->addMenu(QStringLiteral("&Search"));
    MainSearchMenu->addActions({acFind, acFindNext, acFindPrevious, acReplace});
    MainSearchMenu->addSeparator();
    MainSearchMenu->addAction(acExFind);
    MainSearchMenu->addSeparator();
    MainSearchMenu->addAction(acGoto);
    MainSearchMenu->addSeparator();
    MainSearchMenu->addActions({acToggleBookmark, acNextBookmark, acPreviousBookmark, acRemoveBookmarks});

    // The code explorer's item belongs to the program's final class.
    MainViewMenu = bar->addMenu(QStringLiteral("&View"));
    // acCodeExplorer is left out here and inserted later before acCodeLibrary.
    MainViewMenu->addActions({acProjectExplorer, acFileExplorer, acFTPExplorer, acCodeLibrary});
    MainViewMenu->addSeparator();
    MainViewMenu->addActions({acViewOutput, acSearchResults, acServerLogs});
    MainViewMenu->addSeparator();
    MainViewMenu->addActions({acChangeSyntax, acFullScreen});

    MainInsertMenu = bar->addMenu(QStringLiteral("&Insert"));
    MainInsertMenu->addActions({acInsertColor, acInsertDate, acInsertGraphics, acInsertEntity, acInsertTable});

    MainProjectMenu = bar->addMenu(QStringLiteral("&Project"));
    MainProjectMenu->addAction(acProjectOptions);

    MainRunMenu = bar->addMenu(QStringLiteral("&Run"));
    MainRunMenu->addActions({acInternalPreview, acExternalPreview, acRunConsole});
    MainRunMenu->addSeparator();
    MainRunMenu->addActions({acScriptParameters, acSyntaxCheck});

    MainToolsMenu = bar->addMenu(QStringLiteral("&Tools"));
    MainToolsMenu->addActions({acEnvironmentOptions, acApplicationOptions, acFTPAccounts});
    MainToolsMenu->addSeparator();
    MainToolsMenu->addAction(acCompareFile);

    MainWindowMenu = bar->addMenu(QStringLiteral("&Window"));
    MainWindowMenu->addActions({acWndNext, acWndPrevious});
    MainWindowMenu->addSeparator();
    MainWindowMenu->addActions({acWndCascade, acWndTileHorz, acWndTileVert, acWndMinimizeAll, acWndArrange});
    // The numbered list of document windows is rebuilt below the fixed items each time the menu
    // opens.
    connect(MainWindowMenu, &QMenu::aboutToShow, this, [this] { RebuildWindowMenu(); });

    // The PHP manual's item belongs to the program's final class.
    MainHelpMenu = bar->addMenu(QStringLiteral("&Help"));
    MainHelpMenu->addAction(acHelpTopics);
    MainHelpMenu->addSeparator();
    // Two separators in a row leave a slot: the PHP manual action is inserted before the second
    // one, between them.
    MainHelpMenu->addSeparator();
    MainHelpMenu->addActions({acHomePage, acCustomerSupport});
    MainHelpMenu->addSeparator();
    MainHelpMenu->addAction(acCredits);
}

// Builds a fixed, icon-only tool bar at the top. Open carries the recent-file pop-up, so
// CreatePopupMenus must run first, and the rest is separated into groups.
void TCustomMainForm::CreateToolBar()
{
    ToolBar = new QToolBar(QStringLiteral("ToolBar"), this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setMovable(false);
    // Fixed height with 16-pixel icons, and the bar cannot be moved.
    ToolBar->setFixedHeight(34);
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->addAction(acNewFile);
    ToolBar->addAction(acOpenFile);
    // widgetForAction returns the button made for acOpenFile; the cast is checked before the
    // button is used.
    if (auto *open = qobject_cast<QToolButton *>(ToolBar->widgetForAction(acOpenFile))) {
        open->setMenu(ReopenPopup);
        // Clicking the button runs Open; its arrow drops down the recent files.
        open->setPopupMode(QToolButton::MenuButtonPopup);
    }
    const std::vector<std::vector<QAction *>> groups = {
        {acClose},
        {acSave, acSaveAll},
        {acUndo, acRedo},
        {acCut, acCopy, acPaste},
        {acFind, acReplace, acExFind},
        {acInternalPreview, acRunConsole, acExternalPreview, acSyntaxCheck},
        {acProjectOptions},
        {acEnvironmentOptions, acApplicationOptions, acFTPAccounts},
        {acProjectExplorer, acFileExplorer, acFTPExplorer, acCodeExplorer, acCodeLibrary},
        {acFullScreen},
        {acHelpTopics},
    };
    // A separator goes before every group, including the first, which divides it from New and
    // Open.
    for (const auto &group : groups) {
        ToolBar->addSeparator();
        for (QAction *action : group)
            ToolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, ToolBar);
}

// Fills a menu with one entry per recent file. Both ReopenMenu and ReopenPopup use it when they
// are about to show.
void TCustomMainForm::CreateRecentMenu(QMenu *menu)
{
    // Cleared first so entries are never doubled across openings. clear() deletes the entries the
    // menu owns.
    menu->clear();
    // Without a configuration the menu is left empty.
    if (!Configuration)
        return;
    const QStringList files = Configuration->RecentFiles().Items;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString file = files[i];
        // An "&" of the name is shown, not taken as the accelerator's mark.
        QString shown = file;
        // "R&D.php" becomes "R&&D.php", which Qt shows as "R&D.php" with no accelerator.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The index is written in hexadecimal as the accelerator: the first file gets "&0", the
        // eleventh "&a" and the sixteenth "&f".
        QAction *entry = menu->addAction(QStringLiteral("&%1 %2").arg(i, 0, 16).arg(shown));
        connect(entry, &QAction::triggered, this, [this, file] {
            // The captured full path, not the escaped caption, is used both to update the recent
            // list and to load the file.
            Configuration->UpdateRecentFilesList(file, true);
            LoadFile(file, false, 0);
        });
    }
    // An empty submenu would not open at all: it shows as unavailable instead.
    menu->menuAction()->setEnabled(!files.isEmpty());
}

// Replaces the numbered entries for the open documents at the end of the Window menu, leaving the
// fixed items alone.
void TCustomMainForm::RebuildWindowMenu()
{
    // Only the actions this function added earlier are removed and deleted.
    for (QAction *action : m_windowListActions) {
        MainWindowMenu->removeAction(action);
        delete action;
    }
    m_windowListActions.clear();
    const QList<TEditorForm *> forms = DocumentWindows();
    if (forms.isEmpty())
        return;
    // The separator is tracked with the entries, so the next rebuild removes it too.
    m_windowListActions.push_back(MainWindowMenu->addSeparator());
    TEditorForm *active = GetActiveFrame();
    for (qsizetype i = 0; i < forms.size(); ++i) {
        TEditorForm *form = forms[i];
        QString caption = form->Caption();
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Numbered from 1, unlike the recent-file menu's 0. Ampersands in captions are doubled as
        // above.
        QAction *entry = MainWindowMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(caption));
        entry->setCheckable(true);
        entry->setChecked(form == active);
        // The entry activates the form it was made for; the list is rebuilt each time the menu
        // opens.
        connect(entry, &QAction::triggered, this, [form] { TMdiTabControl::ActivateForm(form); });
        m_windowListActions.push_back(entry);
    }
}

// ---- enabling

void TCustomMainForm::UpdateUserInterface(TDocumentChange change)
{
    // Counts open documents and only enables or disables actions when the count crosses zero.
    // Opening a second document gives previous 1 and count 2, both open, so nothing happens.
    // Closing the last one gives previous 1 and count 0, so the actions are disabled.
    bool forced = false;
    switch (change) {
    // A reset zeroes both counts and forces the update even though no crossing happened.
    case dcReset:
        m_documentCount = 0;
        m_previousDocumentCount = 0;
        forced = true;
        break;
    case dcOpened:
        m_previousDocumentCount = m_documentCount;
        ++m_documentCount;
        break;
    case dcClosed:
        m_previousDocumentCount = m_documentCount;
        --m_documentCount;
        break;
    }
    const bool open = m_documentCount > 0;
    // Nothing is done unless the open state changed or a reset forced it.
    if (!forced && (m_previousDocumentCount > 0) == open)
        return;
    SetDocumentActionsEnabled(open);
}

// Enables or disables the actions that only need some document to be open. Copy, Cut, Undo, Save
// and the like are then reset through an empty state.
void TCustomMainForm::SetDocumentActionsEnabled(bool open)
{
    // These depend only on whether any document is open, not on the document's own state.
    for (QAction *action :
         {acChangeSyntax,   acClose,           acCloseAll,      acConvertTagCase,  acExport,          acExternalPreview,
          acFind,           acFindNext,        acFindPrevious,  acGoto,            acInsertColor,     acInsertDate,
          acInsertEntity,   acInsertGraphics,  acInsertTable,   acInternalPreview, acNextBookmark,    acPaste,
          acPreviousBookmark, acPrint,         acPrintPreview,  acReload,          acRemoveBookmarks, acReplace,
          acRunConsole,     acSaveAll,         acSaveAs,        acSaveAsRemote,    acSaveAsTemplate,  acSaveCopy,
          acScriptParameters, acSelectAll,     acSyntaxCheck,   acToggleBookmark,  acWndNext,         acWndPrevious,
          acWordWrap})
        action->setEnabled(open);
    // The submenus and their actions are switched together, so neither the submenus nor the
    // pop-ups sharing these actions offer them without a document.
    FileFormatMenu->setEnabled(open);
    FileEncodingMenu->setEnabled(open);
    for (QAction *action : {acFormatWin, acFormatUnix, acFormatMac, acEncodeAnsi, acEncodeUtf8, acEncodeUtf16le,
                            acEncodeUtf16be, acEncodeWithBOM})
        action->setEnabled(open);
    // With no document open, the status bar shows its simple panel.
    StatusBar->SetSimplePanel(!open);
    // While documents are open, the active document decides about these; it
    // reports its state when it is created, changed and activated.
    ApplyDocumentState(TDocumentState());
}

void TCustomMainForm::UpdateDocumentState(const QWidget *document, const TDocumentState &state)
{
    // A document that is not the active one (a replace in a background
    // window) does not decide; one still being set up becomes active next.
    const TEditorForm *active = GetActiveFrame();
    // When there is no active document, which happens during set-up, the state is let through.
    if (active && active != document)
        return;
    ApplyDocumentState(state);
}

void TCustomMainForm::ApplyDocumentState(const TDocumentState &state)
{
    // Each of these also needs an open document, so a state that arrives when none is open still
    // leaves them disabled.
    const bool open = m_documentCount > 0;
    for (QAction *action : {acCopy, acCopyAppend, acCut, acCutAppend, acIndent, acOutdent})
        action->setEnabled(open && state.Selection);
    acUndo->setEnabled(open && state.CanUndo);
    acRedo->setEnabled(open && state.CanRedo);
    // Save and Reload are offered only for a modified document.
    acSave->setEnabled(open && state.Modified);
    acReload->setEnabled(open && state.Modified);
}

// ---- handlers of the frame

void TCustomMainForm::ExecWordWrap()
{
    // Qt has already toggled the check when the handler runs, so the checked state is the new
    // setting.
    const bool wrap = acWordWrap->isChecked();
    if (EditorConfiguration)
        EditorConfiguration->SetStates(TEditorState::eoWordWrap, wrap);
    // Each editor takes its word wrap from the settings.
    for (TEditorForm *form : DocumentWindows())
        form->LoadEditorOptions();
}

void TCustomMainForm::ExecNextWindow()
{
    // Uses QMdiArea's own order of subwindows and wraps around at the end.
    m_mdiArea->activateNextSubWindow();
}

void TCustomMainForm::ExecPreviousWindow()
{
    m_mdiArea->activatePreviousSubWindow();
}

void TCustomMainForm::ExecCascade()
{
    m_mdiArea->cascadeSubWindows();
}

namespace {

// Places the visible document windows side by side (in columns) or one above
// the other (in rows), filling the area.
void Tile(QMdiArea *area, bool inRows)
{
    // Only visible, non-minimized windows take part, in creation order.
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *window : area->subWindowList(QMdiArea::CreationOrder))
        if (!window->isMinimized() && window->isVisible())
            windows.append(window);
    if (windows.isEmpty())
        return;
    const QRect client = area->viewport()->rect();
    const int count = int(windows.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow *window = windows[i];
        // A maximized window is restored first so the geometry set below takes effect.
        window->showNormal();
        QRect cell;
        if (inRows) {
            // In a 1000-pixel-tall area with 3 windows the rows are 333 high. The last row gets
            // 1000 − 666 = 334, so the rows fill the area exactly.
            const int height = client.height() / count;
            cell = QRect(0, i * height, client.width(), i == count - 1 ? client.height() - i * height : height);
        } else {
            const int width = client.width() / count;
            // Columns work the same way: the last one takes the leftover width from the integer
            // division.
            cell = QRect(i * width, 0, i == count - 1 ? client.width() - i * width : width, client.height());
        }
        window->setGeometry(cell);
    }
}

} // namespace

void TCustomMainForm::ExecTileHorizontally()
{
    // Horizontal tiling stacks the windows in rows, one above the other.
    Tile(m_mdiArea, true);
}

void TCustomMainForm::ExecTileVertically()
{
    // Vertical tiling places the windows side by side in columns.
    Tile(m_mdiArea, false);
}

void TCustomMainForm::ExecArrangeIcons()
{
    // Minimized document windows line up along the bottom of the area.
    const QRect client = m_mdiArea->viewport()->rect();
    // x grows by each icon's width, so the icons line up from the left edge with no gaps. They do
    // not wrap to a second row.
    int x = 0;
    for (QMdiSubWindow *window : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized())
            continue;
        const QSize size = window->size();
        // The bottom edge of each minimized window is aligned with the bottom of the viewport.
        window->move(x, client.height() - size.height());
        x += size.width();
    }
}

void TCustomMainForm::ExecMinimizeAll()
{
    // Every subwindow of the area is minimized, in creation order.
    for (QMdiSubWindow *window : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        window->showMinimized();
}
