/*
 * Turns item text with backslash commands into chunks, then lays the chunks out along one line on
 * a TFormatCanvas. ParseFormatChunks is the single parser. Each public entry point parses first,
 * then either joins the text chunks or runs PaintChunksIn, which both draws and measures.
 * Measuring is painting with invisible set on a rectangle of INT_MAX size, so widths and cuts come
 * from the same layout code as the drawing. FitColumns and FormattedTextIsCut work from the
 * per-column widths that PaintChunksIn records at each \column{}, and must apply the same
 * space-before-next-column rule as its limit.
 */
#include "insight/FormattedText.h"

#include "settings/ColorText.h"
#include "text/UnicodeStringList.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Moves a position on by a width from the text, which may be any integer:
// the sum stops at the ends of int instead of wrapping round.
void Advance(int &x, std::int64_t by)
{
    x = int(std::clamp<std::int64_t>(std::int64_t(x) + by, INT_MIN, INT_MAX));
}

// Reads a decimal number with an optional sign, or a hexadecimal one after a leading '$';
// surrounding blanks are ignored. A hex value above 0x7FFFFFFF is kept by its bits, so "$FFFFFFFF"
// gives -1. ok is false for empty or non-numeric text, and the caller then drops the command.
bool ParseInteger(QStringView text, std::int32_t &value)
{
    bool ok = false;
    const QStringView t = text.trimmed();
    if (t.startsWith(u'$'))
        value = std::int32_t(t.mid(1).toUInt(&ok, 16));
    else
        value = t.toInt(&ok, 10);
    return ok;
}

// Builds the chunk of one command; false when the command is dropped.
bool CommandChunk(QStringView name, QStringView param, TFormatChunk &chunk)
{
    // Command names match regardless of case, so \COLOR and \Color are the same command.
    const QString upper = name.toString().toUpper();
    if (upper == u"COLOR") {
        TColor color;
        if (!StringToColor(param, color))
            return false;
        chunk.Command = fcColor;
        chunk.Data = color;
        return true;
    }
    if (upper == u"STYLE") {
        // The parameter is exactly a sign and a letter: "+B" sets bold, "-i" clears italic and
        // "~U" toggles underline. The letter is stored upper-case for StyleOf.
        if (param.size() != 2)
            return false;
        const QChar sign = param[0];
        const QChar letter = param[1].toUpper();
        if (sign != u'+' && sign != u'-' && sign != u'~')
            return false;
        if (letter != u'B' && letter != u'I' && letter != u'U' && letter != u'S')
            return false;
        chunk.Command = fcStyle;
        chunk.Style.Style = letter;
        chunk.Style.Action = sign == u'+' ? 1 : sign == u'-' ? -1 : 0;
        return true;
    }
    if (upper == u"COLUMN") {
        // \column takes no parameter; \column{x} is dropped.
        if (!param.isEmpty())
            return false;
        chunk.Command = fcColumn;
        return true;
    }
    if (upper == u"HSPACE" || upper == u"IMAGE") {
        // The number is a pixel count for \hspace and an image index for \image.
        if (!ParseInteger(param, chunk.Data))
            return false;
        chunk.Command = upper == u"HSPACE" ? fcHSpace : fcImage;
        return true;
    }
    return false;
}

// Maps a letter that CommandChunk has already checked to a font style; 'S' falls to the default,
// strike-out.
TFontStyle StyleOf(QChar letter)
{
    switch (letter.unicode()) {
    case u'B':
        return fsBold;
    case u'I':
        return fsItalic;
    case u'U':
        return fsUnderline;
    default:
        return fsStrikeOut;
    }
}

} // namespace

