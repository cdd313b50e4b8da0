// TVeEditCore: what an auto-correction component sees of the editor. The
// component's command handlers run in the editor's hooked chain at the place
// where they were registered; its mouse-down handler joins the editor's
// mouse-down chain.

#include "editcore/VeAutoCorrect.h"
#include "editcore/VeEditCore.h"
#include "editcore/VeEditCorePrivate.h"

#include <QObject>

#include <algorithm>
#include <memory>
#include <vector>

// Adapts a TVeEditCore to the TVeAutoCorrectTarget interface. Caret, line text, selection and text
// replacement calls go straight to the editor, and mouse-down handlers join the editor's own chain
// unchanged. Command handlers are wrapped instead: each gets a heap entry whose address is the key
// the editor knows it by, and a lambda that calls the handler with the editor's owner (or this
// object) as sender and the entry's data. m_running counts wrapped handlers running now, and an
// entry unregistered during such a run waits in m_retired until the count drops back to zero, so a
// running lambda never reads a freed entry.
class TVeEditCoreAutoCorrectTarget final : public QObject, public TVeAutoCorrectTarget
{
public:
    explicit TVeEditCoreAutoCorrectTarget(TVeEditCore &edit) : m_edit(edit) {}

    QObject *TargetObject() override { return this; }

    void RegisterCommandHandler(const TVeHookedCommandEvent &handler, void *handlerData) override
    {
        // A null handler or one already registered is ignored, so each handler appears at most
        // once in m_entries and in the editor's chain.
        if (!handler || std::any_of(m_entries.begin(), m_entries.end(),
                                    [&](const std::unique_ptr<Entry> &e) { return e->Handler == handler; }))
            return;
        // The entry lives on the heap so its address stays fixed while m_entries grows; that
        // address both keys the editor's hook and is captured by the lambda.
        auto entry = std::make_unique<Entry>(Entry{handler, handlerData});
        Entry *e = entry.get();
        m_edit.RegisterCommandHandler(
            THookedCommandEvent(e,
                                [this, e](TVeEditCore *, bool afterProcessing, bool &handled, TVeEditorCommand &command,
                                          QChar &aChar, const TVeCommandData &data, void *) {
                                    QObject *sender = m_edit.Owner() ? m_edit.Owner() : this;
                                    // Nested runs, such as a handler that triggers another
                                    // command, each raise the count; only when the outermost run
                                    // leaves does the destructor of Leave free the retired
                                    // entries, and it runs even when the handler exits by an
                                    // exception.
                                    ++m_running;
                                    struct Leave {
                                        TVeEditCoreAutoCorrectTarget &t;
                                        ~Leave()
                                        {
                                            if (--t.m_running == 0)
                                                t.m_retired.clear();
                                        }
                                    } leave{*this};
                                    // The void pointer the editor passes is ignored; the handler
                                    // gets the data pointer given when it was registered.
                                    e->Handler(sender, afterProcessing, handled, command, aChar,
                                               const_cast<TVeCommandData *>(&data), e->Data);
                                }),
            nullptr);
        m_entries.push_back(std::move(entry));
    }
    void UnregisterCommandHandler(const TVeHookedCommandEvent &handler) override
    {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [&](const std::unique_ptr<Entry> &e) { return e->Handler == handler; });
        if (it == m_entries.end())
            return;
        // The editor never calls a removed handler again, but the handler
        // may be the one running now: its entry lives until the run ends.
        m_edit.UnregisterCommandHandler(THookedCommandEvent(it->get(), {}));
        // Outside a run the erase below destroys the entry; during one, ownership moves to
        // m_retired first, leaving an empty pointer in m_entries for the erase to drop.
        if (m_running > 0)
            m_retired.push_back(std::move(*it));
        m_entries.erase(it);
    }
    void AddMouseDownHandler(const TVeMouseDownHandler &handler) override { m_edit.AddMouseDownHandler(handler); }
    void RemoveMouseDownHandler(const TVeMouseDownHandler &handler) override { m_edit.RemoveMouseDownHandler(handler); }

    TBufferCoord CaretXY() const override { return m_edit.CaretXY(); }
    void SetCaretXY(TBufferCoord value) override { m_edit.SetCaretXY(value); }
    QString LineText(int line) const override
    {
        return line >= 1 && line <= m_edit.fLines->GetCount() ? m_edit.fLines->Get(line - 1) : QString();
    }
    bool ReadOnly() const override { return m_edit.ReadOnly(); }
    bool IsWordBreakChar(QChar c) const override { return m_edit.IsWordBreakChar(c); }
    void BeginUpdate() override { m_edit.BeginUpdate(); }
    void EndUpdate() override { m_edit.EndUpdate(); }
    // A correction replaces a range of one line as it is in the text, in
    // whatever selection mode the editor is set to.
    void SetBlockBegin(TBufferCoord value) override { m_edit.SelectRange(value, value, m_edit.CaretXY()); }
    // Keeps the anchor left in fBlockBegin by SetBlockBegin, so the begin must be set before the
    // end.
    void SetBlockEnd(TBufferCoord value) override { m_edit.SelectRange(m_edit.fBlockBegin, value, m_edit.CaretXY()); }
    void SetSelTextExternal(const QString &text) override { m_edit.SetSelTextExternal(text); }

private:
    struct Entry {
        TVeHookedCommandEvent Handler;
        void *Data;
    };
    TVeEditCore &m_edit;
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::vector<std::unique_ptr<Entry>> m_retired;
    int m_running = 0;
};

// Created on first request and kept in fAutoCorrectTarget; later calls return the same object
// while it is held there, and the caller does not own the returned pointer.
TVeAutoCorrectTarget *TVeEditCore::AutoCorrectTarget()
{
    if (!fAutoCorrectTarget)
        fAutoCorrectTarget = std::make_shared<TVeEditCoreAutoCorrectTarget>(*this);
    return fAutoCorrectTarget.get();
}
