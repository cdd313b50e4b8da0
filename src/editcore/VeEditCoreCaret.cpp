// Coordinates, the caret and scrolling: buffer and display positions over the
// cell layout, pixels, the one routine that moves the caret, the first visible
// row and column, the scroll bars, the mouse wheel and the scroll-bar actions.

#include "editcore/VeEditCore.h"

#include "editcore/VeEditCorePrivate.h"
#include "text/VeEditStrConst.h"
#include "editcore/VeWordWrapPlugin.h"
#include "platform/ThreadKeeper.h"

#include <QElapsedTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// Maps between buffer positions (1-based char and line), display positions (column and row after
// tabs, cell widths and word wrap) and pixels, and handles caret placement, the first visible row
// and column, the scroll bars and the measuring of line widths. SetCaretXYEx clamps every caret
// move into the text; SetTopLine and SetLeftChar clamp the view, scroll or repaint it, then
// refresh the scroll bars and caret. Line widths reach fWidestLine through NoteLineWidth, either
// at once, from a thread measuring a loaded text, or slice by slice in idle time over the pending
// range fWidthsFrom to fWidthsTo. Inside a view batch, caret-column and visibility work is only
// flagged for the batch's end, and work needing a window is marked pending while there is none or
// painting is locked.
int saturate(std::int64_t v) { return VeSaturateToInt(v); }

// a * b / c in 64 bits, rounded to nearest.
std::int64_t mulDivRound(std::int64_t a, std::int64_t b, std::int64_t c)
{
    // Rounds half away from zero: 1000 * 3 / 7 is 428.57 and gives 429, and -1000 * 3 / 7 gives
    // -429; a zero divisor yields 0.
    if (c == 0)
        return 0;
    const std::int64_t p = a * b;
    return (p >= 0 ? p + c / 2 : p - c / 2) / c;
}

// A bar's range, page and position for maxValue columns or rows, page of them
// shown from first: as they are up to VE_MAX_SCROLL_POS, scaled to it beyond.
// A bar that may hide does when everything fits.
void SetBarRange(TVeScrollBarInfo &info, std::int64_t maxValue, int page, int first, bool hideShow)
{
    // Up to VE_MAX_SCROLL_POS the bar counts columns or rows directly from 1; beyond it everything
    // is scaled into 0 to VE_MAX_SCROLL_POS, so with maxValue twice that limit a page of 40 shows
    // as 20 and a first of 1000 as 500.
    if (maxValue <= VE_MAX_SCROLL_POS) {
        info.Min = 1;
        info.Max = int(std::max<std::int64_t>(1, maxValue));
        info.Page = page;
        info.Pos = first;
    } else {
        info.Min = 0;
        info.Max = VE_MAX_SCROLL_POS;
        info.Page = int(std::int64_t(VE_MAX_SCROLL_POS) * page / maxValue);
        info.Pos = int(std::int64_t(VE_MAX_SCROLL_POS) * first / maxValue);
    }
    // Only an unscaled bar can hide, since a scaled one has Min 0; it hides when hiding is allowed
    // and the page covers the whole range.
    info.Visible = !(hideShow && info.Min == 1 && info.Max <= page);
}

// Where a line or page step of a scroll bar leads from first (the first
// column or row shown), a page being page columns or rows; none for the
// codes that are no such step.
std::optional<int> ScrollStep(TVeScrollCode code, int first, int page)
{
    switch (code) {
    case scLineUp:
        // Computed in 64 bits and saturated, so a step past INT_MIN or INT_MAX cannot overflow;
        // the setters clamp the result to the real range.
        return saturate(std::int64_t(first) - 1);
    case scLineDown:
        return saturate(std::int64_t(first) + 1);
    case scPageUp:
        return saturate(std::int64_t(first) - page);
    case scPageDown:
        return saturate(std::int64_t(first) + page);
    default:
        return std::nullopt;
    }
}

} // namespace

// ---------------------------------------------------------------- coordinates

const TVeCellLayout &TVeEditCore::LineLayout(int index) const
{
    // A single layout is cached and reused while the same index is asked for; the check is on the
    // index only, not on the text.
    if (index != fLayoutIndex) {
        fLayout = TVeCellLayout(fLines->GetView(index), fTabWidth, fCellMetrics);
        fLayoutIndex = index;
    }
    return fLayout;
}

TDisplayCoord TVeEditCore::BufferToDisplayPos(const TBufferCoord &p) const
{
    TDisplayCoord result{p.Char, p.Line};
    // Outside the buffer the char passes through as the column; inside, the line's layout turns
    // the char index into a column, counting tabs and wide cells.
    if (p.Line >= 1 && p.Line - 1 < fLines->GetCount())
        result.Column = LineLayout(p.Line - 1).CharIndexToColumn(p.Char);
    // Word wrap then turns the line and column into a row and a column within that row; without it
    // the row is the line.
    if (fWordWrapPlugin && result.Column >= 1 && result.Row >= 1)
        result = fWordWrapPlugin->BufferToDisplayPos(TBufferCoord{result.Column, result.Row});
    return result;
}

