#pragma once
// Formatted item text of the completion and parameter-hint popups: plain text
// mixed with backslash commands (\color{c}, \style{+B}, \column{}, \hspace{n},
// \image{n}). Parsing, stripping, measuring and painting, and the parameter
// list with one parameter in bold.
//
// Painting goes through TFormatCanvas, so the layout rules run (and are tested)
// without a window system; the popups supply a canvas over a QPainter.

#include "platform/Color.h"
#include "platform/FontStyles.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <climits>
#include <cstdint>
#include <vector>

enum TFormatCommand : std::uint8_t { fcNoCommand, fcColor, fcStyle, fcColumn, fcHSpace, fcImage };

// A set of command kinds, bit n for kind n.
class TFormatCommands
{
public:
    constexpr TFormatCommands() = default;
    constexpr TFormatCommands(std::initializer_list<TFormatCommand> kinds)
    {
        for (TFormatCommand k : kinds)
            m_bits |= std::uint8_t(1u << k);
    }
    constexpr bool Contains(TFormatCommand k) const { return (m_bits >> k) & 1u; }

private:
    std::uint8_t m_bits = 0;
};

struct TFormatStyleData
{
    QChar Style;    // 'B', 'I', 'U' or 'S'
    int Action = 0; // +1 set, -1 clear, 0 toggle
};

struct TFormatChunk
{
    QString Str;                          // text chunk only
    TFormatCommand Command = fcNoCommand; // the chunk's kind
    std::int32_t Data = 0;                // colour, pixel count or image index
    TFormatStyleData Style;               // fcStyle only
};

using TFormatChunkList = std::vector<TFormatChunk>;

struct TProposalColumn
{
    QString BiggestWord = QStringLiteral("CONSTRUCTOR");
    TFontStyles DefaultFontStyle;
    // The column's width in pixels when 0 or above (fitted to the entries by
    // the caller); else the width of BiggestWord and a space.
    int Width = -1;
};
using TProposalColumns = std::vector<TProposalColumn>;

// What the painter draws on: text in the current font, the font's style and
// colour. Save and Restore bracket one paint.
class TFormatCanvas
{
public:
    virtual ~TFormatCanvas() = default;
    virtual int TextWidth(QStringView text) = 0;
    virtual void TextOut(int x, int y, QStringView text) = 0;
    virtual TFontStyles FontStyle() const = 0;
    virtual void SetFontStyle(TFontStyles style) = 0;
    virtual void SetFontColor(TColor color) = 0;
    virtual void Save() = 0;
    virtual void Restore() = 0;
};

// The images an \image command draws.
class TFormatImages
{
public:
    virtual ~TFormatImages() = default;
    virtual int ImageWidth() const = 0;
    virtual void DrawImage(TFormatCanvas &canvas, int x, int y, int index) const = 0;
};

// Appends the chunks of text; commands whose kind is in strip are recognised
// but not added. Never fails: unusable and unterminated commands are dropped.
void ParseFormatChunks(QStringView text, TFormatChunkList &chunks, TFormatCommands strip = {});
// The plain text: every command dropped, "\\" as one backslash.
QString StripFormatCommands(QStringView text);
// Draws (or with invisible only measures) the chunks from rect's left edge on
// its top line; returns the x after the last chunk. An \image without an image
// list is skipped. The text of a column with a set width ends a space before
// the next column: what does not fit is cut with "…".
int PaintChunks(TFormatCanvas &canvas, const QRect &rect, const TFormatChunkList &chunks,
                const TProposalColumns &columns, const TFormatImages *images, bool invisible);
// Parses (colour commands dropped when selected) and paints.
int FormattedTextOut(TFormatCanvas &canvas, const QRect &rect, QStringView text, bool selected,
                     const TProposalColumns &columns, const TFormatImages *images);
// The width in pixels of the text of each column that a \column{} command ends,
// as PaintChunks draws it (the image and style commands counted); colour
// commands are dropped.
std::vector<int> FormattedColumnWidths(TFormatCanvas &canvas, QStringView text, const TProposalColumns &columns,
                                       const TFormatImages *images);
// The columns with their widths fitted to the widest text of the entries'
// columns and a space, so that no column's text reaches into the next one;
// no wider than maxWidth (the text of a wider column is then cut with "…").
TProposalColumns FitColumns(TFormatCanvas &canvas, const QStringList &entries, const TProposalColumns &columns,
                            const TFormatImages *images, int maxWidth = INT_MAX);
// Whether painting the text with these columns cuts a column's text short.
bool FormattedTextIsCut(TFormatCanvas &canvas, QStringView text, const TProposalColumns &columns,
                        const TFormatImages *images);
// Parses dropping the colour commands and measures the width in pixels.
int FormattedTextWidth(TFormatCanvas &canvas, QStringView text, const TProposalColumns &columns,
                       const TFormatImages *images);
// The items of s (split at commas and blanks, double-quoted items whole)
// joined by single spaces, the item at currentIndex wrapped in "\style{~B}".
QString FormatParamList(const QString &s, int currentIndex);
