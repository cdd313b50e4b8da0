#pragma once
// TVeExporterTeX: a LaTeX document in UTF-8 (utf8 input encoding) with one
// command per highlighter attribute; every token is wrapped in the command of
// its attribute, and the characters TeX treats specially are escaped.

#include "export/ExportAttributeTexts.h"
#include "export/VeCustomExporter.h"

#include <QByteArray>

class TVeExporterTeX : public TVeCustomExporter
{
public:
    TVeExporterTeX();

    int Margin() const { return fMargin; }
    void SetMargin(int value) { fMargin = value; }
    int TabWidth() const { return fTabWidth; }
    void SetTabWidth(int value) { fTabWidth = value; }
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
    void FormatNewLine() override { AddLiteral("\\\\\r\n"); }
    QString GetHeader() override;
    QString GetFooter() override;
    void SetTokenAttribute(TVeHighlighterAttributes *attri) override;
    void StartExport() override { fCommands.Clear(); }

private:
    QString GetNewCommands() const;
    // "\Name{" of the remembered attribute.
    QByteArrayView Command();
    void OpenCommand();
    // Writes the command, the escaped token and the closing brace in one pass;
    // false (nothing written) for a token with a surrogate.
    bool PutTokenDirect(const char16_t *p, qsizetype n);

    int fMargin = 2;
    int fTabWidth = 2;
    bool fCreateTeXFragment = false;
    bool fPageStyleEmpty = false;
    TVeHighlighterAttributes *fAttri = nullptr;
    TExportAttributeTexts fCommands;
};
