// Until the main window exists, the program is a viewer: each file named on
// the command line opens in its own editor tab, highlighted as HTML with
// embedded PHP, XML, JavaScript and CSS. With VANTORA_SCREENSHOT=path.png set, the window is saved to
// that picture a second after it shows and the program ends.

#include "editor/CustomVeEdit.h"
#include "highlight/MultiSynRangeHandler.h"
#include "highlight/PhpHtmlMultiSyn.h"
#include "highlight/VeCssSyn.h"
#include "highlight/VeJScriptSyn.h"
#include "highlight/VeXMLSyn.h"
#include "highlight/VeHTMLSyn.h"
#include "highlight/VeMultiSyn.h"
#include "highlight/VePHPSyn.h"
#include "text/VeError.h"
#include "text/VeTextFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>

namespace {

// PHP, XML, JavaScript and CSS inside the HTML highlighter, shared by every tab.
struct Highlighters {
    Highlighters()
    {
        html = new TVeHTMLSyn(&multi);
        php = new TVePHPSyn(&multi);
        TPhpHtmlHighlighters parts;
        parts.Html = html;
        parts.Php = php;
        parts.Xml = new TVeXMLSyn(&multi);
        parts.JavaScript = new TVeJScriptSyn(&multi);
        parts.Css = new TVeCssSyn(&multi);
        ConfigurePhpHtmlMultiSyn(multi, parts);
        ranges.SetHereDocHL(php);
        ranges.Install(&multi);
    }
    ~Highlighters() { ranges.Uninstall(); }

    TVeMultiSyn multi;
    TVeHTMLSyn *html = nullptr;
    TVePHPSyn *php = nullptr;
    TMultiSynRangeHandler ranges;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantora"));
    const QStringList files = QApplication::arguments().mid(1);
    if (files.contains(QStringLiteral("--version"))) {
        QTextStream(stdout) << "Vantora " << QStringLiteral(VANTORA_VERSION) << '\n';
        return 0;
    }

    Highlighters highlighters;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vantora"));
    auto *tabs = new QTabWidget(&window);
    tabs->setDocumentMode(true);
    window.setCentralWidget(tabs);

    for (const QString &name : files) {
        auto *edit = new TVeEdit(tabs);
        try {
            bool withBOM = false;
            LoadFromFile(*edit->Lines(), name, withBOM);
        } catch (const std::exception &error) {
            QMessageBox::warning(&window, QStringLiteral("Vantora"), QString::fromUtf8(error.what()));
            delete edit;
            continue;
        }
        edit->Gutter()->SetShowLineNumbers(true);
        edit->Gutter()->SetAutoSize(true);
        edit->SetHighlighter(&highlighters.multi);
        edit->SetModified(false);
        tabs->addTab(edit, QFileInfo(name).fileName());
    }
    if (tabs->count() == 0)
        tabs->addTab(new TVeEdit(tabs), QStringLiteral("Untitled"));

    window.resize(1024, 700);
    window.show();
    if (auto *edit = dynamic_cast<TCustomVeEdit *>(tabs->currentWidget()))
        edit->SetFocus();

    const QString screenshot = qEnvironmentVariable("VANTORA_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(1000, &window, [&window, screenshot] {
            window.grab().save(screenshot);
            QApplication::quit();
        });
    }
    return QApplication::exec();
}