// Scans once, collecting plain characters into current; each command first flushes that text so
// the chunks keep document order, e.g. "a\style{+B}b" gives "a", a style chunk, then "b". A
// recognised but stripped command, or an unusable one, still consumes its braces.
void ParseFormatChunks(QStringView text, TFormatChunkList &chunks, TFormatCommands strip)
{
    QString current;
    const auto flush = [&]() {
        if (!current.isEmpty()) {
            TFormatChunk chunk;
            chunk.Str = current;
            chunks.push_back(std::move(chunk));
            current.clear();
        }
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c != u'\\') {
            current += c;
            ++i;
            continue;
        }
        // A doubled backslash is a literal one and never starts a command.
        if (i + 1 < n && text[i + 1] == u'\\') {
            current += u'\\';
            i += 2;
            continue;
        }
        // The name is everything between the backslash and the next '{', and the parameter is
        // everything up to the next '}'. Flushing before the braces are looked for keeps the text
        // ahead of an unterminated command.
        flush();
        const qsizetype open = text.indexOf(u'{', i + 1);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open + 1);
        if (close < 0)
            return; // unterminated: the rest of the string is consumed
        TFormatChunk chunk;
        if (CommandChunk(text.mid(i + 1, open - i - 1), text.mid(open + 1, close - open - 1), chunk)
            && !strip.Contains(chunk.Command))
            chunks.push_back(std::move(chunk));
        // Scanning resumes just after the first '}' following the '{', which is what ends the
        // parameter.
        i = close + 1;
    }
    flush();
}

QString StripFormatCommands(QStringView text)
{
    // Fast path: most entries' plain text is asked for on every keystroke.
    if (!text.contains(u'\\'))
        return text.toString();
    TFormatChunkList chunks;
    // Stripping every kind leaves only text chunks, whose strings joined give the plain text.
    ParseFormatChunks(text, chunks,
                      TFormatCommands{fcColor, fcStyle, fcColumn, fcHSpace, fcImage});
    QString result;
    for (const TFormatChunk &chunk : chunks)
        result += chunk.Str;
    return result;
}

