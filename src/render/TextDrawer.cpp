/*
 * Draws text on a fixed grid of cells for one painter at a time. Cell counts per character are
 * measured with a plain copy of the base font, so a character keeps its cells whatever style draws
 * it. The font stock supplies the current style's font, raw font and ascent. BeginDrawing and
 * EndDrawing bracket painter use, and they nest. ExtTextOut computes a pixel distance per UTF-16
 * unit, draws glyphs at cell positions, and adds underline and strike-out lines across the cells.
 */
#include "render/TextDrawer.h"

#include "render/ScriptFonts.h"
#include "render/VeQtColor.h"
#include "platform/VeAssert.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <algorithm>

namespace {

bool isControl(char16_t ch) { return ch < 0x20 || ch == 0x7F; }

// Characters that put no ink on the canvas: nothing to draw for them.
bool isBlank(char16_t ch) { return ch == u' ' || isControl(ch); }

} // namespace

TheTextDrawer::TheTextDrawer(TFontStyles baseStyle, const QFont &baseFont)
    : m_fontStock(std::make_unique<TheFontStock>(&baseFont)), m_baseStyle(baseStyle)
{
    // Sets up the measuring font, base metrics and current style. The stock created above holds
    // the same font, so its own base-font change takes no effect.
    SetBaseFont(&baseFont);
}

TheTextDrawer::~TheTextDrawer()
{
    // Undoes the save of a BeginDrawing that was never ended.
    if (m_painter)
        m_painter->restore();
}

int TheTextDrawer::GetCharWidth() const
{
    // Example: base width 8 with extra spacing -10 gives 1, so cells never collapse to zero width.
    return std::max(1, m_baseCharWidth + m_charExtra);
}

int TheTextDrawer::GetCharHeight() const
{
    return m_baseCharHeight;
}

void TheTextDrawer::ReleaseETODist()
{
    m_etoDist.clear();
    m_etoDist.shrink_to_fit();
}

void TheTextDrawer::ResetCellCache()
{
    m_cellCache.clear();
    m_wideCellCache.clear();
}

void TheTextDrawer::AfterStyleSet()
{
    if (m_painter) {
        QFont font = m_fontStock->FontHandle();
        // Glyph decorations would stop at each glyph's advance, whereas DrawDecorations draws one
        // line across all the cells.
        font.setUnderline(false); // decorations are drawn across the cells
        font.setStrikeOut(false);
        m_painter->setFont(font);
    }
}

void TheTextDrawer::DoSetCharExtra(int value)
{
    Q_UNUSED(value);
    // Runs place every glyph themselves; plain TextOut adds the spacing to its font.
}

void TheTextDrawer::SetBaseFont(const QFont *value)
{
    if (!value)
        throw EheTextDrawerException("SetBaseFont: 'Value' must be specified.");
    ReleaseETODist();
    m_measureFont = *value;
    // Plain and upright, so cell counts do not change with the drawn style.
    m_measureFont.setBold(false);
    m_measureFont.setItalic(false);
    m_measureFont.setUnderline(false);
    m_measureFont.setStrikeOut(false);
    m_measure = std::make_unique<QFontMetrics>(m_measureFont);
    m_fontStock->SetBaseFont(value);
    // Base cell metrics come from the base style's variant, then the drawn style is set from the
    // font's own flags.
    m_fontStock->SetStyle(m_baseStyle);
    m_baseCharWidth = m_fontStock->GetCharAdvance();
    m_baseCharHeight = m_fontStock->GetCharHeight();
    // Cell widths depend on the measuring font and the cell width, so every cached count is stale.
    ResetCellCache();
    SetStyle(FontStylesOf(*value));
}

void TheTextDrawer::SetBaseStyle(TFontStyles value)
{
    if (m_baseStyle == value)
        return;
    m_baseStyle = value;
    ReleaseETODist();
    // The current style is restored afterwards, so changing the base style only changes the cell
    // size.
    const TFontStyles current = m_fontStock->Style();
    m_fontStock->SetStyle(value);
    m_baseCharWidth = m_fontStock->GetCharAdvance();
    m_baseCharHeight = m_fontStock->GetCharHeight();
    m_fontStock->SetStyle(current); // measuring leaves the style being drawn alone
    ResetCellCache();
}

