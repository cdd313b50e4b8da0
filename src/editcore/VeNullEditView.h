#pragma once
// A window that shows nothing: the editor core runs without a screen behind
// it (tests, benchmarks, fuzzing, headless tools). Every request succeeds and
// has no effect.

#include "editcore/VeEditView.h"

class TVeNullEditView : public TVeEditView
{
public:
    bool ViewHandleAllocated() const override { return true; }
    bool ViewVisible() const override { return true; }
    bool ViewFocused() const override { return Focused; }
    void ViewInvalidateRect(const QRect &) override {}
    void ViewScroll(int, int, const QRect &) override {}
    void ViewUpdate() override {}
    void ViewSetScrollBar(TScrollBarKind, const TVeScrollBarInfo &) override {}
    void ViewCreateCaret(int, int) override {}
    void ViewDestroyCaret() override {}
    void ViewSetCaretPos(int, int) override {}
    bool ViewShowCaret() override { return true; }
    bool ViewHideCaret() override { return true; }
    void ViewScrollHint(const QString &) override {}
    void ViewPaintTransient(TTransientType) override {}

    bool Focused = true;
};

// A clipboard kept in memory, for the same headless uses.
class TVeMemoryClipboard : public TVeEditClipboard
{
public:
    bool HasText() const override { return !text.isEmpty(); }
    QString GetText() const override { return text; }
    bool GetBlock(QByteArray &data) const override
    {
        data = block;
        return !block.isEmpty();
    }
    void SetText(const QString &value, const QByteArray &data) override
    {
        text = value;
        block = data;
    }
    QString text;
    QByteArray block;
};
