#pragma once
// The fonts of the text drawer. One process-wide manager keeps a record per
// base font (fonts that differ only in italic, underline or strike-out share
// one); each record holds the 16 style variants of its font, created when
// first used and dropped when no font stock holds them any more.

#include "platform/FontStyles.h"

#include <QFont>
#include <QRawFont>

#include <array>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>

// The style set of a font.
TFontStyles FontStylesOf(const QFont &font);

class EheFontStockException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One style variant.
struct TheFontData {
    TFontStyles Style;
    std::optional<QFont> Handle; // none until first needed
    QRawFont RawFont;            // the same font for glyph output
    int CharAdvance = 0;         // cell width in pixels
    int CharHeight = 0;
    int Ascent = 0;
};

struct TheFontsInfo {
    int RefCount = 0;
    int LockCount = 0;
    QFont BaseFont; // a copy of the base font
    QFont Key;      // the base font with italic, underline and strike-out cleared
    std::array<TheFontData, 16> FontsData;
};

class TheFontsInfoManager
{
public:
    // A missing font is an assertion failure. Finds the record with an equal
    // key or creates one; either way one more reference.
    TheFontsInfo *GetFontsInfo(const QFont *font);
    // One reference less; the record goes with its last one.
    void ReleaseFontsInfo(TheFontsInfo *info);
    void LockFontsInfo(TheFontsInfo *info);
    // At lock count 0 all 16 variants are dropped.
    void UnLockFontsInfo(TheFontsInfo *info);

    int RecordCount() const { return int(m_records.size()); }

private:
    std::list<std::unique_ptr<TheFontsInfo>> m_records;
};

// The process-wide manager, created on first use.
TheFontsInfoManager &GetFontsInfoManager();

class TheFontStock
{
public:
    explicit TheFontStock(const QFont *initialFont);
    virtual ~TheFontStock();
    TheFontStock(const TheFontStock &) = delete;
    TheFontStock &operator=(const TheFontStock &) = delete;

    // A missing font raises EheFontStockException.
    virtual void SetBaseFont(const QFont *value);
    // Makes a variant current, creating it when needed; a style above 15 is an
    // assertion failure.
    virtual void SetStyle(TFontStyles value);
    // Gives up this stock's hold on the variants.
    virtual void ReleaseFontHandles();

    virtual int GetCharAdvance() const;
    virtual int GetCharHeight() const;
    int GetAscent() const;
    TFontStyles Style() const { return m_currentStyle; }
    const QFont &BaseFont() const { return m_baseLF; }
    // The current variant.
    const QFont &FontHandle() const { return m_currentFont; }
    const QRawFont &RawFont() const { return m_currentRawFont; }
    const TheFontsInfo *FontsInfo() const { return m_pFontsInfo; }

protected:
    virtual QFont InternalCreateFont(TFontStyles style) const;
    // Cell width of a variant (advance of the letter M) and its height.
    virtual int CalcFontAdvance(const QFont &font, int *charHeight) const;
    virtual const TheFontData *GetFontData(int index) const;

private:
    void UseFontHandles();

    TheFontsInfo *m_pFontsInfo = nullptr;
    bool m_usingFontHandles = false;
    const TheFontData *m_pCurrentFontData = nullptr;
    TFontStyles m_currentStyle;
    QFont m_currentFont;
    QRawFont m_currentRawFont;
    QFont m_baseLF;
};
