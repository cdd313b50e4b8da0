/*
 * Packs the whole state of a multi-language highlighter into one 64-bit range value and restores
 * it. Install makes DoOnCustomRange the highlighter's callback. On a get, Pack combines the
 * current scheme, the range of the highlighter in charge and the saved host range. On a set,
 * Unpack splits the value and hands each part back to its highlighter. The heredoc slots filled by
 * SetHereDocHL decide which of the two low forms is written, and Uninstall must run before the
 * handler or the highlighter goes; the destructor calls it.
 */
#include "highlight/MultiSynRangeHandler.h"

#include "platform/VeAssert.h"

namespace {

constexpr TVeRange kLow32 = 0xFFFFFFFFull;

// A state that cannot be packed is a fault of the highlighters' limits: checked
// in debug builds; a release build (painting among its callers) stores the host state.
inline bool Fits(bool condition)
{
#ifndef NDEBUG
    // The check runs only in debug builds; in every build the condition itself is returned, so the
    // caller falls back.
    VE_ASSERT(condition);
#endif
    return condition;
}

} // namespace

TMultiSynRangeHandler::~TMultiSynRangeHandler() { Uninstall(); }

void TMultiSynRangeHandler::SetHereDocHL(TVeCustomHighlighter *php)
{
    // Every slot is emptied, so an earlier assignment cannot survive next to the new one.
    m_slots.fill(nullptr);
    m_slots[1] = php;
}

TVeCustomHighlighter *TMultiSynRangeHandler::HereDocHL(int slot) const
{
    // Slot 0 and any number outside 1..15 give null.
    return slot >= 1 && slot <= SlotCount ? m_slots[std::size_t(slot)] : nullptr;
}

int TMultiSynRangeHandler::IndexOfHeredocHL(const TVeCustomHighlighter *highlighter) const
{
    if (!highlighter)
        return -1;
    for (int slot = 1; slot <= SlotCount; ++slot) {
        if (m_slots[std::size_t(slot)] == highlighter)
            return slot;
    }
    return -1;
}

int TMultiSynRangeHandler::GetSchemeIndex(const TVeMultiSyn *multi, const TVeCustomHighlighter *highlighter)
{
    if (!multi || !highlighter)
        return -1;
    // The first match wins; in the PHP/HTML setup, both CSS schemes share one highlighter, so this
    // returns the <style> scheme.
    for (int i = 0; i < multi->Schemes()->Count(); ++i) {
        if (multi->Schemes()->Items(i)->Highlighter() == highlighter)
            return i;
    }
    return -1;
}

void TMultiSynRangeHandler::Install(TVeMultiSyn *multi)
{
    // An earlier target is detached first, so at most one highlighter holds this callback.
    Uninstall();
    m_installedOn = multi;
    if (multi) {
        multi->SetOnCustomRange(
            [this](TVeMultiSyn *sender, TRangeOperation op, TVeRange &range) { DoOnCustomRange(sender, op, range); });
    }
}

void TMultiSynRangeHandler::Uninstall()
{
    if (m_installedOn) {
        m_installedOn->SetOnCustomRange(nullptr);
        m_installedOn = nullptr;
    }
}

void TMultiSynRangeHandler::DoOnCustomRange(TVeMultiSyn *sender, TRangeOperation operation, TVeRange &range) const
{
    if (!sender)
        return;
    if (operation == roGet)
        range = Pack(sender);
    else
        Unpack(sender, range);
}

TVeRange TMultiSynRangeHandler::Pack(TVeMultiSyn *sender) const
{
    TVeCustomHighlighter *defaultHl = sender->DefaultHighlighter();
    const int scheme = sender->CurrentScheme();
    TVeCustomHighlighter *hl = sender->HighlighterInCharge();
    const TVeRange r = hl ? hl->GetRange() : 0;
    // With no scheme open, the host range is the range of the highlighter in charge itself.
    const TVeRange host = scheme >= 0 ? sender->SavedHostRange() : r;
    // The host language in charge: what a state that cannot be packed falls back to.
    const auto hostInCharge = [&] { return host <= 0x0FFFFFFF ? (1 | (host << 4)) : TVeRange(1); };

    if (scheme < 0 || !defaultHl) {
        // The default highlighter's range must fit the 28 bits above the tag 1.
        if (!Fits(r <= 0x0FFFFFFF))
            return 1;
        // Example: a default range of 5 packs as 1 | 5 << 4 = 0x51.
        return 1 | (r << 4);
    }
    // The host range must fit the upper 32 bits.
    if (!Fits(host <= kLow32))
        return 1;
    const int slot = IndexOfHeredocHL(hl);
    // The slot form is used only when the scheme in charge is the first one with that highlighter,
    // because Unpack always restores the first.
    if (slot > 0 && GetSchemeIndex(sender, hl) == scheme) {
        const TVeRange state = r & 0xFF;
        if (!Fits(state <= 15 && r <= kLow32))
            return hostInCharge();
        // Example: slot 1 with r = 0x12340A03 (state 3, length 0x0A, checksum 0x1234) packs to
        // 0x130A1234, and Unpack rebuilds 0x12340A03 from it.
        const TVeRange low =
            (TVeRange(slot) << 28) | (state << 24) | (((r >> 8) & 0xFF) << 16) | ((r >> 16) & 0xFFFF);
        return low | (host << 32);
    }
    // The scheme plus 2 must fit four bits, which limits the scheme to 13.
    if (!Fits(scheme <= 13 && r <= 0x0FFFFFFF))
        return hostInCharge();
    // Example: scheme 2 with range 7 and host range 9 packs as 4 | 0x70 | 9 << 32.
    return TVeRange(scheme + 2) | (r << 4) | (host << 32);
}

void TMultiSynRangeHandler::Unpack(TVeMultiSyn *sender, TVeRange value) const
{
    TVeCustomHighlighter *defaultHl = sender->DefaultHighlighter();
    if (value == 0) {
        // Never produced: the reset state.
        sender->ResetRange();
        return;
    }
    const TVeRange low = value & kLow32;
    const TVeRange host = value >> 32;
    // A non-zero top four bits of the low half select the slot form.
    if (low > 0x0FFFFFFF) {
        const int slot = int(low >> 28);
        TVeCustomHighlighter *hl = HereDocHL(slot);
        const int scheme = GetSchemeIndex(sender, hl);
        // A slot is restored only while its highlighter belongs to a usable scheme.
        if (hl && scheme >= 0 && sender->IsSchemeUsable(scheme)) {
            sender->SetCurrentScheme(scheme);
            hl->SetRange(((low >> 24) & 0x0F) | (((low >> 16) & 0xFF) << 8) | ((low & 0xFFFF) << 16));
            if (defaultHl)
                defaultHl->SetRange(host);
            return;
        }
        // A slot that no scheme uses: the host language takes over.
        sender->SetCurrentScheme(-1);
        if (defaultHl)
            defaultHl->SetRange(host);
        return;
    }
    // Example: tag 1 gives -1, which leaves the default highlighter in charge.
    const int scheme = int(low & 0x0F) - 2;
    if (scheme >= 0 && sender->IsSchemeUsable(scheme)) {
        sender->SetCurrentScheme(scheme);
        sender->HighlighterInCharge()->SetRange(low >> 4);
        if (defaultHl)
            defaultHl->SetRange(host);
        return;
    }
    // The default highlighter, or a scheme that does not exist (clamped to the default highlighter).
    sender->SetCurrentScheme(-1);
    if (defaultHl)
        defaultHl->SetRange(low >> 4);
}