TBufferCoord TVeEditCore::DisplayToBufferPos(const TDisplayCoord &p) const
{
    TBufferCoord result{p.Column, p.Row};
    // The reverse order: the wrapped row is first turned back into a line and column, then the
    // column into a char index.
    if (fWordWrapPlugin && p.Column >= 1 && p.Row >= 1)
        result = fWordWrapPlugin->DisplayToBufferPos(p);
    if (result.Line >= 1 && result.Line - 1 < fLines->GetCount())
        result.Char = LineLayout(result.Line - 1).ColumnToCharIndex(result.Char);
    return result;
}

TDisplayCoord TVeEditCore::PixelsToRowColumn(int x, int y) const
{
    const int cellWidth = std::max(1, fCellWidth);
    const int rowHeight = std::max(1, fRowHeight);
    // The text starts two pixels right of the gutter; with 8-pixel cells, a 30-pixel gutter and x
    // 50, (50 - 32) / 8 is 2, so the column is fLeftChar + 2. The division truncates toward zero,
    // and results below 1 are raised to 1.
    const std::int64_t column = std::int64_t(fLeftChar) + (std::int64_t(x) - fGutterWidth - 2) / cellWidth;
    const std::int64_t row = std::int64_t(fTopLine) + y / rowHeight;
    return TDisplayCoord{saturate(std::max<std::int64_t>(1, column)), saturate(std::max<std::int64_t>(1, row))};
}

TDisplayCoord TVeEditCore::PixelsToNearestRowColumn(int x, int y) const
{
    const int cellWidth = std::max(1, fCellWidth);
    const int rowHeight = std::max(1, fRowHeight);
    // Rounds to the nearest cell boundary instead of truncating, so a click on a cell's right half
    // lands after that character.
    const double f = double(std::int64_t(x) - fGutterWidth - 2) / cellWidth;
    const std::int64_t column = std::int64_t(fLeftChar) + std::int64_t(std::nearbyint(f));
    const std::int64_t bottom = std::int64_t(fLinesInWindow) * rowHeight;
    std::int64_t yy = y;
    // A y at or below the last full row is taken as that row, so a point below the text area maps
    // to the window's last row.
    if (yy >= bottom)
        yy = std::max<std::int64_t>(0, bottom - 1);
    const std::int64_t row = std::int64_t(fTopLine) + yy / rowHeight;
    return TDisplayCoord{saturate(std::max<std::int64_t>(1, column)), saturate(std::max<std::int64_t>(1, row))};
}

QPoint TVeEditCore::RowColumnToPixels(const TDisplayCoord &rowCol) const
{
    return QPoint(saturate(ColumnToX(rowCol.Column)), saturate(RowToY(rowCol.Row)));
}

TDisplayCoord TVeEditCore::GetDisplayXY() const
{
    TDisplayCoord result = BufferToDisplayPos(CaretXY());
    if (fWordWrapPlugin && fCaretAtEdgeOfRow) {
        // At the end of the row before rather than the start of this one
        // (only a row of the same line: characters without width can leave
        // a caret past char 1 in column 1 of a line's first row).
        if (result.Column == 1 && result.Row > LineToRow(fCaretY) && result.Row - 1 <= fWordWrapPlugin->RowCount())
            result = TDisplayCoord{fWordWrapPlugin->GetRowLength(result.Row - 1) + 1, result.Row - 1};
        else if (result.Column != 1)
            fCaretAtEdgeOfRow = false;
    }
    return result;
}

bool TVeEditCore::CaretInView() const
{
    const TDisplayCoord d = DisplayXY();
    // Both bounds include one column and one row past the window, so a caret just beyond the last
    // full cell still counts as in view.
    return d.Column >= fLeftChar && d.Column <= std::int64_t(fLeftChar) + fCharsInWindow && d.Row >= fTopLine &&
           d.Row <= std::int64_t(fTopLine) + fLinesInWindow;
}

// ---------------------------------------------------------------- caret

