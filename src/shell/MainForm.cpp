/*
 * Builds the main window on top of TCustomMainForm by adding the PHP manual action, placing it and
 * the code explorer's action in the menus, and putting a Topic Search item at the top of the
 * editor's pop-up menu. The action and the pop-up item both run ExecPHPHelpExecute. It asks
 * PhpManualPage for a page, using the configured documentation path and the active document's
 * selected word. It then either opens that page on the desktop, or explains that the manual is
 * missing and opens the environment options. The global MainForm points at the window from its
 * constructor until its destructor.
 */
#include "shell/MainForm.h"

#include "platform/Paths.h"
#include "settings/MessageBoxes.h"
#include "shell/EditorForm.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

// Set by the constructor and cleared only by the destructor of the same window.
TMainForm *MainForm = nullptr;

TMainForm::TMainForm(const QString &programFolder, QWidget *parent) : TCustomMainForm(parent)
{
    MainForm = this;
    // The category sorts the action with the help actions. The explicit hint becomes both tool tip
    // and status tip. No handler is passed, so AddAction connects nothing and m_sender is not set
    // while it runs.
    acPhpHelp = AddAction(QStringLiteral("10-Help"), QStringLiteral("acPhpHelp"), QStringLiteral("&PHP Manual"), 112,
                          QStringLiteral("PHP Help Topics"), nullptr);
    connect(acPhpHelp, &QAction::triggered, this, [this] { ExecPHPHelpExecute(); });

    // View: Code Explorer after FTP Explorer; Help: the manual between the
    // help topics and the web pages; the editor's menu: the manual at the
    // word under the caret.
    MainViewMenu->insertAction(acCodeLibrary, acCodeExplorer);
    const QList<QAction *> help = MainHelpMenu->actions();
    // Inserted before the third existing item, which is the second of the two separators
    // CreateMenus puts after Help Topics, so it lands between them. With two or fewer items, the
    // null position appends it at the end.
    MainHelpMenu->insertAction(help.size() > 2 ? help[2] : nullptr, acPhpHelp);
    QMenu *popup = TextEditorPopup();
    TopicSearchItem = new QAction(QStringLiteral("&Topic Search"), popup);
    TopicSearchItem->setObjectName(QStringLiteral("TopicSearchItem"));
    // value(0) is null on an empty menu, in which case insertAction appends the item.
    popup->insertAction(popup->actions().value(0), TopicSearchItem);
    connect(TopicSearchItem, &QAction::triggered, this, [this] { ExecPHPHelpExecute(); });
    // The item follows the action's enabled state. TopicSearchItem is the context object, so the
    // connection ends when the item is destroyed.
    connect(acPhpHelp, &QAction::changed, TopicSearchItem,
            [this] { TopicSearchItem->setEnabled(acPhpHelp->isEnabled()); });

    // The rest of the window's set-up runs with the program folder, once the PHP action and its
    // menu items exist.
    FormCreate(programFolder);
}

TMainForm::~TMainForm()
{
    // Clears the global only when it still points at this window.
    if (MainForm == this)
        MainForm = nullptr;
}

QString TMainForm::PhpManualPage(const QString &path, const QString &word)
{
    const QFileInfo manual(path);
    // An empty or nonexistent path gives an empty result, which ExecPHPHelpExecute takes as having
    // no manual.
    if (path.isEmpty() || !manual.exists())
        return {};
    // A single file is the manual itself, whatever the word.
    if (!manual.isDir())
        return manual.absoluteFilePath();
    const QDir folder(manual.absoluteFilePath());
    if (!word.isEmpty()) {
        // The manual names a function's page after it, in lower case, with "-" for "_".
        QString name = word.toLower();
        // For example "Str_Replace" becomes "str-replace", and the page looked for is
        // "function.str-replace.html" in the folder.
        name.replace(QLatin1Char('_'), QLatin1Char('-'));
        const QString page = folder.filePath(QStringLiteral("function.%1.html").arg(name));
        // A word without its own page falls through to the folder's index.
        if (QFileInfo(page).isFile())
            return page;
    }
    return folder.filePath(QStringLiteral("index.html"));
}

void TMainForm::ExecPHPHelpExecute()
{
    const TEditorForm *document = GetActiveFrame();
    // With no active document the word is empty, so the index (or the manual file) is opened.
    const QString word = document ? document->GetSelectedWord() : QString();
    const QString page = PhpManualPage(Environment.DocumentationPath, word);
    if (page.isEmpty()) {
        // Said before the dialog opens, so that it is clear why it does.
        Information(Environment.DocumentationPath.isEmpty()
                        ? QStringLiteral("No PHP manual is set up.\nChoose the folder of the manual's HTML pages (or "
                                         "one of its files) as \"PHP Help File\" on the PHP page of the Environment "
                                         "Options.")
                        : QStringLiteral("The PHP manual %1 was not found.\nChoose the folder of the manual's HTML "
                                         "pages (or one of its files) as \"PHP Help File\" on the PHP page of the "
                                         "Environment Options.")
                              .arg(QDir::toNativeSeparators(Environment.DocumentationPath)));
        // The options open right after the message so the manual can be named there; no page is
        // opened in this case.
        ShowEnvironmentOptions();
        return;
    }
    // The page goes out as a file URL, together with a description of it and advice on setting a
    // default browser.
    OpenDesktopUrl(QUrl::fromLocalFile(page),
                   QStringLiteral("The PHP manual page %1").arg(QDir::toNativeSeparators(page)),
                   QStringLiteral("Open it in a web browser, or make a browser the desktop's default for web pages "
                                  "(xdg-settings set default-web-browser NAME.desktop)."));
}
