/*
 * Reads and writes the editor's clipboard through QGuiApplication's system clipboard: the text
 * always, and the block bytes under the private MIME type when there are any. Instance returns one
 * function-local static object.
 */
#include "editor/VeQtClipboard.h"

#include "editor/CustomVeEdit.h"

#include <QClipboard>
#include <QGuiApplication>

const char *const kVeEditBlockMimeType = "application/x-qt-windows-mime;value=\"VeEdit Control Block Type\"";

QString WithPlatformLineBreaks(const QString &text)
{
    // Text without CR is returned as is. Otherwise only CR LF pairs collapse to LF, and a lone CR
    // stays.
    if (!text.contains(u'\r'))
        return text;
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

bool TVeQtClipboard::HasText() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

QString TVeQtClipboard::GetText() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data ? data->text() : QString();
}

bool TVeQtClipboard::GetBlock(QByteArray &block) const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // Text from another program lacks the block format: the result is false and block is left
    // untouched.
    if (!data || !data->hasFormat(QString::fromLatin1(kVeEditBlockMimeType)))
        return false;
    block = data->data(QString::fromLatin1(kVeEditBlockMimeType));
    return true;
}

void TVeQtClipboard::SetText(const QString &text, const QByteArray &block)
{
    // Empty text leaves the clipboard unchanged, even when a block is given.
    if (text.isEmpty())
        return;
    auto *data = new QMimeData;
    data->setText(WithPlatformLineBreaks(text));
    if (!block.isEmpty())
        data->setData(QString::fromLatin1(kVeEditBlockMimeType), block);
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

TVeQtClipboard *TVeQtClipboard::Instance()
{
    static TVeQtClipboard instance;
    return &instance;
}

// Null once the source editor is destroyed (the QPointer is cleared) or when the object is not a
// TCustomVeEdit.
TCustomVeEdit *TVeEditDragData::Source() const { return dynamic_cast<TCustomVeEdit *>(fSource.data()); }

TVeEditDragData::TVeEditDragData(TCustomVeEdit *source) : fSource(source) {}
