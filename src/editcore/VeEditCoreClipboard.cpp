// The clipboard: Unicode text plus the editor's block format, which carries
// the selection mode so that a column or line block pastes back as such.

#include "editcore/VeEditCore.h"

#include "text/VeAnsiCodec.h"
#include "editcore/VeEditCorePrivate.h"

QByteArray TVeEditCore::MakeBlockData(TVeSelectionMode mode, const QString &text)
{
    QByteArray block;
    const QByteArray ansi = AnsiCodec()->Encode(text);
    block.reserve(ansi.size() + 2);
    block += char(mode);
    block += ansi;
    block += '\0';
    return block;
}

TVeSelectionMode TVeEditCore::BlockDataMode(const QByteArray &block, TVeSelectionMode fallback)
{
    if (block.isEmpty())
        return fallback;
    const unsigned char mode = static_cast<unsigned char>(block[0]);
    return mode <= smColumn ? TVeSelectionMode(mode) : fallback;
}

void TVeEditCore::DoCopyToClipboard(const QString &text)
{
    if (text.isEmpty() || !fClipboard)
        return;
    fClipboard->SetText(text, MakeBlockData(fActiveSelectionMode, text));
}

void TVeEditCore::CopyToClipboard()
{
    if (!SelAvail())
        return;
    QString text;
    if (fActiveSelectionMode == smColumn) {
        // A copied column block keeps its filling spaces.
        TVeOptionScope noTrim(fOptions, eoTrimTrailingSpaces, false);
        text = GetSelText();
    } else {
        text = GetSelText();
    }
    DoCopyToClipboard(text);
}

void TVeEditCore::CutToClipboard()
{
    if (ReadOnly() || !SelAvail())
        return;
    TVePaintLockScope lock(*this);
    TVeUndoBlockScope block(*fUndoList);
    DoCopyToClipboard(GetSelText());
    SetSelTextExternal(QString());
}

bool TVeEditCore::GetCanPaste() const { return !ReadOnly() && fClipboard && fClipboard->HasText(); }

void TVeEditCore::PasteFromClipboard()
{
    if (!GetCanPaste())
        return;
    DoOnPaintTransient(ttBefore);
    {
        TVePaintLockScope lock(*this);
        TVeUndoBlockScope block(*fUndoList);
        TVeSelectionMode pasteMode = fSelectionMode;
        QByteArray data;
        if (fClipboard->GetBlock(data))
            pasteMode = BlockDataMode(data, fSelectionMode);
        fUndoList->AddChange(crPasteBegin, BlockBegin(), BlockEnd(), QString(), fActiveSelectionMode);
        struct PasteEnd {
            TVeEditCore &edit;
            ~PasteEnd()
            {
                edit.fUndoList->AddChange(crPasteEnd, edit.BlockBegin(), edit.BlockEnd(), QString(),
                                          edit.fActiveSelectionMode);
            }
        } pasteEnd{*this};
        TBufferCoord start;
        const bool hadSelection = SelAvail();
        if (hadSelection) {
            start = DeleteSelectionRecorded(fClipboard->HasText());
        } else {
            SetActiveSelectionMode(fSelectionMode);
            start = CaretXY();
        }
        QString text = fClipboard->GetText();
        // Whole lines always end in a line break: they never run into the caret line.
        if (pasteMode == smLine && !text.isEmpty() && !text.endsWith(u'\r') && !text.endsWith(u'\n'))
            text += QStringLiteral("\r\n");
        // Also after a deletion: a column block or cut blanks can leave the
        // caret past the line's end.
        if (pasteMode == smNormal)
            RecordPaddingBefore(start);
        SetSelTextPrimitiveEx(pasteMode, text, true);
        // The end of the text as inserted (cut blanks have items of their own).
        const TBufferCoord end = fInsertedEnd;
        if (pasteMode == smNormal) {
            fUndoList->AddChange(crPaste, start, end, QString(), smNormal);
        } else if (pasteMode == smLine) {
            if (end.Char == 1)
                fUndoList->AddChange(crPaste, TBufferCoord{1, start.Line},
                                     TBufferCoord{std::max(1, fCharsInWindow), end.Line - 1}, QString(), smLine);
            else
                fUndoList->AddChange(crPaste, TBufferCoord{1, start.Line}, end, QString(), smNormal);
        }
    }
    EnsureCursorPosVisible();
    StatusChanged(scSelection);
    DoOnPaintTransient(ttAfter);
}