namespace {

// The widest start of text that fits into room with an ellipsis after it
// (a surrogate pair is never split), or an empty string when not even the
// ellipsis fits.
QString ElideToFit(TFormatCanvas &canvas, const QString &text, int room)
{
    const QString ellipsis(QChar(0x2026));
    int lo = 0, hi = int(text.size());
    while (lo < hi) {
        // Binary search for the longest prefix whose width with the ellipsis fits; rounding mid up
        // makes lo move when hi is lo + 1. For 10 characters it tries 5 first, then 8 or 2, and so
        // on.
        const int mid = (lo + hi + 1) / 2;
        if (canvas.TextWidth(QString(text.left(mid) + ellipsis)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    // Cutting between the halves of a surrogate pair would leave a lone high surrogate, so one
    // more character goes.
    if (lo > 0 && text[lo - 1].isHighSurrogate())
        --lo;
    const QString shown = text.left(lo) + ellipsis;
    // At lo 0 the lone ellipsis has not been measured yet, so it is checked here. With an empty
    // text this yields the ellipsis or nothing, which cutHere relies on.
    return canvas.TextWidth(shown) <= room ? shown : QString();
}

// PaintChunks; with columnWidths, records the width of each column's text at
// the \column{} that ends it (then nothing is elided). Otherwise the text of a
// column with a set width ends a space before the next column: what does not
// fit is cut with an ellipsis.
int PaintChunksIn(TFormatCanvas &canvas, const QRect &rect, const TFormatChunkList &chunks,
                  const TProposalColumns &columns, const TFormatImages *images, bool invisible,
                  std::vector<int> *columnWidths)
{
    // Save and Restore bracket the whole paint, so the style and colour changes made by commands
    // do not outlast it.
    canvas.Save();
    // column is -1 without columns, then counts the columns, and becomes INT_MIN after the last
    // one. Later \column{} commands are then ignored and no limit applies.
    int column = columns.empty() ? -1 : 0;
    if (column >= 0)
        canvas.SetFontStyle(columns[0].DefaultFontStyle);
    int columnStart = rect.left();
    int x = rect.left();
    // The right edge is worked out in 64 bits because measuring passes a rectangle of INT_MAX
    // width, where left plus width can exceed int.
    const long long right = rect.left() + (long long)rect.width() - 1;
    // Where the current column's text must end, and whether it has been cut there.
    long long limit = LLONG_MAX;
    bool cut = false;
    const auto setLimit = [&] {
        limit = LLONG_MAX;
        cut = false;
        // Only painting limits a column, because recording columnWidths needs the full widths. A
        // column starting at 10 with Width 100 and a 4-pixel space gets limit 106.
        if (!columnWidths && column >= 0 && columns[size_t(column)].Width >= 0)
            limit = columnStart + (long long)columns[size_t(column)].Width - canvas.TextWidth(u" ");
    };
    setLimit();
    // Cuts the column at x: an ellipsis where it fits.
    const auto cutHere = [&] {
        cut = true;
        // Passing an empty text makes ElideToFit return the ellipsis alone when it fits in what is
        // left of the column.
        const QString ellipsis = ElideToFit(canvas, QString(), int(std::clamp(limit - x, 0LL, (long long)INT_MAX)));
        if (!ellipsis.isEmpty()) {
            if (!invisible)
                canvas.TextOut(x, rect.top(), ellipsis);
            Advance(x, canvas.TextWidth(ellipsis));
        }
    };
    for (const TFormatChunk &chunk : chunks) {
        bool stop = false;
        switch (chunk.Command) {
        case fcNoCommand: {
            // Once a column is cut, its remaining text, spaces and images are skipped until the
            // next \column{}, which calls setLimit and so clears cut.
            if (cut)
                break;
            const int width = canvas.TextWidth(chunk.Str);
            // The sum is taken in 64 bits so that x near INT_MAX plus a width cannot wrap.
            if (x + (long long)width > limit) {
                cut = true;
                const QString shown =
                    ElideToFit(canvas, chunk.Str, int(std::clamp(limit - x, 0LL, (long long)INT_MAX)));
                if (!shown.isEmpty()) {
                    if (!invisible)
                        canvas.TextOut(x, rect.top(), shown);
                    Advance(x, canvas.TextWidth(shown));
                }
            } else {
                if (!invisible)
                    canvas.TextOut(x, rect.top(), chunk.Str);
                Advance(x, width);
            }
            // Painting stops once x passes the rectangle's right edge.
            stop = x > right;
            break;
        }
        case fcColor:
            // Colour does not change widths, so measuring skips it.
            if (!invisible)
                canvas.SetFontColor(TColor(chunk.Data));
            break;
        case fcStyle: {
            TFontStyles style = canvas.FontStyle();
            const TFontStyle s = StyleOf(chunk.Style.Style);
            // Action 0 toggles: the style is included when absent and excluded when present.
            if (chunk.Style.Action > 0 || (chunk.Style.Action == 0 && !style.Contains(s)))
                style.Include(s);
            else
                style.Exclude(s);
            canvas.SetFontStyle(style);
            break;
        }
        case fcColumn:
            if (column >= 0) {
                // The recorded width is the text drawn since the column began, taken before x
                // jumps to the next column.
                if (columnWidths)
                    columnWidths->push_back(x - columnStart);
                const TProposalColumn &current = columns[size_t(column)];
                // A column without a set width advances by its BiggestWord and a space, measured
                // in the style in force at this point.
                columnStart +=
                    current.Width >= 0 ? current.Width : canvas.TextWidth(QString(current.BiggestWord + u' '));
                x = columnStart;
                ++column;
                if (column < int(columns.size()))
                    canvas.SetFontStyle(columns[size_t(column)].DefaultFontStyle);
                else
                    column = INT_MIN;
                setLimit();
            }
            break;
        case fcHSpace:
            if (cut)
                break;
            if (x + (long long)chunk.Data > limit) {
                cutHere();
                break;
            }
            Advance(x, chunk.Data);
            stop = x > right;
            break;
        case fcImage:
            // Without an image list there is nothing to draw or to leave room for.
            if (!images || cut)
                break;
            if (x + (long long)images->ImageWidth() > limit) {
                cutHere();
                break;
            }
            if (!invisible)
                images->DrawImage(canvas, x, rect.top(), chunk.Data);
            Advance(x, images->ImageWidth());
            stop = x > right;
            break;
        }
        if (stop)
            break;
    }
    canvas.Restore();
    return x;
}

} // namespace

int PaintChunks(TFormatCanvas &canvas, const QRect &rect, const TFormatChunkList &chunks,
                const TProposalColumns &columns, const TFormatImages *images, bool invisible)
{
    return PaintChunksIn(canvas, rect, chunks, columns, images, invisible, nullptr);
}

std::vector<int> FormattedColumnWidths(TFormatCanvas &canvas, QStringView text, const TProposalColumns &columns,
                                       const TFormatImages *images)
{
    TFormatChunkList chunks;
    // Colour is stripped because it does not change widths. The invisible paint on an unbounded
    // rectangle never stops early, and no column is cut because columnWidths is passed.
    ParseFormatChunks(text, chunks, TFormatCommands{fcColor});
    std::vector<int> widths;
    PaintChunksIn(canvas, QRect(0, 0, INT_MAX, INT_MAX), chunks, columns, images, true, &widths);
    return widths;
}

TProposalColumns FitColumns(TFormatCanvas &canvas, const QStringList &entries, const TProposalColumns &columns,
                            const TFormatImages *images, int maxWidth)
{
    TProposalColumns fitted = columns;
    std::vector<int> widest(columns.size(), -1);
    for (const QString &entry : entries) {
        const std::vector<int> widths = FormattedColumnWidths(canvas, entry, columns, images);
        for (std::size_t i = 0; i < widths.size() && i < widest.size(); ++i)
            widest[i] = std::max(widest[i], widths[i]);
    }
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        if (widest[i] < 0)
            continue; // no entry ends this column: it keeps its width
        canvas.Save();
        canvas.SetFontStyle(fitted[i].DefaultFontStyle);
        // The space is measured in the column's default style, as setLimit measures it, so the
        // limit falls right after the widest text. Widest 80, space 4 and maxWidth 60 give 60, and
        // longer texts in that column are then cut; a negative maxWidth counts as 0.
        fitted[i].Width = std::min(widest[i] + canvas.TextWidth(u" "), std::max(maxWidth, 0));
        canvas.Restore();
    }
    return fitted;
}

bool FormattedTextIsCut(TFormatCanvas &canvas, QStringView text, const TProposalColumns &columns,
                        const TFormatImages *images)
{
    const std::vector<int> widths = FormattedColumnWidths(canvas, text, columns, images);
    // Only columns closed by a \column{} are checked, so text after the last one never counts as
    // cut; columns without a set width are skipped.
    for (std::size_t i = 0; i < widths.size() && i < columns.size(); ++i) {
        if (columns[i].Width < 0)
            continue;
        canvas.Save();
        canvas.SetFontStyle(columns[i].DefaultFontStyle);
        // room matches the limit PaintChunksIn sets for this column, less its start.
        const int room = columns[i].Width - canvas.TextWidth(u" ");
        canvas.Restore();
        if (widths[i] > room)
            return true;
    }
    return false;
}

int FormattedTextOut(TFormatCanvas &canvas, const QRect &rect, QStringView text, bool selected,
                     const TProposalColumns &columns, const TFormatImages *images)
{
    TFormatChunkList chunks;
    // When selected, colour commands are dropped, so the text keeps the colour already on the
    // canvas.
    ParseFormatChunks(text, chunks, selected ? TFormatCommands{fcColor} : TFormatCommands{});
    return PaintChunks(canvas, rect, chunks, columns, images, false);
}

int FormattedTextWidth(TFormatCanvas &canvas, QStringView text, const TProposalColumns &columns,
                       const TFormatImages *images)
{
    TFormatChunkList chunks;
    ParseFormatChunks(text, chunks, TFormatCommands{fcColor});
    // From left edge 0, the returned end x is the full width, and it includes text after the last
    // \column{}.
    return PaintChunks(canvas, QRect(0, 0, INT_MAX, INT_MAX), chunks, columns, images, true);
}

QString FormatParamList(const QString &s, int currentIndex)
{
    TUnicodeStringList items;
    items.SetCommaText(s);
    QString result;
    for (int i = 0; i < items.Count(); ++i) {
        if (i > 0)
            result += u' ';
        // \style{~B} toggles bold on before the item and off after it; a currentIndex outside the
        // items bolds nothing.
        if (i == currentIndex)
            result += QStringLiteral("\\style{~B}") + items.Strings(i) + QStringLiteral("\\style{~B}");
        else
            result += items.Strings(i);
    }
    return result;
}
