#pragma once
// TVeExporterTeX: a LaTeX document in UTF-8 (utf8 input encoding) with one
// command per highlighter attribute; every token is wrapped in the command of
// its attribute, and the characters TeX treats specially are escaped.
//
// The document is set in a monospaced font, one paragraph per source line, so
// that a file of any length compiles. The exporter keeps the column itself:
// every character takes one column (one outside ASCII sits in a box of that
// width, in the fonts of its script where TeX has them: Cyrillic, Greek,
// Chinese and Japanese, Thai, Hebrew; a wider glyph, an ideograph say, is
// narrowed to the column), tabs become
// blanks up to the next tab stop, and a line wider than the page goes on in
// the next row behind a continuation mark. Quotes and the pairs a font would
// join into one glyph are written so that the PDF shows the characters typed;
// a character no font of the document has becomes a small framed question
// mark.

#include "export/ExportAttributeTexts.h"
#include "export/VeCustomExporter.h"

#include <QByteArray>

#include <algorithm>
#include <set>

class TVeExporterTeX : public TVeCustomExporter
{
public:
    TVeExporterTeX();

    int Margin() const { return fMargin; }
    void SetMargin(int value) { fMargin = value; }
    int TabWidth() const { return fTabWidth; }
    // The editor's tab width; below 1 counts as 1.
    void SetTabWidth(int value) { fTabWidth = std::max(1, value); }
    // The columns of a row of the page: the text width over the width of a
    // character of the font at its size (at least 8).
    int RowColumns() const;
    // Only the ttfamily block, without the document around it.
    bool CreateTeXFragment() const { return fCreateTeXFragment; }
    void SetCreateTeXFragment(bool value) { fCreateTeXFragment = value; }
    bool PageStyleEmpty() const { return fPageStyleEmpty; }
    void SetPageStyleEmpty(bool value) { fPageStyleEmpty = value; }

    QString GetFormatName() const override { return QStringLiteral("TeX"); }
    TVeEncodings SupportedEncodings() const override { return TVeEncodings().set(seUTF8); }
    bool UseBom() const override { return false; }
    QString ReplaceReservedChar(QChar ch) const override;

    // "r,g,b", each component over 255 with two significant digits.
    static QString ColorToTeX(TColor color);
    // Digits 1-9 become A-I and 0 becomes Z; anything but ASCII letters is dropped.
    static QString MakeValidName(const QString &name);
    // "\newcommand{\Name}[1]{...#1...}" for one attribute.
    QString AttriToCommand(const TVeHighlighterAttributes &attri, const QString &uniqueName) const;

protected:
    void FormatAttributeDone(bool, bool, TFontStyles) override {}
    void FormatAttributeInit(bool, bool, TFontStyles) override {}
    void FormatAfterLastAttribute() override {}
    void FormatBeforeFirstAttribute(bool, bool, TFontStyles) override {}
    void FormatToken(QStringView token) override;
    void FormatRawToken(QStringView token) override;
    void FormatNewLine() override;
    QString GetHeader() override;
    QString GetFooter() override;
    void SetTokenAttribute(TVeHighlighterAttributes *attri) override;
    void StartExport() override;

private:
    QString GetNewCommands() const;
    // Whether the attribute's command does anything (style, colour, background).
    bool HasLook(const TVeHighlighterAttributes &attri) const;
    // "\Name{" of the remembered attribute.
    QByteArrayView Command();
    void OpenCommand();
    // Writes "\\LA{key}" for fLatinKey, after its definition where it is
    // the first; restRoom: the room the rest of the token needs.
    char *PutLatin(char *out, qsizetype restRoom);
    // The same for a letter of another script with marks set on it: its
    // definition prints the letter in its own box.
    char *PutMarked(char *out, char16_t letter, qsizetype restRoom);

    int fMargin = 2;
    int fTabWidth = 2;
    bool fCreateTeXFragment = false;
    bool fPageStyleEmpty = false;
    TVeHighlighterAttributes *fAttri = nullptr;
    TExportAttributeTexts fCommands;
    // The command of fAttri, looked up when the attribute changes.
    QByteArrayView fCommand;
    // The column of the next character in the row, and the row's width.
    int fColumn = 0;
    int fRowColumns = 80;
    // The Latin letters (with the marks on them) defined so far.
    QByteArray fLatinKey;
    std::set<QByteArray> fLatinKeys;
};
