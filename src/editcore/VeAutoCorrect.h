#pragma once
// Auto-correction: TCustomVeAutoCorrect replaces a word that the user has just
// finished typing when its list holds a correction for it, and can correct the
// line last typed in when the user clicks elsewhere.
//
// The component reaches its editor only through TVeAutoCorrectTarget, which the
// editor control implements: the hooked command handlers (the typing side),
// the mouse-down chain of its keyboard handler (the clicking side), and the
// few reads and edits a correction needs.
//
// Items: "text to replace", ItemSepChar, "replacement"; an item is split at its
// last separator, and an item without one replaces its text by nothing.

#include "text/MethodList.h"
#include "text/UnicodeStringList.h"
#include "editcore/VeEditKbdHandler.h"
#include "text/VeEditTypes.h"
#include "editcore/VeEditorCommand.h"
#include "text/VeSet.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// A hooked command handler: called before (afterProcessing false) and after a
// command runs; setting handled drops the command once every handler has run.
using TVeHookedCommandEvent = TBoundMethod<void(QObject *sender, bool afterProcessing, bool &handled,
                                                TVeEditorCommand &command, QChar &aChar, void *data,
                                                void *handlerData)>;

// What auto-correction needs of an editor. Positions are 1-based.
class TVeAutoCorrectTarget
{
public:
    virtual ~TVeAutoCorrectTarget() = default;

    // The editor as an object: the sender of events, and its destruction
    // clears every component's reference to it.
    virtual QObject *TargetObject() = 0;
    virtual void RegisterCommandHandler(const TVeHookedCommandEvent &handler, void *handlerData) = 0;
    virtual void UnregisterCommandHandler(const TVeHookedCommandEvent &handler) = 0;
    virtual void AddMouseDownHandler(const TVeMouseDownHandler &handler) = 0;
    virtual void RemoveMouseDownHandler(const TVeMouseDownHandler &handler) = 0;

    virtual TBufferCoord CaretXY() const = 0;
    virtual void SetCaretXY(TBufferCoord value) = 0;
    // The line's text; empty for a line outside the text.
    virtual QString LineText(int line) const = 0;
    virtual bool ReadOnly() const = 0;
    virtual bool IsWordBreakChar(QChar c) const = 0;
    // The paint lock.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void SetBlockBegin(TBufferCoord value) = 0;
    virtual void SetBlockEnd(TBufferCoord value) = 0;
    // Replaces the selection as one undoable step that marks the text modified.
    virtual void SetSelTextExternal(const QString &text) = 0;
};

enum TAsVeAutoCorrectOption : std::uint8_t { ascoCorrectOnMouseDown, ascoIgnoreCase, ascoMaintainCase };
using TAsVeAutoCorrectOptions = TVeSet<TAsVeAutoCorrectOption, std::uint8_t>;

enum TAutoCorrectAction : std::uint8_t { aaCorrect, aaAbort };

class TCustomVeAutoCorrect : public QObject
{
    Q_OBJECT

public:
    using TAutoCorrectEvent = std::function<void(QObject *sender, const QString &AOriginal, const QString &ACorrection,
                                                 int Line, int Column, TAutoCorrectAction &Action)>;
    using TNotifyEvent = std::function<void(QObject *sender)>;

    explicit TCustomVeAutoCorrect(QObject *owner = nullptr);
    ~TCustomVeAutoCorrect() override;

    TVeAutoCorrectTarget *Editor() const { return fEditor; }
    // Unhooks from the old editor and hooks into the new one.
    void SetEditor(TVeAutoCorrectTarget *value);
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool value) { fEnabled = value; }
    TUnicodeStrings *Items() const { return fItems.get(); }
    void SetItems(const TUnicodeStrings &value) { fItems->Assign(value); }
    QChar ItemSepChar() const { return fItemSepChar; }
    void SetItemSepChar(QChar value) { fItemSepChar = value; }
    TAsVeAutoCorrectOptions Options() const { return fOptions; }
    void SetOptions(TAsVeAutoCorrectOptions value) { fOptions = value; }

    // Loads the items when the file exists; returns whether it did.
    bool LoadFromList(const QString &fileName);
    // Writes the items with a byte-order mark in the encoding they were loaded
    // in (UTF-16 little-endian for a list never loaded).
    void SaveToList(const QString &fileName);

    // The typing side, registered as a hooked command handler.
    virtual void KeyboardHandler(QObject *sender, bool afterProcessing, bool &handled, TVeEditorCommand &command,
                                 QChar &aChar, void *data, void *handlerData);
    // The clicking side, in the editor's mouse-down chain.
    virtual void MouseDownHandler(QObject *sender, TMouseButton button, TShiftState shift, int x, int y);

    // The 0-based position of the first whole-word occurrence of search in
    // text at or after start, -1 when there is none.
    int CorrectItemStart(const QString &text, const QString &search, int start, bool matchCase,
                         bool wholeWord) const;
    // Splits an item at its last separator.
    void SplitItem(const QString &item, QString &original, QString &correction) const;
    // The correction in the case form of the text it replaces (with
    // ascoMaintainCase): all upper, all lower, or capitalised.
    QString AdjustCase(const QString &matched, const QString &correction) const;

    TAutoCorrectEvent OnAutoCorrect;
    TNotifyEvent OnCorrected;

private:
    bool IsBreak(QChar c) const;
    QString PreviousToken() const;
    bool CorrectTyped(const QString &token, const QString &original, const QString &correction);
    bool CorrectLine(QString &line, const QString &original, const QString &correction) const;
    void Unhook();

    TVeAutoCorrectTarget *fEditor = nullptr;
    QMetaObject::Connection fEditorDestroyed;
    bool fEnabled = true;
    std::unique_ptr<TUnicodeStringList> fItems;
    QChar fItemSepChar = u'\t';
    TAsVeAutoCorrectOptions fOptions{ascoIgnoreCase, ascoMaintainCase};
    int fPrevLine = -1;
};

class TVeAutoCorrect : public TCustomVeAutoCorrect
{
    Q_OBJECT

public:
    using TCustomVeAutoCorrect::TCustomVeAutoCorrect;
};
