/*
 * Builds the export dialog around three exporters, one per format, each given the same base
 * settings in the constructor (clWindow colour, no background, empty title, 10-point black font).
 * The widgets only collect choices. DoExport picks the exporter through Exporter and hands it the
 * source's font, tab width and chosen scheme. It then either streams straight into the file, or
 * builds the whole export in memory and saves it, copies it or both. Hints for the option widgets
 * reach the header label through the event filter. A format change rewrites the file name's
 * extension.
 */
#include "tools/ExportForm.h"

#include "export/VeExporterHTML.h"
#include "export/VeExporterRTF.h"
#include "export/VeExporterTeX.h"
#include "platform/VeError.h"
#include "settings/MessageBoxes.h"
#include "text/VeError.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Key of the dynamic property under which AddHint stores each widget's hint; eventFilter reads it
// back, and a widget without the property shows no hint.
const char *const kHintProperty = "exportHint";

// The system clipboard as the exporters see it.
class TSystemExportClipboard : public TVeExportClipboard
{
public:
    void SetText(const QString &text) override { QGuiApplication::clipboard()->setText(text); }
    void SetData(const QString &mimeType, const QByteArray &data, const QString &text) override
    {
        // The format data and a plain-text form travel in one QMimeData, so a paste target can
        // take whichever it understands; the clipboard takes ownership of the object.
        auto *mime = new QMimeData;
        mime->setData(mimeType, data);
        mime->setText(text);
        QGuiApplication::clipboard()->setMimeData(mime);
    }
};

// The name with its last extension replaced (or the extension added).
QString ChangeFileExt(const QString &name, const QString &extension)
{
    // A dot counts as an extension only after the last slash, so dots in folder names survive:
    // "/x/doc.txt" gives "/x/doc.html", while "/a.b/file" gives "/a.b/file.html".
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? name.left(dot) : name) + extension;
}

// "Text (*.a)|*.a|" pairs into the file dialog's ";;" form.
QString DialogFilter(const QString &filters)
{
    // Example: "Rich Text Format(*.rtf)|*.rtf|" splits into the pair "Rich Text Format(*.rtf)" and
    // "*.rtf", which becomes "Rich Text Format (*.rtf)". Masks joined by ';' become
    // space-separated, and a last text without masks is dropped by the i + 1 test.
    const QStringList parts = filters.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i];
        const qsizetype open = text.indexOf(QLatin1Char('('));
        if (open >= 0)
            text = text.left(open).trimmed();
        result << QStringLiteral("%1 (%2)").arg(text, QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return result.join(QStringLiteral(";;"));
}

} // namespace