void TVeEditCore::SetCaretXYEx(bool callEnsureCursorPos, TBufferCoord value)
{
    fCaretAtEdgeOfRow = false;
    if (HandleAllocated())
        DoOnPaintTransient(ttBefore);
    // maxX is the right limit for the caret's char: unlimited under word wrap, otherwise one past
    // the scroll width.
    std::int64_t maxX = WordWrap() ? INT_MAX : std::int64_t(fMaxScrollWidth) + 1;
    const int count = fLines->GetCount();
    if (value.Line > count)
        value.Line = count;
    if (value.Line >= 1) {
        // Without eoScrollPastEol the caret stops one past the line's last char: in a line abc,
        // char 9 becomes 4.
        if (!HasOption(eoScrollPastEol))
            maxX = fLines->GetView(value.Line - 1).size() + 1;
    } else {
        value.Line = 1;
        if (!HasOption(eoScrollPastEol))
            maxX = 1;
    }
    // With eoScrollPastEol the limit may widen to PastEndLimit, which also allows for lines
    // holding more chars than columns; with eoAutoSizeMaxScrollWidth as well, no right limit
    // applies at all.
    if (value.Char > maxX && !WordWrap() && HasOption(eoScrollPastEol))
        maxX = PastEndLimit(value.Line);
    if (value.Char > maxX && !(HasOption(eoScrollPastEol) && HasOption(eoAutoSizeMaxScrollWidth)))
        value.Char = int(maxX);
    if (value.Char < 1)
        value.Char = 1;
    if (!(value == CaretXY())) {
        // Changes are made under a paint lock so the invalidations and status changes below
        // repaint once; the caret and scroll bars are only marked pending here.
        TVePaintLockScope lock(*this);
        if (fCaretX != value.Char) {
            fCaretX = value.Char;
            StatusChanged(scCaretX);
        }
        if (fCaretY != value.Line) {
            // With an active-line colour both the new and the old line are repainted, and this
            // happens before fCaretY changes so the old line is still known.
            if (fActiveLineColor != clNone) {
                InvalidateLine(value.Line);
                InvalidateLine(fCaretY);
            }
            fCaretY = value.Line;
            StatusChanged(scCaretY);
        }
        UpdateLastCaretX();
        if (callEnsureCursorPos)
            EnsureCursorPosVisible();
        fCaretUpdatePending = true;
        fScrollBarUpdatePending = true;
    } else {
        UpdateLastCaretX();
    }
    if (HandleAllocated())
        DoOnPaintTransient(ttAfter);
}

void TVeEditCore::SetCaretXY(const TBufferCoord &value)
{
    TVePaintLockScope lock(*this);
    StatusChanged(scSelection);
    SetCaretXYEx(true, value);
    // The old selection is invalidated before both block ends move to the caret, which collapses
    // it.
    if (SelAvail())
        InvalidateSelection();
    fBlockBegin = CaretXY();
    fBlockEnd = CaretXY();
}

void TVeEditCore::SetCaretX(int value) { SetCaretXY(TBufferCoord{value, fCaretY}); }

void TVeEditCore::SetCaretY(int value) { SetCaretXY(TBufferCoord{fCaretX, value}); }

// Unlike SetCaretXY, these leave the selection as it is.
void TVeEditCore::InternalSetCaretXY(const TBufferCoord &value) { SetCaretXYEx(true, value); }

void TVeEditCore::InternalSetCaretX(int value) { InternalSetCaretXY(TBufferCoord{value, fCaretY}); }

void TVeEditCore::InternalSetCaretY(int value) { InternalSetCaretXY(TBufferCoord{fCaretX, value}); }

void TVeEditCore::UpdateLastCaretX()
{
    // In a view batch the column is taken once, where the batch leaves the caret.
    if (fViewBatch > 0) {
        fBatchLastCaretX = true;
        return;
    }
    fLastCaretX = DisplayX();
}

void TVeEditCore::InitializeCaret()
{
    const TVeEditCaretType caretType = fInserting ? fInsertCaret : fOverwriteCaret;
    // The default is the vertical line: two pixels wide, two pixels shorter than a row, and
    // shifted one pixel left so it straddles the cell boundary.
    int width = 2;
    int height = std::max(0, fRowHeight - 2);
    QPoint offset(-1, 0);
    switch (caretType) {
    case ctHorizontalLine:
        width = fCellWidth;
        height = 2;
        offset = QPoint(0, fRowHeight - 2);
        break;
    case ctHalfBlock:
        width = fCellWidth;
        // With 16-pixel rows and 8-pixel cells the half block is 8 by 7 and starts 7 pixels down,
        // filling the lower half of the 14 pixels.
        height = std::max(0, (fRowHeight - 2) / 2);
        offset = QPoint(0, height);
        break;
    case ctBlock:
        width = fCellWidth;
        height = std::max(0, fRowHeight - 2);
        offset = QPoint(0, 0);
        break;
    case ctVerticalLine:
        break;
    }
    fCaretSize = QSize(width, height);
    fCaretOffset = offset;
    fCaretShown = false;
    // The platform caret is created only when the editor has focus or always shows its caret;
    // otherwise only the shape is stored.
    if (fView && (Focused() || fAlwaysShowCaret)) {
        fView->ViewCreateCaret(width, height);
        UpdateCaret();
    }
}

void TVeEditCore::UpdateCaret()
{
    // Deferred while painting is locked or there is nowhere to show it; fCaretUpdatePending
    // records that it is still due.
    if (fPaintLock > 0 || !HandleAllocated() || !(Focused() || fAlwaysShowCaret)) {
        fCaretUpdatePending = true;
        return;
    }
    fCaretUpdatePending = false;
    TDisplayCoord d = DisplayXY();
    // Under word wrap a caret past a full row is kept one column past the window's last column.
    if (fWordWrapPlugin && d.Column > fCharsInWindow + 1)
        d.Column = fCharsInWindow + 1;
    const std::int64_t x = ColumnToX(d.Column) + fCaretOffset.x();
    const std::int64_t y = RowToY(d.Row) + fCaretOffset.y();
    fView->ViewSetCaretPos(saturate(x), saturate(y));
    // The caret is always positioned, but shown only when its origin lies between the gutter and
    // the client edges.
    if (x >= fGutterWidth && x < fClientWidth && y >= 0 && y < fClientHeight)
        ShowCaret();
    else
        HideCaret();
}

