#pragma once
// TVeExporterHTML: an XHTML 1.0 Strict document with a style sheet of one class
// per highlighter attribute and one span per run of equally formatted tokens.
// The document declares its encoding; characters the encoding cannot carry
// become character references, and characters XML forbids (controls other
// than tab, CR and LF, lone surrogates, U+FFFE, U+FFFF) become U+FFFD, so the
// output is always well-formed.

#include "export/ExportAttributeTexts.h"
#include "export/VeCustomExporter.h"

#include <QByteArray>

class TVeExporterHTML : public TVeCustomExporter
{
public:
    TVeExporterHTML();

    // Only the pre block, without the document around it.
    bool CreateHTMLFragment() const { return fCreateHTMLFragment; }
    void SetCreateHTMLFragment(bool value) { fCreateHTMLFragment = value; }

    QString GetClipboardFormat() const override { return QStringLiteral("text/html"); }
    QString GetFormatName() const override { return QStringLiteral("HTML"); }
    // UTF-8, both UTF-16 forms, and ANSI (the configured 8-bit code page).
    TVeEncodings SupportedEncodings() const override;
    bool UseBom() const override { return Encoding() == seUTF16LE || Encoding() == seUTF16BE; }
    QString ReplaceReservedChar(QChar ch) const override;

    // The text with markup characters escaped, as the document writes it.
    QString EscapeText(QStringView text) const;
    // "#RRGGBB".
    static QString ColorToHTML(TColor color);
    // Lower case; "." and "_" become "-"; anything but "-", digits and a-z is dropped.
    static QString MakeValidName(const QString &name);
    // The charset name the document declares.
    QString CharsetName() const;

protected:
    void FormatAttributeDone(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) override;
    void FormatAttributeInit(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) override;
    void FormatAfterLastAttribute() override;
    void FormatBeforeFirstAttribute(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) override;
    void FormatRawToken(QStringView token) override;
    void FormatNewLine() override { AddNewLine(); }
    QString GetHeader() override;
    QString GetFooter() override;
    void SetTokenAttribute(TVeHighlighterAttributes *attri) override;
    void StartExport() override { fSpanTags.Clear(); }

private:
    // The escape of the unit at c when it needs one (and how many units it
    // takes); false for a unit written as it stands. [begin, end) is the text
    // around it (the line, for a token), where a surrogate finds its partner.
    bool Escape(const char16_t *c, const char16_t *begin, const char16_t *end, QString &escape,
                int &consumed) const;
    // Writes a token whose units the encoding carries with at most the markup
    // escapes, in one pass; false (nothing written) for any other token.
    bool PutTokenDirect(const char16_t *p, qsizetype n);
    QString FullHeader();
    void StartSpan();

    bool fCreateHTMLFragment = false;
    TVeHighlighterAttributes *fAttri = nullptr;
    TExportAttributeTexts fSpanTags;
};
