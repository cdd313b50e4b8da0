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
    QString ErrorString() const { return m_error; }

protected:
    QString m_error;
};

class TVePdfOutput : public TVePrintOutput
{
public:
    TVePdfOutput(const QString &fileName, int resolution = 300);
    ~TVePdfOutput() override;
    bool Begin(const QString &jobTitle) override;
    QPagedPaintDevice &Device() override;
    bool NewSheet() override;
    bool End() override;
    void Abort() override;

private:
    QString m_fileName;
    int m_resolution;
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
