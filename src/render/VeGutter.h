#pragma once
// Options of the editor's gutter and the formatting of its line numbers.
// Every setter stores only a changed value and then fires OnChange, except
// that BorderStyle fires on every assignment and Cursor never.

#include "platform/Color.h"

#include <QFont>
#include <QString>

#include <functional>

enum TVeGutterBorderStyle { gbsNone, gbsMiddle, gbsRight };

class TVeGutter
{
public:
    TVeGutter();

    // Copies every property but Cursor, and the automatic digit count; fires OnChange.
    void Assign(const TVeGutter &source);

    // The text shown for a line: line - 1 with ZeroStart, line + LineNumberStart - 1
    // when LineNumberStart is above 1, else the line; right-aligned to the
    // automatic digit count, with LeadingZeros padded with "0".
    QString FormatLineNumber(int line) const;
    // With line numbers shown in an automatically sized visible gutter, widens
    // the digit count to the last line's number; otherwise resets it to DigitCount.
    void AutoSizeDigitCount(int lineCount);
    // The width in pixels for a cell width.
    int RealGutterWidth(int charWidth) const;

    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    TVeGutterBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TVeGutterBorderStyle value);
    TColor Color() const { return m_color; }
    void SetColor(TColor value);
    TColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(TColor value);
    Qt::CursorShape Cursor() const { return m_cursor; }
    void SetCursor(Qt::CursorShape value) { m_cursor = value; }
    int DigitCount() const { return m_digitCount; }
    void SetDigitCount(int value);
    int AutoSizeDigitCountValue() const { return m_autoSizeDigitCount; }
    const QFont &Font() const { return m_font; }
    void SetFont(const QFont &value);
    // The font's colour: Qt fonts carry none.
    TColor FontColor() const { return m_fontColor; }
    void SetFontColor(TColor value);
    bool LeadingZeros() const { return m_leadingZeros; }
    void SetLeadingZeros(bool value);
    int LeftOffset() const { return m_leftOffset; }
    void SetLeftOffset(int value);
    int RightOffset() const { return m_rightOffset; }
    void SetRightOffset(int value);
    bool ShowLineNumbers() const { return m_showLineNumbers; }
    void SetShowLineNumbers(bool value);
    bool UseFontStyle() const { return m_useFontStyle; }
    void SetUseFontStyle(bool value);
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);
    int Width() const { return m_width; }
    void SetWidth(int value);
    bool ZeroStart() const { return m_zeroStart; }
    void SetZeroStart(bool value);
    int LineNumberStart() const { return m_lineNumberStart; }
    void SetLineNumberStart(int value);
    bool Gradient() const { return m_gradient; }
    void SetGradient(bool value);
    TColor GradientStartColor() const { return m_gradientStartColor; }
    void SetGradientStartColor(TColor value);
    TColor GradientEndColor() const { return m_gradientEndColor; }
    void SetGradientEndColor(TColor value);
    int GradientSteps() const { return m_gradientSteps; }
    void SetGradientSteps(int value);

    std::function<void(TVeGutter *sender)> OnChange;

private:
    template <typename T>
    void Store(T &field, const T &value);
    void Changed();
    long long ShownNumber(int line) const;

    bool m_autoSize = false;
    TVeGutterBorderStyle m_borderStyle = gbsMiddle;
    TColor m_color = clBtnFace;
    TColor m_borderColor = clWindow;
    Qt::CursorShape m_cursor = Qt::ArrowCursor;
    int m_digitCount = 4;
    int m_autoSizeDigitCount = 4;
    QFont m_font;
    TColor m_fontColor = clWindowText;
    bool m_leadingZeros = false;
    int m_leftOffset = 16;
    int m_rightOffset = 2;
    bool m_showLineNumbers = false;
    bool m_useFontStyle = true;
    bool m_visible = true;
    int m_width = 30;
    bool m_zeroStart = false;
    int m_lineNumberStart = 1;
    bool m_gradient = false;
    TColor m_gradientStartColor = clWindow;
    TColor m_gradientEndColor = clBtnFace;
    int m_gradientSteps = 48;
};