void TheTextDrawer::SetStyle(TFontStyles value)
{
    m_fontStock->SetStyle(value);
    AfterStyleSet();
}

void TheTextDrawer::SetForeColor(TColor value)
{
    if (m_color == value)
        return;
    m_color = value;
    if (m_painter)
        m_painter->setPen(VeQColor(value));
}

void TheTextDrawer::SetBackColor(TColor value)
{
    if (m_bkColor == value)
        return;
    m_bkColor = value;
    if (m_painter)
        m_painter->setBackground(VeQColor(value));
}

void TheTextDrawer::SetCharExtra(int value)
{
    if (m_charExtra == value)
        return;
    m_charExtra = value;
    ReleaseETODist();
    // The cell width changes, and with it every cached cell count.
    ResetCellCache();
    DoSetCharExtra(value);
}

void TheTextDrawer::ReleaseTemporaryResources()
{
    // Unlocks this drawer's hold on the variants; the next SetStyle locks them again and recreates
    // its variant.
    m_fontStock->ReleaseFontHandles();
}

void TheTextDrawer::BeginDrawing(QPainter *painter)
{
    VE_ASSERT(painter != nullptr);
    // Nested calls with the same painter only count. A different painter while one is active is an
    // assertion failure.
    if (m_painter == painter) {
        ++m_drawingCount;
        return;
    }
    VE_ASSERT(m_painter == nullptr);
    m_painter = painter;
    m_drawingCount = 1;
    // The painter's state is saved here and restored by the matching outermost EndDrawing.
    painter->save();
    AfterStyleSet();
    painter->setPen(VeQColor(m_color));
    painter->setBackground(VeQColor(m_bkColor));
    DoSetCharExtra(m_charExtra);
}

void TheTextDrawer::EndDrawing()
{
    VE_ASSERT(m_drawingCount >= 1 && m_painter != nullptr);
    if (--m_drawingCount == 0) {
        m_painter->restore();
        m_painter = nullptr;
    }
}

QSize TheTextDrawer::TextExtent(QStringView text) const
{
    // Measured with the plain measuring font, not the drawn style.
    return QSize(m_measure->horizontalAdvance(text.toString()), m_measure->height());
}

int TheTextDrawer::TextWidth(QStringView text) const
{
    return m_measure->horizontalAdvance(text.toString());
}

int TheTextDrawer::CellsForWidth(int width) const
{
    const int cellWidth = GetCharWidth();
    // Rounds up: width 17 with 8-pixel cells gives 3. Zero or negative widths give 0.
    return width <= 0 ? 0 : (width + cellWidth - 1) / cellWidth;
}

int TheTextDrawer::CharCells(char16_t ch) const
{
    // Control characters always take one cell and are never measured.
    if (isControl(ch))
        return 1;
    // One signed byte per UTF-16 value, with -1 meaning not measured yet. Counts are capped at 127
    // to fit.
    if (m_cellCache.empty())
        m_cellCache.assign(0x10000, std::int8_t(-1));
    std::int8_t &cached = m_cellCache[ch];
    if (cached < 0) {
        // Characters of shaped scripts without installed fonts are measured without fallbacks,
        // which avoids the long search for shaping tables.
        const int width = VeScriptWithoutFonts(ch) ? QFontMetrics(VeFontForChar(m_measureFont, ch)).horizontalAdvance(QChar(ch))
                                                   : m_measure->horizontalAdvance(QChar(ch));
        cached = std::int8_t(std::min(CellsForWidth(width), 127));
    }
    return cached;
}

