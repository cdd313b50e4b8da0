/*
 * Two print destinations sit behind one interface: a PDF file and a printer. Between Begin and End
 * the PDF output has QPdfWriter write into an in-memory buffer, and only End hands those bytes to
 * SaveFile; Abort or destruction during a job drops them. With no printer, the PDF output takes
 * its resolution, geometry and margins from the default sheet of TVeEditPrinterInfo. The printer
 * output passes each step on to the QPrinter it refers to.
 */
#include "print/VePrintOutput.h"

#include "print/VeEditPrinterInfo.h"
#include "text/VeError.h"
#include "text/VeFileSave.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>

TVePdfOutput::TVePdfOutput(const QString &fileName, int resolution) : m_fileName(fileName), m_resolution(resolution)
{
}

std::unique_ptr<TVePdfOutput> TVePdfOutput::WithoutPrinter(const QString &fileName)
{
    TVeEditPrinterInfo sheet;
    sheet.FillDefault();
    // The resolution is the default sheet's horizontal dots per inch, so the writer and the layout
    // use one scale.
    auto output = std::make_unique<TVePdfOutput>(fileName, sheet.GetXPixPrInch());
    output->m_withoutPrinter = true;
    return output;
}

void TVePrintOutput::ReadGeometry(TVeEditPrinterInfo &info)
{
    info.UpdateFrom(Device());
}

void TVePdfOutput::ReadGeometry(TVeEditPrinterInfo &info)
{
    if (m_withoutPrinter)
        info.FillDefault();
    else
        TVePrintOutput::ReadGeometry(info);
}

TVePdfOutput::~TVePdfOutput()
{
    // m_file is set only from a successful Begin until End or Abort, so a job still open here is
    // abandoned without saving.
    if (m_file)
        Abort();
}

bool TVePdfOutput::Begin(const QString &jobTitle)
{
    // A folder that takes no file fails the job before it is laid out.
    const QFileInfo target(m_fileName);
    if (!target.absoluteDir().exists()) {
        m_error = QStringLiteral("The folder \"%1\" does not exist.").arg(target.absolutePath());
        m_writer = std::make_unique<QPdfWriter>(QString()); // a device is still needed for the caller's bookkeeping
        return false;
    }
    m_bytes.clear();
    m_file = std::make_unique<QBuffer>(&m_bytes);
    m_file->open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(m_file.get());
    m_writer->setResolution(m_resolution);
    m_writer->setPageSize(QPageSize(QPageSize::A4));
    if (m_withoutPrinter) {
        // The painter starts at the printable area, as on a printer.
        TVeEditPrinterInfo sheet;
        sheet.FillDefault();
        // Gutters are in device dots. At 300 dpi one dot is 25.4 / 300 ≈ 0.0847 mm, so a 60-dot
        // gutter becomes about 5.08 mm.
        const double mm = 25.4 / m_resolution;
        m_writer->setPageMargins(QMarginsF(sheet.GetLeftGutter() * mm, sheet.GetTopGutter() * mm,
                                           sheet.GetRightGutter() * mm, sheet.GetBottomGutter() * mm),
                                 QPageLayout::Millimeter);
    }
    m_writer->setTitle(jobTitle);
    m_writer->setCreator(QStringLiteral("Vantora"));
    return true;
}

QPagedPaintDevice &TVePdfOutput::Device()
{
    // Device may be asked for before Begin or after End, so a writer with no file name is made and
    // a reference can always be returned.
    if (!m_writer)
        m_writer = std::make_unique<QPdfWriter>(QString());
    return *m_writer;
}

// False when no writer exists (after End or Abort) or when the writer cannot start a page.
bool TVePdfOutput::NewSheet() { return m_writer && m_writer->newPage(); }

bool TVePdfOutput::End()
{
    if (!m_file)
        return false;
    m_writer.reset(); // flushes the document into the buffer
    // The buffer is released only after the writer, which still writes into it while it is
    // destroyed.
    m_file.reset();
    bool ok = false;
    try {
        // The lambda reports success only when the whole byte array was written. An EVeClassError
        // thrown while saving becomes the error string, and End returns false.
        ok = SaveFile(m_fileName, [this](QIODevice &out) { return out.write(m_bytes) == m_bytes.size(); });
    } catch (const EVeClassError &error) {
        m_error = error.Message();
    }
    // The bytes are dropped whether saving succeeded or not.
    m_bytes.clear();
    return ok;
}

void TVePdfOutput::Abort()
{
    m_writer.reset();
    m_file.reset();
    m_bytes.clear();
}

bool TVePrinterOutput::Begin(const QString &jobTitle)
{
    m_printer.setDocName(jobTitle);
    // The engine makes the copies itself.
    m_printer.setCopyCount(1);
    if (!m_printer.isValid()) {
        m_error = QStringLiteral("No printer is available.");
        return false;
    }
    return true;
}

QPagedPaintDevice &TVePrinterOutput::Device() { return m_printer; }

bool TVePrinterOutput::NewSheet() { return m_printer.newPage(); }

// Success is judged only from the printer state: an Error state fails the job.
bool TVePrinterOutput::End() { return m_printer.printerState() != QPrinter::Error; }

void TVePrinterOutput::Abort() { m_printer.abort(); }
