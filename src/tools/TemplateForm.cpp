/*
 * Lists the files of the given folders as icons named by their base name, sorted by that name,
 * with the first one chosen. DoLoadTemplate opens the chosen file: it closes the dialog with
 * accept, then passes the full path to OnOpenTemplate. The Open button, a double click, and Enter
 * released in the list (caught by eventFilter) all lead there.
 */
#include "tools/TemplateForm.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TTemplateForm::TTemplateForm(const QStringList &folders, QWidget *parent)
    : TDialogForm(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Template"));
    TemplateList = new QListWidget(this);
    TemplateList->setViewMode(QListView::IconMode);
    TemplateList->setResizeMode(QListView::Adjust);
    TemplateList->setMovement(QListView::Static);
    TemplateList->setWordWrap(true);
    TemplateList->setSortingEnabled(true);
    TemplateList->setGridSize(QSize(96, 72));
    TemplateList->installEventFilter(this);
    const QFileIconProvider icons;
    for (const QString &file : TemplateFiles(folders)) {
        const QFileInfo info(file);
        // The text drops only the last suffix, so "page.en.html" shows as "page.en". The full path
        // is kept in Qt::UserRole for DoLoadTemplate.
        auto *item = new QListWidgetItem(icons.icon(info), info.completeBaseName(), TemplateList);
        item->setData(Qt::UserRole, info.absoluteFilePath());
        item->setToolTip(info.absoluteFilePath());
    }
    // Sorting by shown name mixes the folders' files together; same-named files from two folders
    // both stay.
    TemplateList->sortItems();
    // The first template is chosen from the start, so that Open (or Enter)
    // opens it.
    if (TemplateList->count() > 0)
        TemplateList->setCurrentRow(0);
    connect(TemplateList, &QListWidget::itemDoubleClicked, this, [this] { DoLoadTemplate(false); });

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *open = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    connect(open, &QPushButton::clicked, this, [this] { DoLoadTemplate(true); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TemplateList);
    layout->addWidget(buttons);
    resize(420, 435);
    setMinimumSize(240, 200);
}

QStringList TTemplateForm::TemplateFiles(const QStringList &folders)
{
    QStringList files;
    for (const QString &folder : folders) {
        // An empty entry is skipped rather than read as the current directory.
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
            if (!info.isHidden())
                files.append(info.absoluteFilePath());
    }
    return files;
}

void TTemplateForm::DoLoadTemplate(bool fromButton)
{
    // Enter may reach both the default button and the list: one opening.
    if (m_opened)
        return;
    QListWidgetItem *item = TemplateList->currentItem();
    // An item that is current but not selected, as after a Ctrl+click deselects it, counts as no
    // choice: the button still closes the dialog, and the list does nothing.
    if (!item || !item->isSelected()) {
        if (fromButton)
            accept();
        return;
    }
    const QString file = item->data(Qt::UserRole).toString();
    // The flag is set before accept, so a second call during closing does nothing. The dialog
    // closes before the file is opened.
    m_opened = true;
    accept();
    if (OnOpenTemplate)
        OnOpenTemplate(file);
}

bool TTemplateForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TemplateList && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            DoLoadTemplate(false);
    }
    // The event is passed on to the base filter rather than consumed here.
    return TDialogForm::eventFilter(watched, event);
}
