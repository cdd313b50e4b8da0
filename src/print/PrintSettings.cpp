/*
 * Maps the print engine's options, margins and its header and footer blocks to keys of the "Print"
 * section and back. Loading reads each value with the engine's current value as the default,
 * except the frame flags and the P-prefixed options, whose defaults are fixed here. Saving writes
 * the same keys and folds every write's result into one flag. The header and footer share one pair
 * of helpers and differ only in a key prefix, "H" or "F".
 */
#include "print/PrintSettings.h"

#include "print/VeEditPrint.h"
#include "settings/IniFileEx.h"

namespace {

const QString kSection = QStringLiteral("Print");

// Reads one block from keys named prefix plus suffix; with prefix "H" the keys are "HString",
// "HMirrorPosition", "HLineColor", "HShadedColor", "HLine", "HBox" and "HShadow".
void LoadBlock(const TIniFileEx &ini, const QString &p, THeaderFooter &block)
{
    block.SetAsString(ini.ReadString(kSection, p + QStringLiteral("String"), QString()));
    block.MirrorPosition = ini.ReadBool(kSection, p + QStringLiteral("MirrorPosition"), block.MirrorPosition);
    block.LineColor = ini.ReadColor(kSection, p + QStringLiteral("LineColor"), block.LineColor);
    block.ShadedColor = ini.ReadColor(kSection, p + QStringLiteral("ShadedColor"), block.ShadedColor);
    // The frame set is rebuilt from scratch, so only the three flags read below decide it. A
    // missing "Line" key gives a line frame, and a missing "Box" or "Shadow" key gives no box or
    // shadow.
    block.FrameTypes = 0;
    if (ini.ReadBool(kSection, p + QStringLiteral("Line"), true))
        block.FrameTypes |= FrameBit(ftLine);
    if (ini.ReadBool(kSection, p + QStringLiteral("Box"), false))
        block.FrameTypes |= FrameBit(ftBox);
    if (ini.ReadBool(kSection, p + QStringLiteral("Shadow"), false))
        block.FrameTypes |= FrameBit(ftShaded);
}

// Reverse of LoadBlock: the frame set is split into three booleans. Because of &=, ok stays true
// only if every write returned true, and each write is still attempted after one fails.
bool SaveBlock(TIniFileEx &ini, const QString &p, THeaderFooter &block)
{
    bool ok = ini.WriteBool(kSection, p + QStringLiteral("Line"), block.FrameTypes & FrameBit(ftLine));
    ok &= ini.WriteBool(kSection, p + QStringLiteral("Box"), block.FrameTypes & FrameBit(ftBox));
    ok &= ini.WriteBool(kSection, p + QStringLiteral("Shadow"), block.FrameTypes & FrameBit(ftShaded));
    ok &= ini.WriteBool(kSection, p + QStringLiteral("MirrorPosition"), block.MirrorPosition);
    ok &= ini.WriteString(kSection, p + QStringLiteral("String"), block.GetAsString());
    ok &= ini.WriteColor(kSection, p + QStringLiteral("LineColor"), block.LineColor);
    ok &= ini.WriteColor(kSection, p + QStringLiteral("ShadedColor"), block.ShadedColor);
    return ok;
}

} // namespace

void LoadPrintOptions(const TIniFileEx &ini, TVeEditPrint &print)
{
    print.Colors = ini.ReadBool(kSection, QStringLiteral("PColored"), false);
    print.Highlight = ini.ReadBool(kSection, QStringLiteral("PSyntax"), true);
    print.LineNumbers = ini.ReadBool(kSection, QStringLiteral("PLineNumbers"), false);
    print.LineNumbersInMargin = ini.ReadBool(kSection, QStringLiteral("PNumbersInMargin"), false);
    print.Wrap = ini.ReadBool(kSection, QStringLiteral("PWrapped"), true);
    TVeEditPrintMargins &m = print.Margins;
    // The stored unit is used only if it lies between usMM and muThousandthsOfInches; any other
    // integer keeps the current unit. The unit is set before the margin values are applied.
    const int unit = ini.ReadInteger(kSection, QStringLiteral("MUnit"), m.UnitSystem);
    if (unit >= usMM && unit <= muThousandthsOfInches)
        m.UnitSystem = TUnitSystem(unit);
    m.SetTop(ini.ReadFloat(kSection, QStringLiteral("MTop"), m.GetTop()));
    m.SetLeft(ini.ReadFloat(kSection, QStringLiteral("MLeft"), m.GetLeft()));
    m.SetBottom(ini.ReadFloat(kSection, QStringLiteral("MBottom"), m.GetBottom()));
    m.SetRight(ini.ReadFloat(kSection, QStringLiteral("MRight"), m.GetRight()));
    m.SetHeader(ini.ReadFloat(kSection, QStringLiteral("MHeader"), m.GetHeader()));
    m.SetFooter(ini.ReadFloat(kSection, QStringLiteral("MFooter"), m.GetFooter()));
    m.SetGutter(ini.ReadFloat(kSection, QStringLiteral("MGutter"), m.GetGutter()));
    m.MirrorMargins = ini.ReadBool(kSection, QStringLiteral("MMirror"), m.MirrorMargins);
    // The same helper reads both blocks, so the header's keys start with "H" and the footer's with
    // "F".
    LoadBlock(ini, QStringLiteral("H"), print.Header);
    LoadBlock(ini, QStringLiteral("F"), print.Footer);
}

// Writes every key even after a failed write; the result is false if any single write failed.
bool SavePrintOptions(TIniFileEx &ini, TVeEditPrint &print)
{
    const TVeEditPrintMargins &m = print.Margins;
    bool ok = ini.WriteInteger(kSection, QStringLiteral("MUnit"), m.UnitSystem);
    ok &= ini.WriteFloat(kSection, QStringLiteral("MTop"), m.GetTop());
    ok &= ini.WriteFloat(kSection, QStringLiteral("MBottom"), m.GetBottom());
    ok &= ini.WriteFloat(kSection, QStringLiteral("MLeft"), m.GetLeft());
    ok &= ini.WriteFloat(kSection, QStringLiteral("MRight"), m.GetRight());
    ok &= ini.WriteFloat(kSection, QStringLiteral("MGutter"), m.GetGutter());
    ok &= ini.WriteFloat(kSection, QStringLiteral("MHeader"), m.GetHeader());
    ok &= ini.WriteFloat(kSection, QStringLiteral("MFooter"), m.GetFooter());
    ok &= ini.WriteBool(kSection, QStringLiteral("MMirror"), m.MirrorMargins);
    ok &= SaveBlock(ini, QStringLiteral("H"), print.Header);
    ok &= SaveBlock(ini, QStringLiteral("F"), print.Footer);
    ok &= ini.WriteBool(kSection, QStringLiteral("PNumbersInMargin"), print.LineNumbersInMargin);
    ok &= ini.WriteBool(kSection, QStringLiteral("PSyntax"), print.Highlight);
    ok &= ini.WriteBool(kSection, QStringLiteral("PWrapped"), print.Wrap);
    ok &= ini.WriteBool(kSection, QStringLiteral("PColored"), print.Colors);
    ok &= ini.WriteBool(kSection, QStringLiteral("PLineNumbers"), print.LineNumbers);
    return ok;
}
