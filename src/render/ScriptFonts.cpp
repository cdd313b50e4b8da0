#include "render/ScriptFonts.h"

#include <QChar>
#include <QFontDatabase>

#include <atomic>

namespace {

// The writing system of a shaped script, or Any for every other script.
QFontDatabase::WritingSystem ShapedWritingSystem(QChar::Script script)
{
    // The shaped scripts from Syriac to Sinhala come in the same order in
    // both lists.
    if (script >= QChar::Script_Syriac && script <= QChar::Script_Sinhala)
        return QFontDatabase::WritingSystem(QFontDatabase::Syriac + (script - QChar::Script_Syriac));
    if (script == QChar::Script_Khmer)
        return QFontDatabase::Khmer;
    return QFontDatabase::Any;
}

} // namespace

bool VeScriptWithoutFonts(char32_t ch)
{
    const QChar::Script script = QChar::script(ch);
    const QFontDatabase::WritingSystem system = ShapedWritingSystem(script);
    if (system == QFontDatabase::Any)
        return false;
    // 0 until asked, then 1 with fonts, 2 without.
    static std::atomic<signed char> known[QFontDatabase::WritingSystemsCount];
    std::atomic<signed char> &answer = known[std::size_t(system)];
    signed char without = answer.load(std::memory_order_relaxed);
    if (without == 0) {
        without = QFontDatabase::families(system).isEmpty() ? 2 : 1;
        answer.store(without, std::memory_order_relaxed);
    }
    return without == 2;
}

QFont VeFontForChar(const QFont &font, char32_t ch)
{
    if (!VeScriptWithoutFonts(ch))
        return font;
    QFont own = font;
    own.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
    return own;
}
