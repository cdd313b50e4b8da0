/*
 * Shares the style variants of fonts among text drawers through one manager with a
 * reference-counted record per base font. A stock takes a reference when it adopts a base font,
 * and on the first SetStyle it locks the record. The lock keeps the created variants alive until
 * every stock has released its handles. Unlocking to zero drops the fonts and raw fonts of all 16
 * variants, and the next SetStyle recreates the one it needs.
 */
#include "render/FontStock.h"

#include "platform/VeAssert.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// Italic, underline and strike-out are cleared, but weight is not, so a bold and a normal base
// font get separate records.
QFont keyOf(const QFont &font)
{
    QFont key = font;
    key.setItalic(false);
    key.setUnderline(false);
    key.setStrikeOut(false);
    return key;
}

} // namespace

TFontStyles FontStylesOf(const QFont &font)
{
    TFontStyles style;
    if (font.bold())
        style |= fsBold;
    if (font.italic())
        style |= fsItalic;
    if (font.underline())
        style |= fsUnderline;
    if (font.strikeOut())
        style |= fsStrikeOut;
    return style;
}

// TheFontsInfoManager

TheFontsInfo *TheFontsInfoManager::GetFontsInfo(const QFont *font)
{
    VE_ASSERT(font != nullptr);
    const QFont key = keyOf(*font);
    TheFontsInfo *info = nullptr;
    // A linear search over the records. When none matches, a record is made whose 16 variants are
    // labelled with style bits 0 to 15, and only its handles are created later.
    for (const auto &record : m_records) {
        if (record->Key == key) {
            info = record.get();
            break;
        }
    }
    if (!info) {
        auto record = std::make_unique<TheFontsInfo>();
        record->BaseFont = *font;
        record->Key = key;
        for (int i = 0; i < 16; ++i)
            record->FontsData[std::size_t(i)].Style = TFontStyles::FromBits(unsigned(i));
        info = record.get();
        m_records.push_back(std::move(record));
    }
    ++info->RefCount;
    return info;
}

void TheFontsInfoManager::ReleaseFontsInfo(TheFontsInfo *info)
{
    VE_ASSERT(info != nullptr);
    VE_ASSERT(info->LockCount < info->RefCount);
    if (info->RefCount > 1) {
        --info->RefCount;
        return;
    }
    // The last reference destroys the record, so the caller's pointer must not be used afterwards.
    m_records.remove_if([info](const std::unique_ptr<TheFontsInfo> &r) { return r.get() == info; });
}

void TheFontsInfoManager::LockFontsInfo(TheFontsInfo *info)
{
    VE_ASSERT(info != nullptr);
    ++info->LockCount;
}

void TheFontsInfoManager::UnLockFontsInfo(TheFontsInfo *info)
{
    VE_ASSERT(info != nullptr && info->LockCount > 0);
    // Only the font objects are dropped. The stored metrics stay, but an empty Handle makes
    // SetStyle measure again.
    if (--info->LockCount == 0) {
        for (TheFontData &data : info->FontsData) {
            data.Handle.reset();
            data.RawFont = QRawFont();
        }
    }
}

TheFontsInfoManager &GetFontsInfoManager()
{
    static TheFontsInfoManager manager;
    return manager;
}

// TheFontStock

TheFontStock::TheFontStock(const QFont *initialFont)
{
    SetBaseFont(initialFont);
}

TheFontStock::~TheFontStock()
{
    // Handles are released before the reference, because releasing the last reference may destroy
    // the record that the unlock would touch.
    ReleaseFontHandles();
    if (m_pFontsInfo)
        GetFontsInfoManager().ReleaseFontsInfo(m_pFontsInfo);
}

void TheFontStock::UseFontHandles()
{
    // m_usingFontHandles makes each stock add at most one lock, however often SetStyle runs.
    if (!m_usingFontHandles) {
        GetFontsInfoManager().LockFontsInfo(m_pFontsInfo);
        m_usingFontHandles = true;
    }
}

void TheFontStock::ReleaseFontHandles()
{
    if (m_usingFontHandles) {
        GetFontsInfoManager().UnLockFontsInfo(m_pFontsInfo);
        m_usingFontHandles = false;
    }
}

void TheFontStock::SetBaseFont(const QFont *value)
{
    if (!value)
        throw EheFontStockException("SetBaseFont: 'Value' must be specified.");
    TheFontsInfoManager &manager = GetFontsInfoManager();
    TheFontsInfo *info = manager.GetFontsInfo(value);
    // The same record already held: the extra reference is dropped and the stock is left as it
    // was.
    if (info == m_pFontsInfo) {
        manager.ReleaseFontsInfo(info); // the reference just taken
        return;
    }
    ReleaseFontHandles();
    if (m_pFontsInfo)
        manager.ReleaseFontsInfo(m_pFontsInfo);
    m_pFontsInfo = info;
    m_baseLF = info->BaseFont;
    // Cleared so SetStyle fills the current font from the new record.
    m_pCurrentFontData = nullptr;
    SetStyle(FontStylesOf(*value));
}

void TheFontStock::SetStyle(TFontStyles value)
{
    VE_ASSERT(m_pFontsInfo != nullptr);
    UseFontHandles();
    TheFontData &data = m_pFontsInfo->FontsData[value.Bits()];
    // The variants may have been dropped since this entry became current.
    if (&data == m_pCurrentFontData && data.Handle)
        return;
    // First use of this variant since creation or since the last unlock to zero.
    if (!data.Handle) {
        QFont font = InternalCreateFont(value);
        int height = 0;
        data.CharAdvance = CalcFontAdvance(font, &height);
        data.CharHeight = height;
        data.Ascent = QFontMetrics(font).ascent();
        data.RawFont = QRawFont::fromFont(font);
        data.Handle = std::move(font);
    }
    m_pCurrentFontData = &data;
    m_currentStyle = value;
    m_currentFont = *data.Handle;
    m_currentRawFont = data.RawFont;
}

QFont TheFontStock::InternalCreateFont(TFontStyles style) const
{
    QFont font = m_baseLF;
    // Every style bit is set explicitly, so the base font's own decorations do not leak in.
    // Example: a bold base font with style fsItalic gives a normal-weight italic.
    font.setWeight(style.Contains(fsBold) ? QFont::Bold : QFont::Normal);
    font.setItalic(style.Contains(fsItalic));
    font.setUnderline(style.Contains(fsUnderline));
    font.setStrikeOut(style.Contains(fsStrikeOut));
    return font;
}

int TheFontStock::CalcFontAdvance(const QFont &font, int *charHeight) const
{
    const QFontMetrics metrics(font);
    // Falls back to the average width when M has no positive advance, and never returns less than
    // 1.
    int advance = metrics.horizontalAdvance(QLatin1Char('M'));
    if (advance <= 0)
        advance = metrics.averageCharWidth();
    if (charHeight)
        *charHeight = std::abs(metrics.height());
    return std::max(advance, 1);
}

const TheFontData *TheFontStock::GetFontData(int index) const
{
    VE_ASSERT(index >= 0 && index < int(kFontStyleVariants) && m_pFontsInfo);
    return &m_pFontsInfo->FontsData[std::size_t(index)];
}

int TheFontStock::GetCharAdvance() const
{
    return m_pCurrentFontData ? m_pCurrentFontData->CharAdvance : 0;
}

int TheFontStock::GetCharHeight() const
{
    return m_pCurrentFontData ? m_pCurrentFontData->CharHeight : 0;
}

int TheFontStock::GetAscent() const
{
    return m_pCurrentFontData ? m_pCurrentFontData->Ascent : 0;
}
