#pragma once
// The editor's clipboard on the system clipboard: Unicode text, and beside it
// the editor's block format under a private MIME type that carries the
// "VeEdit Control Block Type" bytes (the selection mode first). Line breaks
// go out as the platform writes them.

#include "editcore/VeEditView.h"

#include <QMimeData>
#include <QPointer>

class TCustomVeEdit;

// The private MIME type of the block format.
extern const char *const kVeEditBlockMimeType;

// Text handed to other programs (clipboard, drag) with the platform's line
// break: the editor joins selected lines with CR LF, other programs on this
// system expect LF alone.
QString WithPlatformLineBreaks(const QString &text);

class TVeQtClipboard : public TVeEditClipboard
{
public:
    bool HasText() const override;
    QString GetText() const override;
    bool GetBlock(QByteArray &block) const override;
    void SetText(const QString &text, const QByteArray &block) override;

    // The one instance the editors share.
    static TVeQtClipboard *Instance();
};

// The data of a text drag out of an editor: the text, the block bytes, and the
// editor it comes from.
class TVeEditDragData : public QMimeData
{
    Q_OBJECT
public:
    explicit TVeEditDragData(TCustomVeEdit *source);
    TCustomVeEdit *Source() const;

private:
    QPointer<QObject> fSource;
};
