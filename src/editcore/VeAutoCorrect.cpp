/*
 * Corrects words against a list of items, each split at its last separator into the text to find
 * and its replacement. On typing, KeyboardHandler runs before a line break, a tab or a word-break
 * character is processed. It takes the word just before the caret and replaces it using the first
 * item that matches it as a whole word. On a mouse click, MouseDownHandler rewrites every
 * whole-word occurrence of the first item that changes the line last typed in, as one selection
 * replacement. Both ask OnAutoCorrect first, which may abort, and both reach the editor only
 * through TVeAutoCorrectTarget, whose destruction drops the reference.
 */
#include "editcore/VeAutoCorrect.h"

#include "platform/PairedCallScope.h"
#include "text/VeEditSearch.h"
#include "text/VeUnicode.h"

#include <QFileInfo>

namespace {

QString FirstCapital(const QString &s)
{
    // Example: "hELLO" becomes "hello" and then "Hello"; an empty string stays empty.
    QString r = VeWideLowerCase(s);
    if (!r.isEmpty())
        r[0] = WCharUpper(r[0]);
    return r;
}

// Keeps an editor's paint lock for a scope.
using UpdateScope =
    TPairedCallScope<TVeAutoCorrectTarget, &TVeAutoCorrectTarget::BeginUpdate, &TVeAutoCorrectTarget::EndUpdate>;

} // namespace

TCustomVeAutoCorrect::TCustomVeAutoCorrect(QObject *owner) : QObject(owner), fItems(new TUnicodeStringList) {}

TCustomVeAutoCorrect::~TCustomVeAutoCorrect() { Unhook(); }

void TCustomVeAutoCorrect::Unhook()
{
    if (!fEditor)
        return;
    fEditor->RemoveMouseDownHandler(TVeMouseDownHandler(this, &TCustomVeAutoCorrect::MouseDownHandler));
    fEditor->UnregisterCommandHandler(TVeHookedCommandEvent(this, &TCustomVeAutoCorrect::KeyboardHandler));
    QObject::disconnect(fEditorDestroyed);
    fEditor = nullptr;
}

void TCustomVeAutoCorrect::SetEditor(TVeAutoCorrectTarget *value)
{
    if (value == fEditor)
        return;
    Unhook();
    fEditor = value;
    if (!fEditor)
        return;
    // The editor's own parts are gone when its object reports its end: only
    // the reference is dropped.
    fEditorDestroyed = connect(fEditor->TargetObject(), &QObject::destroyed, this, [this] {
        // fPrevLine goes back to -1, so MouseDownHandler skips until typing sets it again.
        fEditor = nullptr;
        fPrevLine = -1;
    });
    fEditor->RegisterCommandHandler(TVeHookedCommandEvent(this, &TCustomVeAutoCorrect::KeyboardHandler), nullptr);
    fEditor->AddMouseDownHandler(TVeMouseDownHandler(this, &TCustomVeAutoCorrect::MouseDownHandler));
}

bool TCustomVeAutoCorrect::LoadFromList(const QString &fileName)
{
    // A missing file or a folder leaves the items as they were.
    if (!QFileInfo(fileName).isFile())
        return false;
    fItems->LoadFromFile(fileName);
    return true;
}

void TCustomVeAutoCorrect::SaveToList(const QString &fileName) { fItems->SaveToFile(fileName); }

bool TCustomVeAutoCorrect::IsBreak(QChar c) const
{
    // Without an editor, the shared word-break test of TVeEditSearch decides.
    return fEditor ? fEditor->IsWordBreakChar(c) : TVeEditSearch::IsWordBreakChar(c.unicode());
}

void TCustomVeAutoCorrect::SplitItem(const QString &item, QString &original, QString &correction) const
{
    // The split is at the last separator, so the original may contain the separator but the
    // correction cannot: with a tab separator, "a\tb\tc" gives original "a\tb" and correction "c".
    const qsizetype sep = item.lastIndexOf(fItemSepChar);
    if (sep < 0) {
        original = item;
        correction.clear();
    } else {
        original = item.left(sep);
        correction = item.mid(sep + 1);
    }
}

