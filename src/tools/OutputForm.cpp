/*
 * Lists message lines with an icon each. DisplayMessages replaces the list, and AppendMessages
 * adds to it and trims it to kMaxMessages; both store each item's GuessImageIndex in Qt::UserRole.
 * Activating an item hands its text to LocateMessage, which reports a found place through
 * OnLocate.
 */
#include "tools/OutputForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QListWidget>
#include <QStyle>

TOutputForm::TOutputForm(QWidget *parent)
    : TDockableForm(QStringLiteral("OutputForm"), QStringLiteral("Output"), parent)
{
    MessageListBox = new QListWidget(this);
    MessageListBox->setObjectName(QStringLiteral("MessageListBox"));
    MessageListBox->setUniformItemSizes(true);
    MessageListBox->setIconSize(QSize(16, 16));
    MessageListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    setWidget(MessageListBox);
    // A double click on a message, or Enter.
    connect(MessageListBox, &QListWidget::itemActivated, this, [this] { MessageListBoxDblClick(); });
}

const QIcon &TOutputForm::Image(int index)
{
    // Built once, on the first call, so a QApplication must exist by then. The array order is
    // image index 0 to 3.
    static const QIcon images[] = {
        QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton),
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical),
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning),
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation),
    };
    // Masking keeps any index within the four icons: 5 gives 1, the error icon.
    return images[index & 3];
}

void TOutputForm::DisplayMessages(const QStringList &lines)
{
    MessageListBox->setUpdatesEnabled(false);
    MessageListBox->clear();
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const int image = GuessImageIndex(line);
        auto *item = new QListWidgetItem(Image(image), line, MessageListBox);
        item->setData(Qt::UserRole, image);
    }
    MessageListBox->setUpdatesEnabled(true);
}

void TOutputForm::AppendMessages(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const int image = GuessImageIndex(line);
        auto *item = new QListWidgetItem(Image(image), line, MessageListBox);
        item->setData(Qt::UserRole, image);
    }
    // The oldest rows go first: 1990 rows plus 15 new lines leaves 2000 after removing 5. takeItem
    // gives up ownership of the item, so it is deleted here.
    while (MessageListBox->count() > kMaxMessages)
        delete MessageListBox->takeItem(0);
    if (MessageListBox->count() > 0)
        MessageListBox->scrollToBottom();
}

void TOutputForm::LocateMessage(const QString &line)
{
    // A place counts only when the file it names exists as a regular file.
    const auto place = ::LocateMessage(line, [](const QString &file) { return QFileInfo(file).isFile(); });
    if (place && OnLocate)
        OnLocate(*place);
}

void TOutputForm::MessageListBoxDblClick()
{
    if (QListWidgetItem *item = MessageListBox->currentItem())
        LocateMessage(item->text());
}