TExportForm::TExportForm(const TExportSource &source, QWidget *parent)
    : QDialog(parent), m_source(source), m_html(std::make_unique<TVeExporterHTML>()),
      m_rtf(std::make_unique<TVeExporterRTF>()), m_tex(std::make_unique<TVeExporterTeX>())
{
    setWindowTitle(QStringLiteral("Export"));
    // Every exporter gets the same base settings, so switching format changes only the output
    // form.
    for (TVeCustomExporter *exporter : {static_cast<TVeCustomExporter *>(m_html.get()),
                                        static_cast<TVeCustomExporter *>(m_rtf.get()),
                                        static_cast<TVeCustomExporter *>(m_tex.get())}) {
        exporter->SetColor(clWindow);
        exporter->SetUseBackground(false);
        exporter->SetTitle(QString());
        TVeExportFont font;
        font.Size = 10; // 13 pixels
        font.Color = clBlack;
        exporter->SetFont(font);
    }
    // Browse joins this filter with the HTML and TeX exporters' DefaultFilter values.
    m_rtf->SetDefaultFilter(QStringLiteral("Rich Text Format(*.rtf)|*.rtf"));

    auto *header = new QWidget(this);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    auto *headerLayout = new QVBoxLayout(header);
    auto *headerTitle = new QLabel(QStringLiteral("Export Syntax Highlighted Code"), header);
    QFont bold = headerTitle->font();
    bold.setBold(true);
    headerTitle->setFont(bold);
    HeaderComment = new QLabel(header);
    headerLayout->addWidget(headerTitle);
    headerLayout->addWidget(HeaderComment);

    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    ExportToFile = new QCheckBox(QStringLiteral("Export To File"), options);
    ExportToFile->setChecked(true);
    ExportToClipboard = new QCheckBox(QStringLiteral("Export To Clipboard"), options);
    FileName = new QLineEdit(options);
    FileName->setReadOnly(true);
    BrowseButton = new QPushButton(QStringLiteral("..."), options);
    ExportFormat = new QComboBox(options);
    // The item order must match TExportFormat, since DoExport casts the index to the enum and
    // DoExportFormatChange uses it to index its extension table.
    ExportFormat->addItems({QStringLiteral("HTML"), QStringLiteral("Rich Text Format (RTF)"), QStringLiteral("(La)TeX")});
    SyntaxScheme = new QComboBox(options);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(FileName, 1);
    fileRow->addWidget(BrowseButton);
    auto *form = new QFormLayout(options);
    form->addRow(ExportToFile);
    form->addRow(ExportToClipboard);
    form->addRow(QStringLiteral("File Name"), fileRow);
    form->addRow(QStringLiteral("Export Format"), ExportFormat);
    form->addRow(QStringLiteral("Syntax Scheme"), SyntaxScheme);

    auto *buttons = new QDialogButtonBox(this);
    ExportButton = buttons->addButton(QStringLiteral("Export"), QDialogButtonBox::AcceptRole);
    CloseButton = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    ExportButton->setDefault(true);
    connect(ExportButton, &QPushButton::clicked, this, [this] { DoExport(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(BrowseButton, &QPushButton::clicked, this, [this] { Browse(); });
    connect(ExportFormat, &QComboBox::currentIndexChanged, this, [this] { DoExportFormatChange(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(options);
    layout->addWidget(buttons);

    // Each hint doubles as the widget's tooltip and as the header text on focus or hover.
    AddHint(ExportToFile, QStringLiteral("Export syntax highlighted code to specified file"));
    AddHint(ExportToClipboard, QStringLiteral("Export syntax highlighted code to clipboard"));
    AddHint(FileName, QStringLiteral("Select the filename for exported code"));
    AddHint(ExportFormat, QStringLiteral("Select output format"));
    AddHint(SyntaxScheme, QStringLiteral("Select the syntax highlighting scheme"));

    // FormCreate: the document's name as .html, the schemes with the active one selected.
    if (!m_source.LocalFile.isEmpty())
        FileName->setText(ChangeFileExt(QFileInfo(m_source.LocalFile).absoluteFilePath(), QStringLiteral(".html")));
    // HTML first, matching the ".html" the file name was given just above.
    ExportFormat->setCurrentIndex(efHTML);
    for (const auto &[name, highlighter] : m_source.Schemes) {
        // Each '_' in a component name is shown as '+'. Items are added in Schemes order, so the
        // combo index is also the Schemes index that DoExport uses.
        SyntaxScheme->addItem(QString(name).replace(QLatin1Char('_'), QLatin1Char('+')));
        // The scheme whose highlighter is the document's own is selected; if several match, the
        // last one wins.
        if (highlighter == m_source.Highlighter)
            SyntaxScheme->setCurrentIndex(SyntaxScheme->count() - 1);
    }
    // A document without highlighter starts on the first scheme: the exporters need one.
    if (SyntaxScheme->currentIndex() < 0 && SyntaxScheme->count() > 0)
        SyntaxScheme->setCurrentIndex(0);
    // With no schemes, Export stays disabled, since DoExport would have no highlighter to give.
    ExportButton->setEnabled(SyntaxScheme->count() > 0);
}

TExportForm::~TExportForm() = default;

// Values outside the enum fall through to HTML, so every call yields an exporter.
TVeCustomExporter &TExportForm::Exporter(TExportFormat format) const
{
    switch (format) {
    case efRTF:
        return *m_rtf;
    case efTeX:
        return *m_tex;
    case efHTML:
        break;
    }
    return *m_html;
}

void TExportForm::AddHint(QWidget *widget, const QString &hint)
{
    widget->setProperty(kHintProperty, hint);
    widget->setToolTip(hint);
    widget->installEventFilter(this);
}

// Hints show on keyboard focus or mouse entry; the event always goes on to the base filter, so the
// widgets behave as usual.
bool TExportForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::Enter) {
        const QVariant hint = watched->property(kHintProperty);
        if (hint.isValid())
            DoShowHint(hint.toString());
    }
    return QDialog::eventFilter(watched, event);
}

void TExportForm::DoShowHint(const QString &hint)
{
    HeaderComment->setText(hint);
    HeaderComment->parentWidget()->update();
}

void TExportForm::DoExportFormatChange()
{
    static const char *const extensions[] = {".html", ".rtf", ".tex"};
    const int index = ExportFormat->currentIndex();
    // An empty file name stays empty, so choosing a format never invents one. Example:
    // "/x/doc.html" switched to RTF becomes "/x/doc.rtf".
    if (index < 0 || index > efTeX || FileName->text().isEmpty())
        return;
    FileName->setText(ChangeFileExt(FileName->text(), QString::fromLatin1(extensions[index])));
}

void TExportForm::Browse()
{
    // Each exporter's filter ends in '|', so the string stays whole "text|masks" pairs; OnBrowse
    // gets it raw and the Qt dialog gets the ";;" form.
    const QString filters = m_html->DefaultFilter() + QLatin1Char('|') + m_rtf->DefaultFilter() + QLatin1Char('|') +
                            m_tex->DefaultFilter() + QLatin1Char('|');
    QString chosen;
    if (OnBrowse) {
        chosen = OnBrowse(FileName->text(), filters);
    } else {
        // No overwrite question here: DoExport asks through MayReplaceFile.
        chosen = QFileDialog::getSaveFileName(this, QString(), FileName->text(), DialogFilter(filters), nullptr,
                                              QFileDialog::DontConfirmOverwrite);
    }
    if (!chosen.isEmpty())
        FileName->setText(chosen);
}

void TExportForm::DoExport()
{
    const QString fileName = FileName->text();
    // The replace question comes before any other check, for any non-empty name; a declined answer
    // leaves the dialog open.
    if (!fileName.isEmpty() && !MayReplaceFile(fileName))
        return;
    const int scheme = SyntaxScheme->currentIndex();
    // An invalid scheme index or missing text ends the export silently with the dialog still open.
    if (scheme < 0 || scheme >= int(m_source.Schemes.size()) || !m_source.Lines)
        return;
    // Clamping keeps a stray combo index inside the enum before the cast.
    TVeCustomExporter &exporter = Exporter(TExportFormat(std::clamp(ExportFormat->currentIndex(), 0, int(efTeX))));
    exporter.SetFont(m_source.Font);
    // The tab width goes to the TeX exporter whichever format is chosen.
    m_tex->SetTabWidth(m_source.TabWidth);
    exporter.SetHighlighter(m_source.Schemes[std::size_t(scheme)].second);
    exporter.SetExportAsText(true);
    const bool toFile = ExportToFile->isChecked();
    // Export to file without a name does nothing.
    if (toFile && fileName.isEmpty())
        return;
    // Into the file only: straight into it in pieces, without the whole
    // export in memory.
    if (toFile && !ExportToClipboard->isChecked()) {
        // A false result leaves the dialog open without a message; either error type is reported
        // and also keeps it open.
        try {
            if (exporter.ExportAllToFile(*m_source.Lines, fileName))
                accept();
        } catch (const EVeError &e) {
            Error(e.Message());
        } catch (const EVeClassError &e) {
            Error(e.Message());
        }
        return;
    }
    if (!exporter.ExportAll(*m_source.Lines))
        return; // nothing to export
    // A failed save returns before the clipboard step, so the clipboard is untouched when the file
    // write fails.
    if (toFile) {
        try {
            exporter.SaveToFile(fileName);
        } catch (const EVeError &e) {
            Error(e.Message());
            return;
        } catch (const EVeClassError &e) {
            Error(e.Message());
            return;
        }
    }
    if (ExportToClipboard->isChecked()) {
        // A stack-held adaptor that lets the exporter reach the system clipboard for this one
        // copy.
        TSystemExportClipboard clipboard;
        exporter.CopyToClipboard(clipboard);
    }
    accept();
}