void TVeEditCore::ShowCaret()
{
    if (HasOption(eoNoCaret) || fCaretShown || !fView)
        return;
    // fCaretShown follows only a successful call, so show and hide calls stay balanced with the
    // view.
    if (fView->ViewShowCaret())
        fCaretShown = true;
}

void TVeEditCore::HideCaret()
{
    if (fCaretShown && fView && fView->ViewHideCaret())
        fCaretShown = false;
}

// ---------------------------------------------------------------- scrolling

void TVeEditCore::SetTopLine(int value)
{
    const std::int64_t lineCount = DisplayLineCount();
    // Without eoScrollPastEof the last row may not rise above the window's bottom: 100 rows in a
    // 20-row window give a maximum of 81; any result is then raised to at least 1.
    const std::int64_t maxValue =
        HasOption(eoScrollPastEof) ? lineCount : lineCount - fLinesInWindow + 1;
    std::int64_t v = std::min<std::int64_t>(value, maxValue);
    v = std::max<std::int64_t>(v, 1);
    if (v == fTopLine)
        return;
    const std::int64_t delta = std::int64_t(fTopLine) - v;
    fTopLine = int(v);
    if (HandleAllocated()) {
        // A move of less than a window scrolls the existing pixels, a positive delta moving the
        // text down; larger moves, a change in progress or an open view batch repaint everything.
        if (std::llabs(delta) < fLinesInWindow && !fLinesChanging && fViewBatch == 0)
            fView->ViewScroll(0, saturate(delta * fRowHeight), QRect(0, 0, fClientWidth, fClientHeight));
        else
            InvalidateAll();
    }
    UpdateScrollBars();
    // The caret moves with the text.
    UpdateCaret();
    StatusChanged(scTopLine);
}

int TVeEditCore::ScrollWidth() const
{
    // fMaxScrollWidth applies while the widest line is narrower than it; otherwise the width is
    // one past the widest line, capped so the + 1 cannot overflow.
    return fWidestLine < fMaxScrollWidth ? fMaxScrollWidth : std::min(fWidestLine, INT_MAX - 2) + 1;
}

void TVeEditCore::NoteLineWidth(std::int64_t columns)
{
    // The widest line only grows; narrower widths are ignored.
    if (columns <= fWidestLine)
        return;
    // The scroll bars depend on fWidestLine only once it reaches fMaxScrollWidth and only under
    // eoScrollPastEol, where ScrollWidth sizes the horizontal bar.
    const bool wider = columns >= fMaxScrollWidth;
    fWidestLine = saturate(columns);
    if (wider && HasOption(eoScrollPastEol))
        UpdateScrollBars();
}

void TVeEditCore::NoteLineWidths(int index, int count)
{
    // A whole large text is not measured at once, nor a line holding a
    // character not measured yet (it may cost milliseconds: a fallback font
    // looked for): idle time measures from there on. A whole loaded text is
    // measured by a thread, which leaves the lines that need the font to
    // idle time here.
    constexpr int kMeasuredAtOnce = 4096;
    constexpr qsizetype kUnitsMeasuredAtOnce = qsizetype(256) << 10;
    const int end = std::min(index + count, fLines->GetCount());
    index = std::max(index, 0);
    if (index >= end)
        return;
    int widest = 0;
    const bool wholeLongText = index == 0 && end == fLines->GetCount() && LongText(end);
    // With more than 4096 lines, or a whole long text, nothing is measured here: deferFrom is set
    // to index and the loop below does not run.
    int deferFrom = end - index > kMeasuredAtOnce || wholeLongText ? index : -1;
    if (deferFrom == 0 && end == fLines->GetCount() && StartLineWidthWorker()) {
        fWidthsFrom = 0;
        fWidthsTo = end;
        fWidthStamp = fLines->TextStamp();
        ScheduleRangeScan();
        return;
    }
    QString scratch;
    qsizetype units = 0; // a few long lines are many characters to measure
    for (int k = index; k < end && deferFrom < 0; ++k) {
        const QStringView text = fLines->PeekView(k, scratch);
        if (units >= kUnitsMeasuredAtOnce || (fCellMetrics && fCellMetrics->FirstUnmeasured(text, 0) >= 0)) {
            deferFrom = k;
        } else {
            widest = std::max(widest, fLines->GetExpandedStringLength(k));
            units += text.size();
        }
    }
    if (deferFrom >= 0) {
        // Lines to measure later besides the thread's: measured here, with
        // the thread's lines not reported yet.
        StopLineWidthWorker();
        // The new pending range joins any range already waiting, from the lower start to the
        // higher end.
        fWidthsFrom = WidthsPending() ? std::min(fWidthsFrom, deferFrom) : deferFrom;
        fWidthsTo = std::max(fWidthsTo, end);
        ScheduleRangeScan();
    }
    NoteLineWidth(widest);
}

