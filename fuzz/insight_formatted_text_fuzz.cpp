// Feeds any bytes, as UTF-8, to the formatted-text parser, the stripping, the
// measuring with columns and images, and the parameter list: none may fail,
// and the plain text never holds more characters than the input.

#include "insight/FormattedText.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

class CountingCanvas : public TFormatCanvas
{
public:
    int TextWidth(QStringView text) override { return int(text.size()); }
    void TextOut(int, int, QStringView) override {}
    TFontStyles FontStyle() const override { return m_style; }
    void SetFontStyle(TFontStyles style) override { m_style = style; }
    void SetFontColor(TColor) override {}
    void Save() override {}
    void Restore() override {}

private:
    TFontStyles m_style;
};

class Images : public TFormatImages
{
public:
    int ImageWidth() const override { return 3; }
    void DrawImage(TFormatCanvas &, int, int, int) const override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (StripFormatCommands(text).size() > text.size())
        std::abort();
    CountingCanvas canvas;
    Images images;
    const TProposalColumns columns{TProposalColumn{}, TProposalColumn{}};
    (void)FormattedTextWidth(canvas, text, columns, &images);
    (void)FormattedTextOut(canvas, QRect(0, 0, 200, 20), text, true, columns, nullptr);
    (void)FormatParamList(text, int(size % 5) - 1);
    return 0;
}
