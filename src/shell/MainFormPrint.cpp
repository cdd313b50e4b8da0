// The print commands of the main window: print through the system's print
// dialog (with printing to a PDF file), the print preview in full-window
// mode, and the page setup dialog.
#include "editor/CustomVeEdit.h"
#include "print/PageSetupForm.h"
#include "print/PrintPreviewForm.h"
#include "print/VeEditPrint.h"
#include "print/VePrintOutput.h"
#include "settings/Configuration.h"
#include "settings/MessageBoxes.h"
#include "shell/CustomMainForm.h"
#include "shell/EditorForm.h"
#include "controls/FillParent.h"

#include <QEvent>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

TVePrintFont PrintFontOf(const QFont &font)
{
    TVePrintFont result;
    result.Name = font.family();
    result.Pitch = font.fixedPitch() ? fpFixed : fpDefault;
    result.SetSize(font.pointSize() > 0 ? font.pointSize() : 10);
    return result;
}

} // namespace

void TCustomMainForm::PreparePrint(bool fileNameTitle)
{
    TEditorForm *frame = GetActiveFrame();
    TCustomVeEdit *editor = GetActiveEditor();
    if (!frame || !editor)
        return;
    TVeEditPrint &print = CodePrint();
    print.TabWidth = editor->TabWidth();
    print.SetFont(PrintFontOf(editor->Font()));
    print.SetHighlighter(editor->Highlighter());
    // The empty line after a final line break is no line of the file: it is
    // not printed (nor numbered).
    QStringList lines;
    const TVeEditStringList *buffer = editor->Lines();
    int count = buffer->GetCount();
    if (count > 1 && buffer->Get(count - 1).isEmpty())
        --count;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(buffer->Get(i));
    print.SetLines(lines);
    print.SetSelection(editor->SelAvail(), editor->BlockBegin(), editor->BlockEnd(), editor->SelectionMode());
    // The name, not the caption: the mark of a modified document is no part of it.
    const QString name = frame->DocumentName();
    print.Title = fileNameTitle ? name.mid(name.lastIndexOf(u'/') + 1) : name;
}

void TCustomMainForm::ExecPrint()
{
    if (!GetActiveEditor())
        return;
    PreparePrint(false);
    TVeEditPrint &print = CodePrint();
    QPrinter printer(QPrinter::HighResolution);
    // Without a printer, "Print to file" is what there is; it writes the sheet
    // the preview shows.
    const bool withoutPrinter = QPrinterInfo::availablePrinterNames().isEmpty();
    if (withoutPrinter)
        printer.setOutputFormat(QPrinter::PdfFormat);
    int pages = 1;
    try {
        if (withoutPrinter)
            print.PrinterInfo().FillDefault();
        else
            print.PrinterInfo().UpdateFrom(printer);
        pages = print.GetPageCount();
    } catch (const EVeError &e) {
        Error(e.Message());
        return;
    }
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, pages);
    dialog.setFromTo(1, pages);
    if (dialog.exec() != QDialog::Accepted)
        return;
    print.Copies = printer.copyCount();
    std::unique_ptr<TVePrintOutput> output;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        output = withoutPrinter ? TVePdfOutput::WithoutPrinter(printer.outputFileName())
                                : std::make_unique<TVePdfOutput>(printer.outputFileName(), printer.resolution());
    else
        output = std::make_unique<TVePrinterOutput>(printer);
    const bool range = dialog.printRange() == QAbstractPrintDialog::PageRange;
    const bool ok = range ? print.PrintRange(*output, dialog.fromPage(), dialog.toPage()) : print.Print(*output);
    if (!ok && !print.ErrorString().isEmpty())
        Error(print.ErrorString());
}

void TCustomMainForm::ExecPrintPreview()
{
    if (!GetActiveEditor() || TPrintPreviewForm::Current())
        return;
    PreparePrint(true);
    TVeEditPrint &print = CodePrint();
    const TVePrintFont font = PrintFontOf(GetActiveEditor()->Font());
    print.Header.SetDefaultFont(font);
    print.Footer.SetDefaultFont(font);
    print.PrinterInfo().UpdatePrinter();
    // Pages that cannot be laid out (stored margins that leave no room for
    // text) are said as File > Print says them, before the window changes.
    try {
        print.GetPageCount();
    } catch (const EVeError &e) {
        Error(e.Message());
        return;
    }
    SetKioskMode(true);
    auto *preview = new TPrintPreviewForm(&print, this);
    // The preview's Print (Ctrl+P) is the one while it is shown.
    acPrint->setEnabled(false);
    new TFillParent(preview, this);
    preview->OnCloseRequest = [this] { SetKioskMode(false); };
    preview->OnPageSetup = [this] { ExecPageSetup(); };
    preview->OnPrint = [this] {
        QPrinter printer(QPrinter::HighResolution);
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            ExecPrint();
            return;
        }
        TVePrinterOutput output(printer);
        if (!CodePrint().Print(output) && !CodePrint().ErrorString().isEmpty())
            Error(CodePrint().ErrorString());
    };
    connect(preview, &QObject::destroyed, this, [this] {
        acPrint->setEnabled(DocumentCount() > 0);
        SetKioskMode(false);
    });
    preview->show();
    preview->raise();
    preview->setFocus();
}

void TCustomMainForm::ExecPageSetup()
{
    // The room the margins leave is measured for the document they would
    // print: the one in the preview, else the active one.
    if (!TPrintPreviewForm::Current()) {
        if (GetActiveEditor())
            PreparePrint(false);
        else
            CodePrint().SetLines({});
    }
    TPageSetupForm dialog(CodePrint(), SettingsIni, this);
    dialog.exec();
}
