#pragma once
// TVeExporterRTF: an RTF document with a colour table of the colours used, in
// first-use order, and character formatting per attribute change. The output
// is plain ASCII: characters above U+007F are written as \'hh or \uN?.

#include "export/VeCustomExporter.h"

#include <vector>

class TVeExporterRTF : public TVeCustomExporter
{
public:
    TVeExporterRTF();

    QString GetClipboardFormat() const override { return QStringLiteral("text/rtf"); }
    QString GetFormatName() const override { return QStringLiteral("RTF"); }
    TVeEncodings SupportedEncodings() const override { return TVeEncodings().set(seUTF8); }
    bool UseBom() const override { return false; }
    QString ReplaceReservedChar(QChar ch) const override;
    void Clear() override;

    // "\redR\greenG\blueB;"
    static QString ColorToRTF(TColor color);
    // The colour's index in the colour table; a new colour is appended.
    int GetColorIndex(TColor color);

protected:
    void FormatAttributeDone(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) override;
    void FormatAttributeInit(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) override;
    void FormatAfterLastAttribute() override {}
    void FormatBeforeFirstAttribute(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) override;
    void FormatRawToken(QStringView token) override;
    void FormatNewLine() override;
    QString GetHeader() override;
    QString GetFooter() override { return QStringLiteral("}"); }
    void StartExport() override;
    // The colour table lists the colours the body used.
    bool HeaderNeedsBody() const override { return true; }

private:
    void AddControlWord(const char *word, int number = -1);

    std::vector<TColor> fColors;
    bool fAttributesChanged = false;
};