void TVeEditCore::WidthsInserted(int index, int count)
{
    // The lines waiting move down with the inserted ones (measured by
    // NoteLineWidths).
    if (!WidthsPending())
        return;
    // The pending range moves with the text: for 100 to 200, five lines inserted at 150 give 100
    // to 205, and five at 50 give 105 to 205.
    if (index <= fWidthsFrom)
        fWidthsFrom += count;
    if (index < fWidthsTo)
        fWidthsTo += count;
}

void TVeEditCore::WidthsDeleted(int index, int count)
{
    // Lines deleted before they were measured never count: the lines the
    // thread has not reported yet are measured here from now on.
    StopLineWidthWorker();
    // Lines before the deletion keep their index, lines after it move up by count, and lines
    // inside it collapse onto index: for 100 to 200, deleting 20 lines at 90 gives 90 to 180.
    const auto after = [index, count](int line) {
        return line <= index ? line : (line >= index + count ? line - count : index);
    };
    fWidthsFrom = after(fWidthsFrom);
    fWidthsTo = std::min(after(fWidthsTo), fLines->GetCount());
    if (!WidthsPending())
        fWidthsFrom = fWidthsTo = 0;
}

namespace {

TVeLineWidthWorker::THook &LineWidthWorkerHook()
{
    // One hook shared by every editor; a change reaches only workers started afterwards, since
    // StartLineWidthWorker passes it to each new worker.
    static TVeLineWidthWorker::THook hook;
    return hook;
}

} // namespace

void TVeEditCore::SetLineWidthWorkerHook(TVeLineWidthWorker::THook beforePiece)
{
    LineWidthWorkerHook() = std::move(beforePiece);
}

bool TVeEditCore::StartLineWidthWorker(std::shared_ptr<const TVeTextSnapshot> text)
{
    // Any running worker is stopped and the progress taken from it discarded first.
    StopLineWidthWorker();
    fWidthProgress = TVeLineWidthWorker::TProgress();
    fWidthOthersAt = 0;
    if (!text) {
        text = fLines->LoadedTextSnapshot();
        // Without a snapshot whose line count matches the buffer, no thread starts and the caller
        // falls back to idle-time measuring.
        if (!text || text->LineCount() != fLines->GetCount())
            return false;
    }
    // The cells of the ASCII characters are asked here, where the font is.
    TVeLineWidthWorker::TAsciiCells cells{};
    for (char16_t ch = 0; ch < 0x80; ++ch)
        cells[ch] = std::int8_t(std::clamp(fCellMetrics ? fCellMetrics->CharCells(ch) : 1, 0, 127));
    fWidthWorker = std::make_unique<TVeLineWidthWorker>(std::move(text), cells, fTabWidth, LineWidthWorkerHook());
    return true;
}

void TVeEditCore::StopLineWidthWorker()
{
    if (!fWidthWorker)
        return;
    fWidthWorker->Cancel();
    // The cancelled worker is handed to TThreadKeeper with its Ended test instead of being
    // destroyed here.
    TThreadKeeper::Keep(std::move(fWidthWorker), [](const TVeLineWidthWorker &worker) { return worker.Ended(); });
    // Idle time is scheduled so the lines the thread has not reported are measured there.
    ScheduleRangeScan();
}

void TVeEditCore::LineCellsChanged()
{
    if (!fWidthWorker)
        return;
    // The loaded text is measured anew in the new cells (as loaded, like the
    // lines measured before: the widest line seen since then counts).
    StartLineWidthWorker(fWidthWorker->Text());
    ScheduleRangeScan();
}

bool TVeEditCore::MeasureUnmeasured(const QString &text, const QElapsedTimer &clock, int budgetMs)
{
    // A character not measured yet may cost milliseconds (a fallback font
    // looked for): those of a line are measured one at a time, and the
    // line waits for the next slice when time is up meanwhile.
    if (!fCellMetrics)
        return true;
    // Unmeasured chars are found one after another from the last position, and the result is true
    // once none are left.
    for (qsizetype at = fCellMetrics->FirstUnmeasured(text, 0); at >= 0;
         at = fCellMetrics->FirstUnmeasured(text, at + 1)) {
        VeUnitCells(text, at, fCellMetrics);
        // Even when time is up, the line counts as done if the char just measured was its last
        // unmeasured one.
        if (clock.elapsed() >= budgetMs)
            return fCellMetrics->FirstUnmeasured(text, at + 1) < 0;
    }
    return true;
}

bool TVeEditCore::MeasureLineWidth(int line, QString &text, const QElapsedTimer &clock, int budgetMs, int &widest)
{
    if (fCellMetrics) {
        fLines->GetInto(line, text);
        // On false the width is not taken and widest stays unchanged; the caller tries the same
        // line in the next slice.
        if (!MeasureUnmeasured(text, clock, budgetMs))
            return false;
    }
    widest = std::max(widest, fLines->GetExpandedStringLength(line));
    return true;
}

