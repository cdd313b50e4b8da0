// A file as the compare loads and saves it: whatever its bytes, decoding them
// into lines and breaks and encoding those again gives the same bytes; a pane
// filled from it saves the same bytes too, and edits through the pane's editing
// keep its rows and line objects in step.

#include "compare/CodeEditCore.h"
#include "compare/CompareModel.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TCompareFile file;
    file.SetBytes(bytes);
    if (file.Lines.size() != qsizetype(file.Breaks.size()) || file.Keys.size() != file.Lines.size())
        std::abort();
    if (EncodeCompareLines(file, file.Lines, file.Breaks) != bytes)
        std::abort();
    // The keys are the lines in UTF-8, however they were made.
    for (qsizetype i = 0; i < file.Lines.size(); ++i)
        if (file.Keys[i] != file.Lines[i].toUtf8())
            std::abort();
    TCompareModel model;
    model.File[0] = file;
    TCodeEditCore pane;
    model.FillPane(0, pane);
    if (TCompareModel::PaneBytes(file, pane.Lines()) != bytes)
        std::abort();
    // A few edits driven by the first bytes.
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 16); ++i) {
        const int count = std::max(1, pane.Lines().Count());
        pane.SetCaretPt(QPoint(data[i] % 7, data[i] % count));
        switch (data[i] % 5) {
        case 0:
            pane.KeyPressWhileEditing(QChar(13));
            break;
        case 1:
            pane.KeyPressWhileEditing(QChar(8));
            break;
        case 2:
            pane.SetSelLength(data[i] % 13);
            pane.DeleteSelection();
            break;
        case 3:
            pane.SetSelection(QStringLiteral("a\r\nb"));
            break;
        default:
            pane.Undo();
            break;
        }
        const TLines &lines = pane.Lines();
        for (int r = 0; r < lines.Count(); ++r)
            if (lines.GetLineObj(r).Len != lines.Get(r).size() ||
                (r > 0 && lines.Offset(r) != lines.Offset(r - 1) + lines.GetLineObj(r - 1).Len + 2))
                std::abort();
    }
    return 0;
}
