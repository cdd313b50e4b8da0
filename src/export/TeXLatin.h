#pragma once
// The Latin letters of the TeX export: how each is printed in the document's
// typewriter font, in one column. A letter is its glyph in the T1 or TS1
// encoding, its glyph in the Vietnamese T5 encoding, or built from a base
// letter and its accents (TeX's accent commands, further accents stacked on
// top or set below it), a bar or a turn; a letter followed by combining marks
// is composed first, and the marks left over are set on it the same way.
//
// In the body each such letter is "\LA{key}": the key is the letter's code
// in four hexadecimal digits, followed by one lower-case letter for each
// mark left over on it. The header defines the keys the body uses; each
// definition also gives the PDF the text the letter stands for.

#include <QByteArray>
#include <QString>

// Whether the exporter prints the letter (a code point) in its own glyph or
// a glyph built for it, not as the mark of a missing glyph.
bool TeXPrintsLatinLetter(char32_t letter);

// Whether a mark (U+0300 to U+036F) can be set on any letter the exporter prints.
bool TeXSetsLatinMark(char16_t mark);

// How many of the combining marks from `marks` (at most `most`) join the
// letter at `base` in its column; 0 when none (the letter is not one the
// exporter prints, or no mark follows that can join it). `key` is then the
// key of the letter with them (see above), else of the letter alone.
int TeXLatinJoin(const char16_t *base, const char16_t *end, int most, QByteArray &key);

// The key of a letter of any other script (by its code) with marks set on
// it, each one that TeXSetsLatinMark, in the same form.
QByteArray TeXMarkedKey(char16_t letter, QStringView marks);

// The definition of a key. `letter`, when given, is the TeX that prints the
// key's letter in its column (a letter of another script, in its own box).
QString TeXLatinDefinition(const QByteArray &key, const QString &letter = QString());

// The macros the definitions use, for the header.
QString TeXLatinMacros();