int TheTextDrawer::SupplementaryCharCells(char32_t ch) const
{
    const auto it = m_wideCellCache.find(ch);
    if (it != m_wideCellCache.end())
        return it->second;
    const char32_t ucs4[] = {ch};
    // Characters outside the 16-bit range are cached by code point in a map instead of the table.
    const int cells = std::min(CellsForWidth(m_measure->horizontalAdvance(QString::fromUcs4(ucs4, 1))), 127);
    m_wideCellCache.emplace(ch, cells);
    return cells;
}

qsizetype TheTextDrawer::FirstUnmeasured(QStringView text, qsizetype from) const
{
    // Returns the index of the first unit whose cell count is not cached, or -1 when all are. A
    // pair whose code point is cached is skipped as a whole.
    for (qsizetype i = std::max<qsizetype>(from, 0); i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < 0x80 && m_cellCache.size() > ch && m_cellCache[ch] >= 0)
            continue; // the common case, first
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            if (!m_wideCellCache.contains(QChar::surrogateToUcs4(ch, text[i + 1].unicode())))
                return i;
            ++i;
            continue;
        }
        const char16_t measured = QChar::isSurrogate(ch) ? u'\uFFFD' : ch; // a lone one counts as U+FFFD
        // A lone surrogate is checked as U+FFFD, the value it is drawn as.
        if (!isControl(measured) && (m_cellCache.empty() || m_cellCache[measured] < 0))
            return i;
    }
    return -1;
}

void TheTextDrawer::TextOut(int x, int y, QStringView text)
{
    VE_ASSERT(m_painter != nullptr);
    QFont font = m_fontStock->FontHandle();
    // Plain text output gets the cell spacing through letter spacing, because it does not place
    // each glyph itself.
    if (m_charExtra != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_charExtra);
    m_painter->save();
    m_painter->setFont(font);
    // y is the top of the line, so the baseline is lowered by the ascent.
    m_painter->drawText(QPointF(x, y + m_fontStock->GetAscent()), text.toString());
    m_painter->restore();
}

