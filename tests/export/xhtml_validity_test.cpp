// The HTML export of real PHP files, highlighted as the program highlights
// .php files, is valid XHTML 1.0 Strict: xmllint checks it against the DTD
// from the system's XML catalog, without network.

#include "common/TestPaths.h"

#include "export/VeExporterHTML.h"
#include "support/ExportFixture.h"
#include "text/UnicodeStringList.h"
#include "highlight/support/FullPhpHtmlMulti.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace xhtml_validity_test {

namespace {

// xmllint's verdict on the file: empty when valid.
QString Validate(const QString &file)
{
    QProcess lint;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XML_CATALOG_FILES"), QStringLiteral("/etc/xml/catalog"));
    lint.setProcessEnvironment(env);
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--valid"), QStringLiteral("--noout"),
                                           QStringLiteral("--nonet"), file});
    if (!lint.waitForFinished(120000))
        return QStringLiteral("xmllint did not finish");
    const QString errors = QString::fromUtf8(lint.readAllStandardError()).left(2000);
    return lint.exitCode() == 0 && errors.isEmpty() ? QString() : QStringLiteral("exit %1: %2").arg(lint.exitCode()).arg(errors);
}

void ExportAndValidate(const QString &phpFile, TVeEncoding encoding)
{
    TUnicodeStringList lines;
    lines.LoadFromFile(phpFile);
    ASSERT_GT(lines.GetCount(), 0) << phpFile.toStdString();
    hlcheck::TFullPhpHtmlMulti setup;
    TVeExporterHTML html;
    html.SetExportAsText(true);
    html.SetEncoding(encoding);
    html.SetUseBackground(true);
    html.SetTitle(QFileInfo(phpFile).fileName() + QStringLiteral(" <&>"));
    html.SetHighlighter(setup.Highlighter);
    ASSERT_TRUE(html.ExportAll(lines));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("export.html"));
    html.SaveToFile(out);
    EXPECT_EQ(Validate(out).toStdString(), "") << phpFile.toStdString() << " encoding " << int(encoding);
}

} // namespace

TEST(XhtmlValidity, ExportOfRealPhpFilesIsValidXhtml)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty() ||
        !QFileInfo::exists(QStringLiteral("/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-xhtml1-20020801/xhtml1-strict.dtd")))
        GTEST_FAIL() << "needs xmllint and the XHTML DTD (scripts/deps.sh test: libxml2-utils w3c-sgml-lib)";
    const QString page = FixturePath(QStringLiteral("page.php"));
    for (TVeEncoding encoding : {seUTF8, seUTF16LE, seUTF16BE})
        ExportAndValidate(page, encoding);
    // A large real file when the library is installed (php-tcpdf).
    const QString tcpdf = QStringLiteral("/usr/share/php/tcpdf/tcpdf.php");
    if (QFileInfo::exists(tcpdf))
        ExportAndValidate(tcpdf, seUTF8);
}

} // namespace xhtml_validity_test
