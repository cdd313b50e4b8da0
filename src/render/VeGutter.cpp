/*
 * Holds the gutter's look and line-number settings, formats the numbers shown beside lines and
 * works out the gutter's width. Most setters go through Store, which fires OnChange only on a real
 * change. AutoSizeDigitCount widens the number column to fit the line count and sets
 * m_autoSizeDigitCount, which FormatLineNumber and RealGutterWidth read.
 */
#include "render/VeGutter.h"

#include <algorithm>

TVeGutter::TVeGutter() : m_font(QStringLiteral("Courier New"), 8) {}

template <typename T>
void TVeGutter::Store(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    Changed();
}

void TVeGutter::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TVeGutter::Assign(const TVeGutter &source)
{
    if (&source == this)
        return;
    m_autoSize = source.m_autoSize;
    m_borderStyle = source.m_borderStyle;
    m_color = source.m_color;
    m_borderColor = source.m_borderColor;
    m_digitCount = source.m_digitCount;
    m_autoSizeDigitCount = source.m_autoSizeDigitCount;
    m_font = source.m_font;
    m_fontColor = source.m_fontColor;
    m_leadingZeros = source.m_leadingZeros;
    m_leftOffset = source.m_leftOffset;
    m_rightOffset = source.m_rightOffset;
    m_showLineNumbers = source.m_showLineNumbers;
    m_useFontStyle = source.m_useFontStyle;
    m_visible = source.m_visible;
    m_width = source.m_width;
    m_zeroStart = source.m_zeroStart;
    m_lineNumberStart = source.m_lineNumberStart;
    m_gradient = source.m_gradient;
    m_gradientStartColor = source.m_gradientStartColor;
    m_gradientEndColor = source.m_gradientEndColor;
    m_gradientSteps = source.m_gradientSteps;
    Changed();
}

long long TVeGutter::ShownNumber(int line) const
{
    if (m_zeroStart)
        return (long long)line - 1;
    if (m_lineNumberStart > 1)
        return (long long)line + m_lineNumberStart - 1;
    return line;
}

QString TVeGutter::FormatLineNumber(int line) const
{
    QString s = QString::number(ShownNumber(line)).rightJustified(m_autoSizeDigitCount, u' ');
    if (m_leadingZeros) {
        for (qsizetype i = 0; i + 1 < s.size() && s[i] == u' '; ++i)
            s[i] = u'0';
    }
    return s;
}

void TVeGutter::AutoSizeDigitCount(int lineCount)
{
    if (m_visible && m_autoSize && m_showLineNumbers) {
        // Sizes the column for the number shown on the last line: 12345 lines with DigitCount 4
        // need 5 digits, so the column grows to 5 and OnChange fires; a negative shown number
        // counts as 0.
        const long long shown = std::max(0LL, ShownNumber(lineCount));
        const int digits = int(QString::number(shown).size());
        const int count = std::max(m_digitCount, digits);
        if (count != m_autoSizeDigitCount) {
            m_autoSizeDigitCount = count;
            Changed();
        }
    } else {
        // Without auto sizing the column is just DigitCount, and no change is reported.
        m_autoSizeDigitCount = m_digitCount;
    }
}

int TVeGutter::RealGutterWidth(int charWidth) const
{
    if (!m_visible)
        return 0;
    // Adds two pixels to the offsets and digits: offsets of 1 and 1 with 4 digits of 7 pixels give
    // 32.
    if (m_showLineNumbers)
        return m_leftOffset + m_rightOffset + m_autoSizeDigitCount * charWidth + 2;
    return m_width;
}

void TVeGutter::SetAutoSize(bool value) { Store(m_autoSize, value); }

void TVeGutter::SetBorderStyle(TVeGutterBorderStyle value)
{
    // Assigns and fires OnChange even when the style is unchanged.
    m_borderStyle = value;
    Changed();
}

void TVeGutter::SetColor(TColor value) { Store(m_color, value); }
void TVeGutter::SetBorderColor(TColor value) { Store(m_borderColor, value); }

void TVeGutter::SetDigitCount(int value)
{
    value = std::clamp(value, 2, 12);
    if (value == m_digitCount)
        return;
    m_digitCount = value;
    // Resets the auto-sized count as well; AutoSizeDigitCount may widen it again.
    m_autoSizeDigitCount = value;
    Changed();
}

void TVeGutter::SetFont(const QFont &value) { Store(m_font, value); }
void TVeGutter::SetFontColor(TColor value) { Store(m_fontColor, value); }
void TVeGutter::SetLeadingZeros(bool value) { Store(m_leadingZeros, value); }
void TVeGutter::SetLeftOffset(int value) { Store(m_leftOffset, std::max(0, value)); }
void TVeGutter::SetRightOffset(int value) { Store(m_rightOffset, std::max(0, value)); }
void TVeGutter::SetShowLineNumbers(bool value) { Store(m_showLineNumbers, value); }
void TVeGutter::SetUseFontStyle(bool value) { Store(m_useFontStyle, value); }
void TVeGutter::SetVisible(bool value) { Store(m_visible, value); }
void TVeGutter::SetWidth(int value) { Store(m_width, std::max(0, value)); }
void TVeGutter::SetZeroStart(bool value) { Store(m_zeroStart, value); }

void TVeGutter::SetLineNumberStart(int value)
{
    value = std::max(0, value);
    if (value == m_lineNumberStart)
        return;
    m_lineNumberStart = value;
    // A start of 0 switches ZeroStart on and any other start switches it off, so ShownNumber sees
    // the two settings agree.
    m_zeroStart = value == 0;
    Changed();
}

void TVeGutter::SetGradient(bool value) { Store(m_gradient, value); }
void TVeGutter::SetGradientStartColor(TColor value) { Store(m_gradientStartColor, value); }
void TVeGutter::SetGradientEndColor(TColor value) { Store(m_gradientEndColor, value); }
// A value below two is raised to two.
void TVeGutter::SetGradientSteps(int value) { Store(m_gradientSteps, std::max(2, value)); }
