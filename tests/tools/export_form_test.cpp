// The export dialog: the extension follows the format, the overwrite question,
// file and clipboard targets, and a file error reported with the dialog left open.

#include "tools/ExportForm.h"

#include "highlight/support/FullPhpHtmlMulti.h"
#include "settings/MessageBoxes.h"
#include "text/UnicodeStringList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

namespace export_form_test {

namespace {

// Fixture that sends every message box to a recorder answering with Answer, and builds a two-line
// PHP document whose file name lies in a temporary folder.
class ExportFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The previous presenter is kept so TearDown can restore it; each message is recorded with
        // its kind and text, and the returned Answer is the reply, so a test sets Answer before
        // clicking Export.
        m_previous = SetMessagePresenter([this](TMessageKind kind, const QString &text, const QString &) {
            Messages.push_back({kind, text});
            return Answer;
        });
        // The lines carry characters that HTML must escape (< and &) and a non-ASCII é, which the
        // RTF test expects as \'e9.
        Lines.Add(QStringLiteral("<p><?php echo \"a<b&c\"; ?></p>"));
        Lines.Add(QStringLiteral("<?php $x = 1; // caf\u00e9 ?>"));
        // report.php is never created; the form builds the export name from it by swapping the
        // extension, so report.php becomes report.html with the HTML format.
        Source.LocalFile = Dir.filePath(QStringLiteral("report.php"));
        Source.Lines = &Lines;
        Source.Highlighter = Php.Highlighter;
        Source.Schemes = {{QStringLiteral("PHP_HTML_XML_CSS_JS"), Php.Highlighter}};
        // Cleared so that checks for an empty clipboard see only what the current test copied.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override { SetMessagePresenter(m_previous); }

    // Returns an empty array when the file cannot be opened, so a missing file compares equal to
    // empty content.
    QByteArray Read(const QString &name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    struct TMessage {
        TMessageKind Kind;
        QString Text;
    };
    std::vector<TMessage> Messages;
    // With mrYes as the default, overwrite questions are accepted unless a test changes Answer.
    int Answer = mrYes;
    QTemporaryDir Dir;
    TUnicodeStringList Lines;
    hlcheck::TFullPhpHtmlMulti Php;
    TExportSource Source;

private:
    TMessagePresenter m_previous;
};

} // namespace

TEST_F(ExportFormTest, FormatSwitchesTheExtension)
{
    TExportForm form(Source);
    EXPECT_EQ(form.FileName->text(), Dir.filePath(QStringLiteral("report.html")));
    EXPECT_EQ(form.SyntaxScheme->currentText(), QStringLiteral("PHP+HTML+XML+CSS+JS"));
    // The format constants are used directly as combo box indices.
    form.ExportFormat->setCurrentIndex(TExportForm::efTeX);
    EXPECT_EQ(form.FileName->text(), Dir.filePath(QStringLiteral("report.tex")));
    form.ExportFormat->setCurrentIndex(TExportForm::efRTF);
    EXPECT_EQ(form.FileName->text(), Dir.filePath(QStringLiteral("report.rtf")));
    form.ExportFormat->setCurrentIndex(TExportForm::efHTML);
    EXPECT_EQ(form.FileName->text(), Dir.filePath(QStringLiteral("report.html")));
    // The name is read-only, so the format choice is the only thing that changes it.
    EXPECT_TRUE(form.FileName->isReadOnly());
}

TEST_F(ExportFormTest, ExportsTheDocumentToTheFile)
{
    TExportForm form(Source);
    form.ExportFormat->setCurrentIndex(TExportForm::efRTF);
    form.ExportButton->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const QByteArray rtf = Read(Dir.filePath(QStringLiteral("report.rtf")));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(rtf.contains("caf\\'e9"));
    // The RTF file is compared byte for byte with a fresh export of the same lines into the
    // exporter's memory buffer.
    TVeCustomExporter &rtfExporter = form.Exporter(TExportForm::efRTF);
    ASSERT_TRUE(rtfExporter.ExportAll(Lines));
    EXPECT_EQ(rtf, rtfExporter.Buffer().toByteArray());
    // HTML goes into the file in pieces: the same bytes as the export held in memory.
    form.ExportFormat->setCurrentIndex(TExportForm::efHTML);
    form.ExportButton->click();
    TVeCustomExporter &htmlExporter = form.Exporter(TExportForm::efHTML);
    ASSERT_TRUE(htmlExporter.ExportAll(Lines));
    EXPECT_EQ(Read(Dir.filePath(QStringLiteral("report.html"))), htmlExporter.Buffer().toByteArray());
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ExportFormTest, ClipboardOnlyStillAsksAboutTheFileAndLeavesIt)
{
    const QString existing = Dir.filePath(QStringLiteral("report.html"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    TExportForm form(Source);
    form.ExportToFile->setChecked(false);
    form.ExportToClipboard->setChecked(true);

    // Answering No keeps the dialog open with nothing copied; the later Yes accepts and fills the
    // clipboard, yet the file stays "old" because the file target is off.
    Answer = mrNo;
    form.ExportButton->click();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, TMessageKind::mkQuestionDefaultNo) << "Enter keeps the file";
    EXPECT_EQ(Messages[0].Text, QStringLiteral("A file named %1 already exists.\r\nDo you wish to overwrite it?")
                                    .arg(existing));
    // A result of 0 means the dialog was neither accepted nor rejected.
    EXPECT_EQ(form.result(), 0); // still open
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

    Answer = mrYes;
    form.ExportButton->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Read(existing), QByteArray("old"));
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    EXPECT_TRUE(text.contains(QStringLiteral("a&lt;b&amp;c")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("</html>")));
}

TEST_F(ExportFormTest, FileErrorIsReportedAndTheDialogStaysOpen)
{
    // The folders above the file do not exist, so creating the export file fails.
    Source.LocalFile = Dir.filePath(QStringLiteral("missing/folder/report.php"));
    TExportForm form(Source);
    form.ExportButton->click();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, TMessageKind::mkError);
    EXPECT_TRUE(Messages[0].Text.startsWith(QStringLiteral("Cannot create file"))) << Messages[0].Text.toStdString();
    EXPECT_EQ(form.result(), 0);
    // The failed export leaves no file behind.
    EXPECT_FALSE(QFile::exists(form.FileName->text()));
}

TEST_F(ExportFormTest, AnEmptyDocumentExportsNothing)
{
    TUnicodeStringList empty;
    // A single empty line counts as an empty document: the dialog stays open and neither a file
    // nor clipboard text is produced.
    empty.Add(QString());
    Source.Lines = &empty;
    TExportForm form(Source);
    form.ExportToClipboard->setChecked(true);
    form.ExportButton->click();
    EXPECT_EQ(form.result(), 0);
    EXPECT_FALSE(QFile::exists(form.FileName->text()));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

} // namespace export_form_test