void TheTextDrawer::ExtTextOut(int x, int y, unsigned options, QRect rect, QStringView text)
{
    VE_ASSERT(m_painter != nullptr);
    const qsizetype n = text.size();
    const int cellWidth = GetCharWidth();
    m_etoDist.resize(std::size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        m_etoDist[std::size_t(i)] = VeUnitCells(text, i, this) * cellWidth;

    if (n > 0) {
        // Ink of the last character beyond its cells (an italic overhang) widens
        // the rectangle and the last distance.
        const QFontMetrics metrics(m_fontStock->FontHandle());
        // Example of the overhang: the last distance is 8, the advance is 8 and the right bearing
        // is -3. The ink is 11, so the rectangle and the last distance both grow by 3. A surrogate
        // pair compares its advance with the sum of its two distances.
        const bool pair = n >= 2 && text[n - 1].isLowSurrogate() && text[n - 2].isHighSurrogate();
        int ink = 0;
        int cells = m_etoDist[std::size_t(n - 1)];
        if (pair) {
            ink = metrics.horizontalAdvance(text.last(2).toString());
            cells += m_etoDist[std::size_t(n - 2)];
        } else if (!isControl(text[n - 1].unicode())) {
            const QChar last = text[n - 1];
            const QFontMetrics lastMetrics(VeFontForChar(m_fontStock->FontHandle(), last.unicode()));
            ink = lastMetrics.horizontalAdvance(last) + std::max(0, -lastMetrics.rightBearing(last));
        }
        if (ink > cells) {
            rect.setRight(rect.right() + (ink - cells));
            m_etoDist[std::size_t(n - 1)] += ink - cells;
        }
    }

    // Clipping is intersected with any existing clip and undone by the restore at the end.
    if (options & ETO_CLIPPED) {
        m_painter->save();
        m_painter->setClipRect(rect, Qt::IntersectClip);
    }
    if (options & ETO_OPAQUE)
        m_painter->fillRect(rect, VeQColor(m_bkColor));
    const int baseline = y + m_fontStock->GetAscent();
    DrawCells(x, baseline, text);
    const TFontStyles style = m_fontStock->Style();
    if (style.Intersects(fsUnderline | fsStrikeOut)) {
        int width = 0;
        // The lines span the sum of the distances, including any overhang.
        for (int d : m_etoDist)
            width += d;
        DrawDecorations(x, baseline, width);
    }
    if (options & ETO_CLIPPED)
        m_painter->restore();
}

void TheTextDrawer::DrawCells(int x, int baseline, QStringView text)
{
    const qsizetype n = text.size();
    const QRawFont &rawFont = m_fontStock->RawFont();
    bool hasSurrogates = false;
    for (qsizetype i = 0; i < n && !hasSurrogates; ++i)
        hasSurrogates = text[i].isSurrogate();

    QList<quint32> glyphs(n, 0);
    if (rawFont.isValid()) {
        if (!hasSurrogates) {
            int count = int(n);
            // A failed or partial lookup zeroes every glyph, so the whole text goes through the
            // fallback drawing below.
            if (!rawFont.glyphIndexesForChars(text.data(), int(n), glyphs.data(), &count) || count != n)
                glyphs.fill(0);
        } else {
            for (qsizetype i = 0; i < n; ++i) {
                int count = 1;
                // Surrogates keep glyph 0 so they always take the fallback path.
                if (!text[i].isSurrogate() && !rawFont.glyphIndexesForChars(text.data() + i, 1, &glyphs[i], &count))
                    glyphs[i] = 0;
            }
        }
    }

    QList<quint32> runGlyphs;
    QList<QPointF> runPositions;
    runGlyphs.reserve(n);
    runPositions.reserve(n);
    int pos = x;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = text[i].unicode();
        const int cellX = pos;
        pos += m_etoDist[std::size_t(i)];
        // Blank units still advance the position and their cells stay empty.
        if (isBlank(ch))
            continue;
        if (glyphs[i] != 0) {
            runGlyphs.append(glyphs[i]);
            runPositions.append(QPointF(cellX, baseline));
            continue;
        }
        // No glyph in the font itself: let the font's fallbacks draw it.
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            // Draws both units of the pair together and adds the second unit's distance, because
            // the loop then skips it.
            m_painter->drawText(QPointF(cellX, baseline), text.mid(i, 2).toString());
            ++i;
            pos += m_etoDist[std::size_t(i)];
        } else if (!text[i].isSurrogate()) {
            // Drawn without fallbacks, which avoids the long search for a script with no installed
            // font.
            if (VeScriptWithoutFonts(ch)) {
                m_painter->save();
                m_painter->setFont(VeFontForChar(m_painter->font(), ch));
                m_painter->drawText(QPointF(cellX, baseline), QString(text[i]));
                m_painter->restore();
            } else {
                m_painter->drawText(QPointF(cellX, baseline), QString(text[i]));
            }
        }
        else
            m_painter->drawText(QPointF(cellX, baseline), QString(QChar(0xFFFD))); // lone surrogate
    }
    if (!runGlyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(rawFont);
        run.setGlyphIndexes(runGlyphs);
        run.setPositions(runPositions);
        // Positions are absolute, so the run is drawn at the origin. It is drawn after the
        // fallback characters.
        m_painter->drawGlyphRun(QPointF(0, 0), run);
    }
}

void TheTextDrawer::DrawDecorations(int x, int baseline, int width)
{
    const QFontMetrics metrics(m_fontStock->FontHandle());
    // Lines are at least one pixel thick and take the foreground colour. Underline sits at least
    // one pixel below the baseline; strike-out sits above it by the font's strike-out position.
    const int thickness = std::max(1, metrics.lineWidth());
    const QColor color = VeQColor(m_color);
    const TFontStyles style = m_fontStock->Style();
    if (style.Contains(fsUnderline))
        m_painter->fillRect(QRect(x, baseline + std::max(1, metrics.underlinePos()), width, thickness), color);
    if (style.Contains(fsStrikeOut))
        m_painter->fillRect(QRect(x, baseline - metrics.strikeOutPos(), width, thickness), color);
}
