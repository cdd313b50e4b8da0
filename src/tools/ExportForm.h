#pragma once
// TExportForm: the export dialog. The user picks the format (HTML, RTF, TeX),
// the syntax scheme and the target (a file, the clipboard or both); Export
// writes the whole text of the active document through the chosen exporter.

#include "export/VeCustomExporter.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TUnicodeStrings;
class TVeCustomHighlighter;
class TVeExporterHTML;
class TVeExporterRTF;
class TVeExporterTeX;

// What the dialog exports: the active document's file name, text, font and
// highlighter, and the highlighters to choose from (component name, object).
struct TExportSource {
    QString LocalFile;
    const TUnicodeStrings *Lines = nullptr;
    TVeCustomHighlighter *Highlighter = nullptr;
    TVeExportFont Font;
    int TabWidth = 8;
    std::vector<std::pair<QString, TVeCustomHighlighter *>> Schemes;
};

class TExportForm : public QDialog
{
public:
    TExportForm(const TExportSource &source, QWidget *parent = nullptr);
    ~TExportForm() override;

    // The formats in list order.
    enum TExportFormat { efHTML = 0, efRTF = 1, efTeX = 2 };

    // Renames the file to the extension of the selected format.
    void DoExportFormatChange();
    // Exports and closes the dialog; a declined overwrite, nothing to export or
    // a file error (reported) leaves it open.
    void DoExport();
    void DoShowHint(const QString &hint);

    QCheckBox *ExportToFile = nullptr;
    QCheckBox *ExportToClipboard = nullptr;
    QLineEdit *FileName = nullptr;
    QPushButton *BrowseButton = nullptr;
    QComboBox *ExportFormat = nullptr;
    QComboBox *SyntaxScheme = nullptr;
    QPushButton *ExportButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QLabel *HeaderComment = nullptr;

    // The browse dialog; tests replace it. Returns the chosen name, empty when cancelled.
    std::function<QString(const QString &current, const QString &filters)> OnBrowse;

    TVeCustomExporter &Exporter(TExportFormat format) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Browse();
    void AddHint(QWidget *widget, const QString &hint);

    TExportSource m_source;
    std::unique_ptr<TVeExporterHTML> m_html;
    std::unique_ptr<TVeExporterRTF> m_rtf;
    std::unique_ptr<TVeExporterTeX> m_tex;
};