QString TCustomVeAutoCorrect::AdjustCase(const QString &matched, const QString &correction) const
{
    if (!fOptions.Contains(ascoMaintainCase))
        return correction;
    // The order of these tests matters. A text with no letters equals both its upper and its lower
    // case, so it takes the all-upper branch. "Teh" is neither all upper nor all lower but equals
    // its FirstCapital form, so the correction is capitalised.
    if (matched == VeWideUpperCase(matched))
        return VeWideUpperCase(correction);
    if (matched == VeWideLowerCase(matched))
        return VeWideLowerCase(correction);
    if (matched == FirstCapital(matched))
        return FirstCapital(correction);
    return correction;
}

int TCustomVeAutoCorrect::CorrectItemStart(const QString &text, const QString &search, int start, bool matchCase,
                                           bool wholeWord) const
{
    // Case is ignored by upper-casing both strings before they are compared.
    const QString t = matchCase ? text : VeWideUpperCase(text);
    const QString s = matchCase ? search : VeWideUpperCase(search);
    const int n = int(t.size()), m = int(s.size());
    // An empty search finds nothing, so an item with an empty original never matches at every
    // position.
    if (m == 0)
        return -1;
    int i = std::max(start, 0);
    // A whole-word search starts at a word start, so leading break characters are skipped.
    if (wholeWord)
        while (i < n && IsBreak(t[i]))
            ++i;
    while (i + m <= n) {
        // A whole-word match must end the text or be followed by a break character. Example: in
        // "ab cd" a search for "cd" fails at 0, skips to 3, matches there and ends the text, so 3
        // is returned.
        if (QStringView(t).mid(i, m) == s && (!wholeWord || i + m == n || IsBreak(t[i + m])))
            return i;
        if (!wholeWord) {
            ++i;
            continue;
        }
        // No match here: the rest of this word is skipped, then the breaks after it, so the next
        // try stands at the next word start.
        while (i < n && !IsBreak(t[i]))
            ++i;
        while (i < n && IsBreak(t[i]))
            ++i;
    }
    return -1;
}

QString TCustomVeAutoCorrect::PreviousToken() const
{
    const TBufferCoord caret = fEditor->CaretXY();
    const QString line = fEditor->LineText(caret.Line);
    // Caret.Char is 1-based, so end is the 0-based index just past the last character before the
    // caret. The token is the run of non-break characters ending there; for example, line "teh "
    // with the caret at 4 gives end 3 and token "teh".
    const int end = caret.Char - 1;
    // A caret beyond the line's length yields no token.
    if (end < 0 || end > line.size())
        return {};
    int begin = end;
    while (begin > 0 && !IsBreak(line[begin - 1]))
        --begin;
    return line.mid(begin, end - begin);
}

bool TCustomVeAutoCorrect::CorrectTyped(const QString &token, const QString &original, const QString &correction)
{
    if (!fEditor || fEditor->ReadOnly())
        return false;
    // The token holds no break characters, so a whole-word match from 0 can only be the whole
    // token.
    const int at = CorrectItemStart(token, original, 0, !fOptions.Contains(ascoIgnoreCase), true);
    if (at < 0)
        return false;
    const QString adjusted = AdjustCase(token.mid(at, original.size()), correction);
    const TBufferCoord caret = fEditor->CaretXY();
    TAutoCorrectAction action = aaCorrect;
    // The handler may set the action to aaAbort, and it may also destroy the editor, whose
    // destroyed handler clears fEditor; hence the second check.
    if (OnAutoCorrect)
        OnAutoCorrect(this, original, adjusted, caret.Line, caret.Char, action);
    if (action == aaAbort || !fEditor)
        return false;
    UpdateScope update(*fEditor);
    // The selection reaches back from the caret by the original's length, which is the token's
    // length because only a whole-token match gets here.
    fEditor->SetBlockBegin(BufferCoord(caret.Char - int(original.size()), caret.Line));
    fEditor->SetBlockEnd(caret);
    fEditor->SetSelTextExternal(adjusted);
    return true;
}