void TVeEditCore::FollowLineWidthWorker(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    // Take copies the thread's progress into fWidthProgress, whose widest width is noted at once.
    fWidthWorker->Take(fWidthProgress);
    NoteLineWidth(fWidthProgress.Widest);
    std::int64_t widest = 0;
    QString text;
    std::vector<TVeLineWidthWorker::TProgress::TOther> &others = fWidthProgress.Others;
    // The lines the thread left in Others are measured here in order until the budget runs out;
    // fWidthOthersAt keeps the place across slices.
    while (fWidthOthersAt < others.size() && clock.elapsed() < budgetMs) {
        others[fWidthOthersAt].View.Decode(text);
        if (!MeasureUnmeasured(text, clock, budgetMs))
            break;
        widest = std::max(widest, VeLineCells(text, fTabWidth, fCellMetrics));
        ++fWidthOthersAt;
    }
    NoteLineWidth(widest);
    // The lines before the next one left to measure are all measured.
    const int measuredTo = fWidthOthersAt < others.size() ? others[fWidthOthersAt].Line : fWidthProgress.Done;
    // The thread's line numbers match the buffer only while its text stamp is unchanged; the start
    // then moves to measuredTo but never back and never past the end.
    if (fLines->TextStamp() == fWidthStamp)
        fWidthsFrom = std::clamp(measuredTo, fWidthsFrom, std::max(fWidthsTo, fWidthsFrom));
    if (fWidthOthersAt < others.size())
        return;
    others.clear();
    fWidthOthersAt = 0;
    if (!fWidthProgress.Finished)
        return;
    // Every line of the text as loaded measured (lines changed since were
    // measured as they changed); lines it did not get to, when it failed,
    // are measured here.
    if (fWidthProgress.Done >= fWidthWorker->Text()->LineCount())
        fWidthsFrom = fWidthsTo = 0;
    StopLineWidthWorker();
}

