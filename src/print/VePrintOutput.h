#pragma once
// Where a print job goes: a paged device with the four operations of a
// spooler (begin, new sheet, end, abort). The PDF output gathers the document
// and saves it through the program's save path when the job ends, so an
// aborted or failed job leaves no partial file and a file written over keeps
// its owner, mode and links.

#include <QByteArray>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPdfWriter;
class TVeEditPrinterInfo;
class QPrinter;
class QBuffer;

class TVePrintOutput
{
public:
    virtual ~TVePrintOutput() = default;
    // Opens the job; false with ErrorString() set when the device cannot start.
    virtual bool Begin(const QString &jobTitle) = 0;
    virtual QPagedPaintDevice &Device() = 0;
    virtual bool NewSheet() = 0;
    // Completes the job; false with ErrorString() set when the output could not be written.
    virtual bool End() = 0;
    virtual void Abort() = 0;
    // The page geometry the job is laid out in, once the job has begun: by
    // default that of the device.
    virtual void ReadGeometry(TVeEditPrinterInfo &info);
    QString ErrorString() const { return m_error; }

protected:
    QString m_error;
};

class TVePdfOutput : public TVePrintOutput
{
public:
    TVePdfOutput(const QString &fileName, int resolution = 300);
    // What printing writes where no printer is installed: the A4 sheet at 300
    // dots per inch that the printer geometry assumes without a printer
    // (TVeEditPrinterInfo::FillDefault), its unprintable strips as margins,
    // so that the pages break where the preview shows them.
    static std::unique_ptr<TVePdfOutput> WithoutPrinter(const QString &fileName);
    ~TVePdfOutput() override;
    bool Begin(const QString &jobTitle) override;
    QPagedPaintDevice &Device() override;
    bool NewSheet() override;
    bool End() override;
    void Abort() override;
    void ReadGeometry(TVeEditPrinterInfo &info) override;

private:
    QString m_fileName;
    int m_resolution;
    bool m_withoutPrinter = false;
    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
};

class TVePrinterOutput : public TVePrintOutput
{
public:
    explicit TVePrinterOutput(QPrinter &printer) : m_printer(printer) {}
    bool Begin(const QString &jobTitle) override;
    QPagedPaintDevice &Device() override;
    bool NewSheet() override;
    bool End() override;
    void Abort() override;

private:
    QPrinter &m_printer;
};