bool TCustomVeAutoCorrect::CorrectLine(QString &line, const QString &original, const QString &correction) const
{
    const bool matchCase = !fOptions.Contains(ascoIgnoreCase);
    bool corrected = false;
    int at = CorrectItemStart(line, original, 0, matchCase, true);
    while (at >= 0) {
        const QString adjusted = AdjustCase(line.mid(at, original.size()), correction);
        line.replace(at, original.size(), adjusted);
        corrected = true;
        // The next search starts after the inserted correction, so a correction that contains its
        // own original is not corrected over and over.
        at = CorrectItemStart(line, original, at + int(adjusted.size()), matchCase, true);
    }
    return corrected;
}

void TCustomVeAutoCorrect::KeyboardHandler(QObject *, bool afterProcessing, bool &handled, TVeEditorCommand &command,
                                           QChar &aChar, void *, void *)
{
    if (!fEnabled || afterProcessing || handled || !fEditor)
        return;
    // Remembered for every command, including those that correct nothing, so a later click works
    // on the line the caret was last on.
    fPrevLine = fEditor->CaretXY().Line;
    // Only commands that end a word trigger a correction: a line break, a tab, or a typed
    // character that breaks words.
    if (command != ecLineBreak && command != ecTab && command != ecChar)
        return;
    if (command == ecChar && !fEditor->IsWordBreakChar(aChar))
        return;
    const QString token = PreviousToken();
    if (token.isEmpty())
        return;
    QString original, correction;
    // Items are tried in list order, and the first that corrects the token wins.
    for (int i = 0; i < fItems->Count(); ++i) {
        SplitItem(fItems->Get(i), original, correction);
        if (CorrectTyped(token, original, correction))
            break;
    }
    // Reported whenever a token was looked up, even when no item matched it.
    if (OnCorrected)
        OnCorrected(this);
}

void TCustomVeAutoCorrect::MouseDownHandler(QObject *, TMouseButton, TShiftState, int, int)
{
    // fPrevLine stays -1 until a command has been typed, so a click before any typing does
    // nothing.
    if (!fOptions.Contains(ascoCorrectOnMouseDown) || !fEditor || !fEnabled || fPrevLine < 1 || fEditor->ReadOnly())
        return;
    const QString old = fEditor->LineText(fPrevLine);
    QString line = old;
    QString original, correction;
    bool corrected = false;
    // Only the first item that changes anything in the line is applied on a click.
    for (int i = 0; i < fItems->Count() && !corrected; ++i) {
        SplitItem(fItems->Get(i), original, correction);
        corrected = CorrectLine(line, original, correction);
    }
    // The line can come back equal to the old one when a correction replaced text with the same
    // text.
    if (!corrected || line == old)
        return;
    const TBufferCoord caret = fEditor->CaretXY();
    TAutoCorrectAction action = aaCorrect;
    if (OnAutoCorrect)
        OnAutoCorrect(this, old, line, caret.Line, 0, action);
    if (action == aaAbort || !fEditor)
        return;
    {
        // One undoable edit that marks the text modified; the caret stays.
        UpdateScope update(*fEditor);
        // Positions are 1-based, so the block runs from column 1 to one past the old line's last
        // character.
        fEditor->SetBlockBegin(BufferCoord(1, fPrevLine));
        fEditor->SetBlockEnd(BufferCoord(int(old.size()) + 1, fPrevLine));
        fEditor->SetSelTextExternal(line);
        fEditor->SetCaretXY(caret);
    }
    if (OnCorrected)
        OnCorrected(this);
}