bool TVeEditCore::MeasureWidthsSlice(int budgetMs)
{
    if (fWidthWorker) {
        FollowLineWidthWorker(budgetMs);
        // The result tells the caller whether work remains, and while the worker lives the answer
        // is true.
        if (fWidthWorker)
            return true; // the lines pending are the thread's
    }
    // The end is clamped because lines may have been deleted since the range was set.
    fWidthsTo = std::min(fWidthsTo, fLines->GetCount());
    if (!WidthsPending()) {
        fWidthsFrom = fWidthsTo = 0;
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    int widest = 0;
    QString text;
    // The clock is checked after each line, so a slice measures at least one line unless that line
    // runs out of time on its unmeasured chars.
    while (fWidthsFrom < fWidthsTo) {
        if (!MeasureLineWidth(fWidthsFrom, text, clock, budgetMs, widest))
            break;
        ++fWidthsFrom;
        if (clock.elapsed() >= budgetMs)
            break;
    }
    if (!WidthsPending())
        fWidthsFrom = fWidthsTo = 0;
    NoteLineWidth(widest);
    // True while lines remain, so the caller keeps scheduling slices.
    return WidthsPending();
}

std::int64_t TVeEditCore::PastEndLimit(int line) const
{
    // With a scroll width of 40 and a line of 50 units, the limit is 51.
    std::int64_t limit = std::int64_t(ScrollWidth()) + 1;
    // A line of zero-width marks holds more characters than columns.
    if (line >= 1 && line <= fLines->GetCount())
        limit = std::max<std::int64_t>(limit, std::int64_t(fLines->LineUnits(line - 1)) + 1);
    return limit;
}

void TVeEditCore::SetLeftChar(int value)
{
    // Under word wrap there is no horizontal scrolling, so the first column is always 1.
    if (WordWrap())
        value = 1;
    std::int64_t maxValue;
    if (!HasOption(eoScrollPastEol)) {
        const std::int64_t longest = fLines->LengthOfLongestLine();
        // Without eoScrollPastEol the longest line may end at the window's right edge: 120 columns
        // in an 80-column window give at most 41.
        maxValue = longest > fCharsInWindow ? longest - fCharsInWindow + 1 : 1;
    } else if (HasOption(eoAutoSizeMaxScrollWidth)) {
        maxValue = std::int64_t(INT_MAX) - fCharsInWindow;
    } else {
        maxValue = std::int64_t(ScrollWidth()) - fCharsInWindow + 1;
    }
    const std::int64_t v = std::max<std::int64_t>(1, std::min<std::int64_t>(value, maxValue));
    if (v == fLeftChar)
        return;
    const std::int64_t delta = std::int64_t(fLeftChar) - v;
    fLeftChar = int(v);
    UpdateTextOffset();
    if (HandleAllocated()) {
        // As with the top line, short moves scroll pixels; the scrolled area starts after the
        // gutter and its two-pixel margin so the gutter stays still.
        if (std::llabs(delta) < fCharsInWindow && !fLinesChanging && fViewBatch == 0) {
            const int left = fGutterWidth + 2;
            fView->ViewScroll(saturate(delta * fCellWidth), 0,
                              QRect(left, 0, std::max(0, fClientWidth - left), fClientHeight));
        } else {
            InvalidateLines(-1, -1);
        }
    }
    // With auto-sizing, scrolling right beyond the scroll width grows it to cover the window;
    // otherwise the scroll bars are updated directly.
    if (HasOption(eoScrollPastEol) && HasOption(eoAutoSizeMaxScrollWidth) &&
        std::int64_t(fLeftChar) + fCharsInWindow > fMaxScrollWidth)
        SetMaxScrollWidth(saturate(std::int64_t(fLeftChar) + fCharsInWindow));
    else
        UpdateScrollBars();
    UpdateCaret();
    StatusChanged(scLeftChar);
}

void TVeEditCore::EnsureCursorPosVisibleEx(bool forceToMiddle)
{
    // In a view batch the caret is brought into view once, where the batch leaves it.
    if (fViewBatch > 0) {
        fBatchCaretToView = true;
        return;
    }
    TVePaintLockScope lock(*this);
    const std::int64_t c = DisplayX();
    // The text up to a caret within its line is as wide as the caret's column.
    if (!WordWrap() && fCaretY >= 1 && fCaretY <= fLines->GetCount() &&
        fCaretX <= fLines->GetView(fCaretY - 1).size() + 1)
        NoteLineWidth(c - 1);
    // The final branches pass the current value so the setter re-clamps it to the present text and
    // window.
    if (c < fLeftChar)
        SetLeftChar(int(c));
    else if (c >= std::int64_t(fLeftChar) + fCharsInWindow)
        SetLeftChar(saturate(c - fCharsInWindow + 1));
    else
        SetLeftChar(fLeftChar);
    const std::int64_t r = DisplayY();
    const std::int64_t h = fLinesInWindow;
    if (forceToMiddle) {
        // Centering: with a 20-row window, a caret on row 100 above the view puts the top at 91,
        // making it the tenth row; a caret below the second-to-last row ends at the same place.
        if (r < fTopLine)
            SetTopLine(r - h / 2 < 0 ? 1 : saturate(r - h / 2 + 1));
        else if (r > std::int64_t(fTopLine) + h - 2)
            SetTopLine(saturate(r - (h - 1) + h / 2));
        else
            SetTopLine(fTopLine);
    } else {
        // Otherwise the smallest scroll: the caret's row becomes the first row when above, or the
        // last row when below, so row 100 in 20 rows gives top 81.
        if (r < fTopLine)
            SetTopLine(int(r));
        else if (r > std::int64_t(fTopLine) + std::max<std::int64_t>(1, h) - 1)
            SetTopLine(saturate(r - (h - 1)));
        else
            SetTopLine(fTopLine);
    }
}

TVeScrollBarInfo TVeEditCore::ComputeScrollBar(TScrollBarKind kind) const
{
    TVeScrollBarInfo info;
    const bool hideShow = HasOption(eoHideShowScrollbars);
    if (kind == sbHorizontal) {
        // Without a horizontal bar in fScrollBars, or under word wrap, the info is returned as
        // constructed.
        if (!((fScrollBars == ssHorizontal || fScrollBars == ssBoth) && !WordWrap()))
            return info;
        const std::int64_t maxValue =
            HasOption(eoScrollPastEol) ? ScrollWidth() : std::max(fLines->LengthOfLongestLine(), 1);
        SetBarRange(info, maxValue, fCharsInWindow, fLeftChar, hideShow);
        const bool atStart = fLeftChar <= 1;
        const bool atEnd = maxValue <= std::int64_t(fLeftChar) + fCharsInWindow - 1;
        // Arrows are disabled at either end only with eoDisableScrollArrows or when all columns
        // fit in the window.
        if (HasOption(eoDisableScrollArrows) || maxValue <= fCharsInWindow) {
            if (atStart && atEnd) {
                info.DisableLow = info.DisableHigh = true;
            } else if (atStart) {
                info.DisableLow = true;
            } else if (atEnd) {
                info.DisableHigh = true;
            }
        }
        return info;
    }
    if (!(fScrollBars == ssVertical || fScrollBars == ssBoth))
        return info;
    const std::int64_t lineCount = DisplayLineCount();
    // With eoScrollPastEof a window's height less one is added so the last row can scroll to the
    // top.
    const std::int64_t maxValue = lineCount + (HasOption(eoScrollPastEof) ? fLinesInWindow - 1 : 0);
    SetBarRange(info, maxValue, fLinesInWindow, fTopLine, hideShow);
    if (!HasOption(eoDisableScrollArrows) && maxValue > fLinesInWindow)
        return info;
    if (fTopLine <= 1 && maxValue <= fLinesInWindow) {
        info.DisableLow = info.DisableHigh = true;
    } else if (fTopLine <= 1) {
        info.DisableLow = true;
    } else if (lineCount - fTopLine - fLinesInWindow + 1 == 0) {
        info.DisableHigh = true;
    }
    return info;
}

void TVeEditCore::UpdateScrollBars()
{
    // Deferred while painting is locked or without a window; fScrollBarUpdatePending marks it as
    // still due.
    if (!HandleAllocated() || fPaintLock > 0) {
        fScrollBarUpdatePending = true;
        return;
    }
    fScrollBarUpdatePending = false;
    fView->ViewSetScrollBar(sbHorizontal, ComputeScrollBar(sbHorizontal));
    fView->ViewSetScrollBar(sbVertical, ComputeScrollBar(sbVertical));
}

bool TVeEditCore::DoMouseWheel(TShiftState shift, int wheelDelta)
{
    int step = 3;
    // With Ctrl, each notch scrolls a page, or half a page with eoHalfPageScroll.
    if (shift & ssCtrl)
        step = HasOption(eoHalfPageScroll) ? fLinesInWindow / 2 : fLinesInWindow;
    // Deltas build up until they make a whole notch of 120: two deltas of 60 scroll one notch,
    // three lines up for a positive total. The remainder keeps its sign, since % truncates toward
    // zero.
    fMouseWheelAccumulator += wheelDelta;
    const int notches = fMouseWheelAccumulator / 120;
    fMouseWheelAccumulator %= 120;
    SetTopLine(saturate(std::int64_t(fTopLine) - std::int64_t(notches) * step));
    if (HandleAllocated())
        fView->ViewUpdate();
    if (OnScroll)
        OnScroll(this, sbVertical);
    return true;
}

void TVeEditCore::HandleScroll(TScrollBarKind kind, TVeScrollCode code, int pos)
{
    // With eoScrollByOneLess a page step is one less than the window, so one line stays visible
    // across it.
    const int d = HasOption(eoScrollByOneLess) ? 1 : 0;
    if (kind == sbHorizontal) {
        // Line and page steps are handled by ScrollStep; the switch covers the codes it returns
        // nothing for.
        if (const std::optional<int> to = ScrollStep(code, fLeftChar, fCharsInWindow - d))
            SetLeftChar(*to);
        switch (code) {
        case scThumbPosition:
        case scThumbTrack: {
            const std::int64_t m =
                HasOption(eoScrollPastEol) ? ScrollWidth() : std::max(fLines->LengthOfLongestLine(), 1);
            // A scaled bar's thumb position is mapped back to a column with rounding; below the
            // limit the position is the column itself.
            SetLeftChar(m > VE_MAX_SCROLL_POS ? saturate(mulDivRound(m, pos, VE_MAX_SCROLL_POS)) : pos);
            break;
        }
        case scTop:
            SetLeftChar(1);
            break;
        case scBottom:
            SetLeftChar(HasOption(eoScrollPastEol) ? ScrollWidth() - fCharsInWindow + 1
                                                   : fLines->LengthOfLongestLine());
            break;
        default: // the steps, and the end of a scroll
            break;
        }
        if (OnScroll)
            OnScroll(this, sbHorizontal);
        return;
    }
    if (const std::optional<int> to = ScrollStep(code, fTopLine, fLinesInWindow - d))
        SetTopLine(*to);
    switch (code) {
    case scTop:
        SetTopLine(1);
        break;
    case scBottom:
        // DisplayLineCount is beyond the largest allowed top line, and SetTopLine clamps it.
        SetTopLine(DisplayLineCount());
        break;
    case scThumbPosition:
    case scThumbTrack: {
        const std::int64_t lineCount = DisplayLineCount();
        // A scaled thumb position is mapped back over the line count plus a window less one.
        SetTopLine(lineCount > VE_MAX_SCROLL_POS
                       ? saturate(mulDivRound(std::int64_t(fLinesInWindow) + lineCount - 1, pos, VE_MAX_SCROLL_POS))
                       : pos);
        if (HasOption(eoShowScrollHint) && fView)
            fView->ViewScrollHint(ScrollHintText());
        break;
    }
    case scEndScroll:
        // Ending the scroll clears the hint with an empty text.
        if (HasOption(eoShowScrollHint) && fView)
            fView->ViewScrollHint(QString());
        break;
    default: // the steps
        break;
    }
    if (HandleAllocated())
        fView->ViewUpdate();
    if (OnScroll)
        OnScroll(this, sbVertical);
}

QString TVeEditCore::ScrollHintText() const
{
    if (fScrollHintFormat == shfTopToBottom) {
        // The last row shown is at most a window below the top and never past the last row: top 81
        // with 100 rows and 20 shown gives 100.
        const std::int64_t last =
            std::int64_t(fTopLine) + std::min<std::int64_t>(fLinesInWindow, std::int64_t(DisplayLineCount()) - fTopLine);
        // Rows are turned into buffer lines with RowToLine, since under word wrap the two differ.
        return QString::asprintf(SVeScrollInfo.data(), RowToLine(fTopLine), RowToLine(saturate(last)));
    }
    return QString::asprintf(SVeScrollInfoTopLine.data(), RowToLine(fTopLine));
}
