// The previews of the main window with the browser engine on the offscreen
// platform and the real PHP interpreter behind the built-in server: GET and
// POST previews, the source view, history, title and status, full-window
// mode, the temporary copy of an unsaved document, links to other sites, the
// external preview and the script parameters dialog.

#include "preview/BrowserFrame.h"
#include "preview/PixelRuler.h"
#include "shell/MainForm.h"

#include "editcore/VeEditorCommand.h"
#include "editor/CustomVeEdit.h"
#include "platform/Paths.h"
#include "settings/MessageBoxes.h"
#include "shell/ActiveProject.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "preview/ScriptParametersForm.h"
#include "shell/Startup.h"
#include "http/HttpModule.h"
#include "http/ServerStrings.h"
#include "common/TestPaths.h"
#include "common/Patience.h"
#include "tools/OutputForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <unistd.h>

namespace preview_test {

namespace {

// Before the application object exists: without a GPU the browser engine
// draws in software. Its sandbox, which refuses to run as root (as in CI), is
// the program's own business: the preview turns it off there.
[[maybe_unused]] const bool kEngineSetUp = [] {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Receives what the program hands to the system's browser.
class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl &url) { Urls.append(url); }
};

// A click of the mouse on an element of the page, as a user makes it (the
// browser skips history entries that scripts made without one).
void ClickElement(QWebEngineView *view, const QString &id)
{
    QVariant centre;
    bool done = false;
    view->page()->runJavaScript(
        QStringLiteral("(function(){const r = document.getElementById('%1').getBoundingClientRect();"
                       "return [r.left + r.width / 2, r.top + r.height / 2];})()")
            .arg(id),
        [&](const QVariant &result) {
            centre = result;
            done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs));
    const QVariantList xy = centre.toList();
    ASSERT_EQ(xy.size(), 2);
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(xy[0].toInt(), xy[1].toInt()));
}

QString PageText(QWebEnginePage *page)
{
    QString text;
    bool done = false;
    page->toPlainText([&](const QString &result) {
        text = result;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs));
    return text;
}

class PreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        m_previousPresenter = SetMessagePresenter([](TMessageKind, const QString &, const QString &) { return int(mrOk); });
        m_previousSaveQuestion = TEditorForm::SetSaveQuestion([](const QString &, const QString &) { return int(mrNo); });
        m_site = QDir(m_files.path()).filePath("site");
        // Deliberately loose markup: the source view must show these bytes, not the browser's rewrite of them.
        Write("show.php", "<?php header('Content-Type: text/html; charset=utf-8'); ?>\n"
                          "<HTML><title>Show <?= htmlspecialchars($_SERVER['REQUEST_METHOD']) ?></title>\n"
                          "<p id=out><?php foreach ($_REQUEST as $k => $v) echo htmlspecialchars(\"$k=$v;\"); ?>\n"
                          "<p id=raw>raw:<?= strlen(file_get_contents('php://input')) ?>\n");
        Write("a.php", "<?php echo '<title>Page A</title><a id=next href=\"b.php\">to B</a> '"
                       ". '<a id=away href=\"http://example.invalid/x\">away</a>';\n");
        Write("b.php", "<?php echo '<title>Page B</title><p>this is B';\n");
        Write("edit.php", "<?php echo '<title>Saved</title>saved text';\n");

        m_http = std::make_unique<THttpModule>(SourcePath(QStringLiteral("data")));
        m_http->OnLog = [](const std::string &) {};
        // Script and connection time-outs far above what a passing run needs.
        m_http->CgiRunner().SetTimeOut(kPatienceMs);
        m_http->Limits.HeadTimeOut = m_http->Limits.ReadTimeOut = m_http->Limits.WriteTimeOut = kPatienceMs;
        m_http->SettingsSource = [this] {
            return TServerSettings{m_site, QString::fromLatin1(kDefaultIndexFiles), QStringLiteral("/usr/bin/php-cgi"),
                                   QString::fromLatin1(kDefaultPhpFilter), QStringLiteral("127.0.0.1")};
        };
        m_http->SetDefaultPort(19700);
        ASSERT_TRUE(m_http->ActivateServer(true));
        HttpModule = m_http.get();

        m_form = std::make_unique<TMainForm>(ProgramFolder());
        m_module = std::make_unique<TEditorModule>();
        EditorModule = m_module.get();
        m_module->DataModuleCreate();
        // The test's project, set after the window's start-up has read the stored one.
        ActiveProject = TActiveProject();
        ActiveProject.Mode = hsmInternal;
        ActiveProject.LocalPath = m_site;
        ActiveProject.LocalURL = QStringLiteral("http://127.0.0.1");
        // The addresses handed to the desktop are caught by URL handlers.
        m_form->OnCheckDesktopProgram = [](const QUrl &) { return QString(); };
        m_form->resize(1000, 700);
        m_form->show();
    }

    void TearDown() override
    {
        if (m_form)
            for (TEditorForm *form : m_form->DocumentWindows())
                delete form->parentWidget();
        m_form.reset();
        EditorModule = nullptr;
        m_module.reset();
        HttpModule = nullptr;
        m_http.reset();
        SetMessagePresenter(m_previousPresenter);
        TEditorForm::SetSaveQuestion(m_previousSaveQuestion);
    }

    void Write(const QString &name, const QByteArray &content)
    {
        QDir().mkpath(m_site);
        QFile file(QDir(m_site).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    TEditorForm *Open(const QString &name) { return m_form->LoadFile(QDir(m_site).filePath(name)); }

    // Runs the command and waits until the page (and its source) is there.
    ::testing::AssertionResult Preview()
    {
        m_loaded = 0;
        m_form->acInternalPreview->trigger();
        if (!Frame())
            return ::testing::AssertionFailure() << "the preview made no pane";
        Frame()->OnLoadFinished = [this](bool ok) { m_loaded = ok ? 1 : -1; };
        return Loaded();
    }
    ::testing::AssertionResult WaitForLoad()
    {
        m_loaded = 0;
        return Loaded();
    }
    // The first page of a test also starts the browser engine's processes:
    // on a crowded machine that alone may take a minute.
    ::testing::AssertionResult Loaded()
    {
        QElapsedTimer clock;
        clock.start();
        if (!QTest::qWaitFor([this] { return m_loaded != 0; }, 2 * kPatienceMs))
            return ::testing::AssertionFailure() << "no page within " << clock.elapsed() / 1000
                                                 << " s; the pane says: " << Frame()->StatusText()->text().toStdString();
        if (m_loaded != 1)
            return ::testing::AssertionFailure() << "the page did not load (" << clock.elapsed() / 1000
                                                 << " s); the pane says: " << Frame()->StatusText()->text().toStdString()
                                                 << "; it shows " << Frame()->URLEdit()->text().toStdString();
        return ::testing::AssertionSuccess();
    }

    TBrowserFrame *Frame() const { return m_form->BrowserFrame; }
    QWebEngineView *View() const { return qobject_cast<QWebEngineView *>(Frame()->Browser()); }
    QString SourceText() const { return Frame()->Editor()->Text(); }

    QTemporaryDir m_config;
    QTemporaryDir m_files;
    QString m_site;
    std::unique_ptr<THttpModule> m_http;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TEditorModule> m_module;
    int m_loaded = 0;
    TMessagePresenter m_previousPresenter;
    TEditorForm::TSaveQuestion m_previousSaveQuestion;
};

TEST_F(PreviewTest, GetPreviewWithParametersShowsThePageItsSourceTitleAndStatus)
{
    TEditorForm *document = Open("show.php");
    ASSERT_NE(document, nullptr);
    document->RequestParameters = {QStringLiteral("name=J\u00fcrgen & Co"), QStringLiteral("x=\u20ac")};
    ASSERT_TRUE(Preview());

    // Full-window: the pane covers the main window, whose bars are hidden.
    EXPECT_TRUE(m_form->KioskMode());
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_EQ(Frame()->geometry(), m_form->rect());
    EXPECT_FALSE(m_form->menuBar()->isVisible());

    const QString expected = QStringLiteral("name=J\u00fcrgen & Co;x=\u20ac;");
    EXPECT_TRUE(PageText(View()->page()).contains(expected)) << PageText(View()->page()).toStdString();
    EXPECT_EQ(Frame()->TitlePanel()->text(), QStringLiteral("Show GET"));
    EXPECT_EQ(Frame()->StatusText()->text(), QStringLiteral("Done"));
    EXPECT_TRUE(Frame()->URLEdit()->text().contains(QStringLiteral("/show.php?name=J")));

    // The source is what the server sent, byte for byte: the browser would
    // have lower-cased the tags and closed the paragraphs.
    Frame()->TabBar()->setCurrentIndex(1);
    const QString source = SourceText();
    EXPECT_TRUE(source.startsWith(QStringLiteral("<HTML><title>Show GET</title>"))) << source.toStdString();
    EXPECT_TRUE(source.contains(QStringLiteral("<p id=out>name=J\u00fcrgen &amp; Co;x=\u20ac;"))) << source.toStdString();
    EXPECT_FALSE(source.contains(QStringLiteral("</p>")));
    EXPECT_TRUE(Frame()->Editor()->ReadOnly());
    EXPECT_FALSE(Frame()->SourceNote()->isVisible());

    // Closing ends the full-window mode and leaves a blank page.
    Frame()->CloseButton()->click();
    EXPECT_FALSE(m_form->KioskMode());
    EXPECT_FALSE(Frame()->isVisible());
    EXPECT_TRUE(m_form->menuBar()->isVisible());
}

TEST_F(PreviewTest, PostPreviewSendsTheFormBodyAsTyped)
{
    TEditorForm *document = Open("show.php");
    ASSERT_NE(document, nullptr);
    document->RequestMethod = rmPost;
    document->RequestParameters = {QStringLiteral("a=1"), QStringLiteral("b=x y")};
    ASSERT_TRUE(Preview());
    const QString text = PageText(View()->page());
    EXPECT_TRUE(text.contains(QStringLiteral("a=1;b=x y;"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("raw:9"))) << text.toStdString(); // "a=1&b=x+y", no NUL
    EXPECT_EQ(Frame()->TitlePanel()->text(), QStringLiteral("Show POST"));
    // The source view did not ask again (that would have run the POST twice).
    EXPECT_TRUE(SourceText().contains(QStringLiteral("<p id=raw>raw:9"))) << SourceText().toStdString();
    EXPECT_FALSE(Frame()->URLEdit()->text().contains(u'?'));
}

TEST_F(PreviewTest, HistoryLinksAndOtherSites)
{
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    ASSERT_NE(Open("a.php"), nullptr);
    ASSERT_TRUE(Preview());
    EXPECT_EQ(Frame()->TitlePanel()->text(), QStringLiteral("Page A"));
    EXPECT_FALSE(Frame()->BackwardButton()->isEnabled());

    // A link to another site goes to the system's browser; the preview stays.
    ClickElement(View(), QStringLiteral("away"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !catcher.Urls.isEmpty(); }, kPatienceMs));
    EXPECT_EQ(catcher.Urls.front(), QUrl(QStringLiteral("http://example.invalid/x")));
    EXPECT_EQ(Frame()->TitlePanel()->text(), QStringLiteral("Page A"));

    // A link on the site stays in the preview, with its own source.
    m_loaded = 0;
    ClickElement(View(), QStringLiteral("next"));
    ASSERT_TRUE(WaitForLoad());
    EXPECT_EQ(Frame()->TitlePanel()->text(), QStringLiteral("Page B"));
    EXPECT_TRUE(SourceText().contains(QStringLiteral("this is B")));
    EXPECT_TRUE(Frame()->BackwardButton()->isEnabled());
    EXPECT_FALSE(Frame()->ForwardButton()->isEnabled());

    m_loaded = 0;
    Frame()->BackwardButton()->click();
    ASSERT_TRUE(WaitForLoad());
    EXPECT_EQ(Frame()->TitlePanel()->text(), QStringLiteral("Page A"));
    EXPECT_TRUE(SourceText().contains(QStringLiteral("to B")));
    EXPECT_TRUE(Frame()->ForwardButton()->isEnabled());
    m_loaded = 0;
    Frame()->ForwardButton()->click();
    ASSERT_TRUE(WaitForLoad());
    EXPECT_EQ(Frame()->TitlePanel()->text(), QStringLiteral("Page B"));
    EXPECT_EQ(catcher.Urls.size(), 1);

    // An address typed into the box.
    m_loaded = 0;
    Frame()->URLEdit()->setText(QStringLiteral("http://127.0.0.1:%1/a.php").arg(m_http->DefaultPort()));
    QTest::keyClick(Frame()->URLEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitForLoad());
    EXPECT_EQ(Frame()->TitlePanel()->text(), QStringLiteral("Page A"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

TEST_F(PreviewTest, AnUnsavedDocumentIsPreviewedThroughACopyRemovedOnClose)
{
    TEditorForm *document = Open("edit.php");
    ASSERT_NE(document, nullptr);
    document->Editor->SelectAll();
    document->Editor->SetSelText(QStringLiteral("<?php echo '<title>Unsaved</title>', 'typed ', 6 * 7;\n"));
    ASSERT_TRUE(document->Editor->Modified());
    ASSERT_TRUE(Preview());
    EXPECT_TRUE(PageText(View()->page()).contains(QStringLiteral("typed 42")));
    const QString copy = m_form->PreviewTemporaryFile;
    EXPECT_TRUE(copy.endsWith(QStringLiteral("edit~tmp~.php"))) << copy.toStdString();
    EXPECT_TRUE(QFile::exists(copy));
    Frame()->CloseButton()->click();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(QFile::exists(QDir(m_site).filePath("edit.php")));
}

// The keys of the document commands pressed during the preview (after a
// click on a blank part of the page too) reach neither the hidden document
// nor its window; a field of the page takes its own keys.
TEST_F(PreviewTest, KeysDuringThePreviewLeaveTheHiddenDocumentAlone)
{
    Write("field.php", "<?php echo '<title>Field</title><p style=\"height:200px\">blank</p><input id=f>';\n");
    TEditorForm *document = Open("field.php");
    ASSERT_NE(document, nullptr);
    document->Editor->CommandProcessor(ecLineEnd, QChar());
    document->Editor->CommandProcessor(ecLineBreak, QChar());
    for (const QChar c : QStringLiteral("// typed"))
        document->Editor->CommandProcessor(ecChar, c);
    const QString typed = document->Editor->Text();
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    ASSERT_TRUE(Preview());

    QWidget *page = View()->focusProxy() ? View()->focusProxy() : View();
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(150, 60));
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::SHIFT | Qt::Key_Insert),
                                    QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_W),
                                    QKeySequence(Qt::Key_F9)})
        QTest::keySequence(page, keys);
    QApplication::processEvents();
    EXPECT_EQ(document->Editor->Text(), typed);
    EXPECT_EQ(m_form->DocumentWindows().size(), 1);
    EXPECT_TRUE(m_form->KioskMode());

    ClickElement(View(), QStringLiteral("f"));
    QTest::keySequence(page, QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    QString value;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            bool done = false;
            View()->page()->runJavaScript(QStringLiteral("document.getElementById('f').value"),
                                          [&](const QVariant &result) {
                                              value = result.toString();
                                              done = true;
                                          });
            (void)QTest::qWaitFor([&] { return done; }, kPatienceMs);
            return value == QStringLiteral("pasted");
        },
        kPatienceMs))
        << value.toStdString();
    EXPECT_EQ(document->Editor->Text(), typed);

    Frame()->CloseButton()->click();
    EXPECT_TRUE(m_form->acUndo->isEnabled());
    EXPECT_TRUE(m_form->acClose->isEnabled());
}

TEST_F(PreviewTest, PreviewSizesAndScreenshot)
{
    ASSERT_NE(Open("show.php"), nullptr);
    ASSERT_TRUE(Preview());
    QScrollArea *box = Frame()->ScrollBox();
    const int scrollBar = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int ruler = TPixelRuler::kThickness;
    // Sizes follow from layouts that run as events: the checks wait for them.
    const auto browserHeight = [&] { return std::min(600, box->height() - scrollBar - ruler); };
    Frame()->SetPreviewSize(3); // 800 x 600
    (void)QTest::qWaitFor(
        [&] { return Frame()->Browser()->width() == 800 && Frame()->Browser()->height() == browserHeight(); },
        kPatienceMs);
    EXPECT_EQ(Frame()->Browser()->width(), 800);
    EXPECT_EQ(Frame()->Browser()->height(), browserHeight());
    m_form->resize(1000, 400); // lower than 600: the box's height counts
    (void)QTest::qWaitFor([&] { return box->height() < 400 && Frame()->Browser()->height() == browserHeight(); },
                          kPatienceMs);
    EXPECT_LT(box->height(), 400);
    EXPECT_EQ(Frame()->Browser()->height(), browserHeight());
    // The rulers run along the browser's top and left edges, counting from its corner.
    const QRect browser = Frame()->Browser()->geometry();
    EXPECT_EQ(Frame()->HorizontalRuler()->geometry(), QRect(browser.left(), 0, browser.width(), ruler));
    EXPECT_EQ(Frame()->VerticalRuler()->geometry(), QRect(0, browser.top(), ruler, browser.height()));
    const QImage marks = Frame()->HorizontalRuler()->grab().toImage();
    const auto inked = [&](int x, int y) { return qGray(marks.pixel(x, y)) < 128; };
    EXPECT_TRUE(inked(100, 2)) << "a full tick at every hundred";
    EXPECT_TRUE(inked(50, ruler - 3) && !inked(50, 2)) << "a half tick at fifty";
    EXPECT_TRUE(inked(10, ruler - 3) && !inked(10, ruler - 6)) << "a short tick at ten";
    EXPECT_FALSE(inked(15, ruler - 3)) << "nothing between the tens";
    Frame()->SizeMenu()->actions().front()->trigger(); // Fit To Window
    EXPECT_EQ(Frame()->PreviewHeight(), 0);
    m_form->resize(1000, 700);

    // The page as the window shows it, once the engine has sent its frame:
    // something drawn inside the browser, not one flat colour.
    QImage shot;
    const auto colourCount = [&] {
        shot = m_form->grab().toImage();
        const QRect area = Frame()->Browser()->geometry().translated(
            Frame()->Browser()->mapTo(m_form.get(), QPoint()) - Frame()->Browser()->pos());
        QSet<QRgb> colours;
        for (int y = area.top(); y < area.bottom(); y += 4)
            for (int x = area.left(); x < area.right(); x += 4)
                colours.insert(shot.pixel(x, y));
        return colours.size();
    };
    (void)QTest::qWaitFor([&] { return colourCount() > 2; }, kPatienceMs);
    EXPECT_GT(colourCount(), 2);
    const QString path = qEnvironmentVariable("VANTORA_PREVIEW_SCREENSHOT", m_files.filePath("preview.png"));
    EXPECT_TRUE(shot.save(path));
}

// Run as root (as in CI), the preview starts the engine without its sandbox,
// which would otherwise end the whole program.
TEST_F(PreviewTest, AsRootThePreviewRunsAndTheProgramGoesOn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "not run as root";
    ASSERT_NE(Open("show.php"), nullptr);
    ASSERT_TRUE(Preview());
    EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
    EXPECT_EQ(Frame()->TitlePanel()->text(), QStringLiteral("Show GET"));
    Frame()->CloseButton()->click();
    EXPECT_FALSE(m_form->KioskMode());
}

// An engine that cannot start is said, and the documents stay as they are.
TEST_F(PreviewTest, AnEngineThatCannotStartIsSaidAndTheProgramGoesOn)
{
    TEditorForm *document = Open("show.php");
    ASSERT_NE(document, nullptr);
    document->Editor->SetText(QStringLiteral("unsaved work"));
    QString said;
    const TMessagePresenter previous = SetMessagePresenter([&](TMessageKind, const QString &text, const QString &) {
        said = text;
        return int(mrOk);
    });
    const QByteArray helper = qgetenv("QTWEBENGINEPROCESS_PATH");
    qputenv("QTWEBENGINEPROCESS_PATH", QFile::encodeName(m_files.filePath("no-such-helper")));
    m_form->acInternalPreview->trigger();
    if (helper.isNull())
        qunsetenv("QTWEBENGINEPROCESS_PATH");
    else
        qputenv("QTWEBENGINEPROCESS_PATH", helper);
    SetMessagePresenter(previous);
    EXPECT_TRUE(said.startsWith(QStringLiteral("The browser engine cannot start"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("no-such-helper"))) << said.toStdString();
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_FALSE(m_form->KioskMode());
    EXPECT_TRUE(document->Editor->Text().startsWith(QStringLiteral("unsaved work")));
}

TEST_F(PreviewTest, ExternalPreviewCarriesGetParametersOnly)
{
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    TEditorForm *document = Open("show.php");
    ASSERT_NE(document, nullptr);
    document->RequestParameters = {QStringLiteral("q=\u00e9")};
    m_form->acExternalPreview->trigger();
    document->RequestMethod = rmPost;
    m_form->acExternalPreview->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(catcher.Urls.size(), 2);
    const QString base = QStringLiteral("http://127.0.0.1:%1/show.php").arg(m_http->DefaultPort());
    EXPECT_EQ(catcher.Urls[0].toEncoded(), (base + QStringLiteral("?q=%C3%A9")).toLatin1());
    EXPECT_EQ(catcher.Urls[1].toString(), base);
    EXPECT_FALSE(m_form->KioskMode());
}

TEST_F(PreviewTest, ScriptParametersDialogEditsTheDocumentsRequest)
{
    TEditorForm *document = Open("show.php");
    ASSERT_NE(document, nullptr);
    document->RequestParameters = {QStringLiteral("a=1"), QStringLiteral("b=2")};
    {
        TScriptParametersForm dialog(*document, m_form.get());
        QTableWidget *grid = dialog.ParameterEditor();
        ASSERT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(dialog.ParameterType()->currentIndex(), 0);
        dialog.acAdd->trigger();
        grid->item(2, 0)->setText(QStringLiteral("a")); // taken: refused
        EXPECT_EQ(grid->item(2, 0)->text(), QString());
        grid->item(2, 0)->setText(QStringLiteral("c"));
        grid->item(2, 1)->setText(QStringLiteral("\u00e9 3"));
        grid->setCurrentCell(0, 0);
        dialog.acDelete->trigger();
        dialog.ParameterType()->setCurrentIndex(1);
        dialog.Apply();
    }
    EXPECT_EQ(document->RequestParameters, QStringList({QStringLiteral("b=2"), QStringLiteral("c=\u00e9 3")}));
    EXPECT_EQ(document->RequestMethod, rmPost);
    {
        // Cancel changes nothing; Clear All then Delete on an empty grid is harmless.
        TScriptParametersForm dialog(*document, m_form.get());
        dialog.acDeleteAll->trigger();
        dialog.acDelete->trigger();
        EXPECT_EQ(dialog.ParameterEditor()->rowCount(), 0);
        dialog.reject();
    }
    EXPECT_EQ(document->RequestParameters.size(), 2);
    {
        // The dialog opens wide enough for every button of its tool bar.
        TScriptParametersForm dialog(*document, m_form.get());
        dialog.show();
        QCoreApplication::processEvents();
        auto *toolBar = dialog.findChild<QToolBar *>();
        ASSERT_NE(toolBar, nullptr);
        for (QAction *action : {dialog.acAdd, dialog.acDelete, dialog.acDeleteAll}) {
            QWidget *button = toolBar->widgetForAction(action);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible()) << action->text().toStdString();
            EXPECT_LE(button->geometry().right(), toolBar->width()) << action->text().toStdString();
        }
        dialog.reject();
    }
}

// A script's fatal error during a preview: the pane's status bar says it, the
// Output window shows all of it once the preview closes.
TEST_F(PreviewTest, AScriptsErrorIsSaidDuringThePreview)
{
    Write("fatal.php", "<?php echo '<title>Orders</title>';\nload_orders();\n");
    m_form->TakeServerMessages(*m_http);
    ASSERT_NE(Open("fatal.php"), nullptr);
    m_form->acInternalPreview->trigger();
    ASSERT_NE(Frame(), nullptr);
    const QString error = QStringLiteral("GET /fatal.php: PHP Fatal error:  Uncaught Error: Call to undefined "
                                         "function load_orders()");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_form->BrowserFrame->StatusText()->text().isEmpty() &&
                                             Frame()->TitlePanel()->text() == QStringLiteral("Orders") &&
                                             Frame()->StatusText()->text().startsWith(error); },
                                kPatienceMs))
        << Frame()->StatusText()->text().toStdString();
    EXPECT_FALSE(m_form->OutputForm->isVisible());
    Frame()->CloseButton()->click();
    EXPECT_TRUE(m_form->OutputForm->isVisible());
    EXPECT_TRUE(m_form->OutputForm->MessageListBox->count() > 0 &&
                m_form->OutputForm->MessageListBox->item(0)->text().startsWith(error));
}

// A file outside the project's document root would meet "Access denied":
// the preview says why and what to do instead, and opens nothing.
TEST_F(PreviewTest, AFileOutsideTheDocumentRootIsExplained)
{
    const QString outside = m_files.filePath("elsewhere/page.php");
    QDir().mkpath(QFileInfo(outside).path());
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?php echo 'elsewhere';\n");
    }
    ASSERT_NE(m_form->LoadFile(outside), nullptr);
    QStringList said;
    const TMessagePresenter previous = SetMessagePresenter([&](TMessageKind, const QString &text, const QString &) {
        said.append(text);
        return int(mrOk);
    });
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    m_form->acInternalPreview->trigger();
    m_form->acExternalPreview->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    SetMessagePresenter(previous);
    ASSERT_EQ(said.size(), 2);
    for (const QString &text : said) {
        EXPECT_TRUE(text.contains(QStringLiteral("outside the document root"))) << text.toStdString();
        EXPECT_TRUE(text.contains(outside)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Open Project"))) << text.toStdString();
    }
    EXPECT_TRUE(catcher.Urls.isEmpty());
    EXPECT_FALSE(m_form->KioskMode());
    EXPECT_TRUE(Frame() == nullptr || !Frame()->isVisible());

    // A project stored with a Base URL the built-in server cannot map.
    ASSERT_NE(Open("show.php"), nullptr);
    ActiveProject.LocalURL = QStringLiteral("http://127.0.0.1/guest");
    said.clear();
    SetMessagePresenter([&](TMessageKind, const QString &text, const QString &) {
        said.append(text);
        return int(mrOk);
    });
    m_form->acInternalPreview->trigger();
    SetMessagePresenter(previous);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("\"/guest\""))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("Project Options"))) << said[0].toStdString();
    EXPECT_FALSE(m_form->KioskMode());
}

// While the engine starts the pane is there and says so, drawn; the page
// then takes the note's place.
TEST_F(PreviewTest, ThePaneSaysThatTheEngineIsStarting)
{
    TBrowserFrame frame;
    frame.resize(800, 500);
    frame.show();
    frame.ShowEngineStarting();
    ASSERT_NE(frame.StartingNote(), nullptr);
    EXPECT_TRUE(frame.StartingNote()->isVisible());
    EXPECT_EQ(frame.StatusText()->text(), QStringLiteral("Starting the browser engine..."));
    // The words are on the pane's pixels, not only in a label's text.
    const QImage shot = frame.StartingNote()->grab().toImage();
    const QRgb background = shot.pixel(0, 0);
    int inked = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            inked += shot.pixel(x, y) != background;
    EXPECT_GT(inked, 100);
    ASSERT_TRUE(TBrowserFrame::PrepareEngine().isEmpty());
    frame.Navigate(QUrl(QStringLiteral("about:blank")));
    EXPECT_EQ(frame.StartingNote(), nullptr);
    EXPECT_NE(frame.Browser(), nullptr);
}

// When the desktop's browser does not start (as root a browser refuses to
// run), the user is told, with what the browser said.
TEST_F(PreviewTest, ABrowserThatFailsToStartIsSaid)
{
    const QString bin = m_files.filePath("bin");
    QDir().mkpath(bin);
    {
        QFile opener(bin + "/xdg-open");
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\necho 'Running as root without --no-sandbox is not supported.' >&2\nexit 4\n");
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    qputenv("BROWSER", "fake-browser");
    QStringList said;
    const TMessagePresenter previous = SetMessagePresenter([&](TMessageKind, const QString &text, const QString &) {
        said.append(text);
        return int(mrOk);
    });
    m_form->OnCheckDesktopProgram = nullptr;
    ASSERT_NE(Open("show.php"), nullptr);
    m_form->acExternalPreview->trigger();
    m_form->acHelpTopics->trigger();
    const bool told = QTest::qWaitFor([&] { return said.size() >= 2; }, kPatienceMs);
    qputenv("PATH", path);
    if (browser.isNull())
        qunsetenv("BROWSER");
    else
        qputenv("BROWSER", browser);
    SetMessagePresenter(previous);
    ASSERT_TRUE(told) << said.join('|').toStdString();
    // The two openers end in either order.
    said.sort();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("The help page"))) << said[0].toStdString();
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("The page http://127.0.0.1:"))) << said[1].toStdString();
    for (const QString &text : said) {
        EXPECT_TRUE(text.contains(QStringLiteral("the browser failed to start (exit code 4)"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Running as root without --no-sandbox is not supported.")))
            << text.toStdString();
    }
}

// The desktop's tool that names its browser is a script, which takes
// seconds on a busy machine: a help page asked for meanwhile never waits for
// it, and what it answers is heeded once it comes.
TEST_F(PreviewTest, OpeningAPageNeverWaitsForTheDesktopToNameItsBrowser)
{
    const QString bin = m_files.filePath("bin");
    const QString release = m_files.filePath("release");
    QDir().mkpath(bin);
    // It answers (no default browser) once the test lets it, at the latest
    // after half a minute, so that a call that waits for it fails.
    const QByteArray tools[][2] = {
        {"xdg-open", "#!/bin/sh\nexit 0\n"},
        {"xdg-mime", "#!/bin/sh\nPATH=/usr/bin:/bin\ni=0\nwhile [ ! -e '" + QFile::encodeName(release) +
                         "' ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\n"},
    };
    for (const auto &tool : tools) {
        QFile file(bin + u'/' + QString::fromLatin1(tool[0]));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(tool[1]);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    // No other browser to be found.
    qputenv("PATH", QFile::encodeName(bin));
    qunsetenv("BROWSER");
    QStringList said;
    const TMessagePresenter previous = SetMessagePresenter([&](TMessageKind, const QString &text, const QString &) {
        said.append(text);
        return int(mrOk);
    });
    m_form->OnCheckDesktopProgram = nullptr;
    m_form->acHelpTopics->trigger();
    const QStringList before = said;
    QFile(release).open(QIODevice::WriteOnly);
    const bool told = QTest::qWaitFor([&] { return !said.isEmpty(); }, kPatienceMs);
    qputenv("PATH", path);
    if (!browser.isNull())
        qputenv("BROWSER", browser);
    SetMessagePresenter(previous);
    EXPECT_TRUE(before.isEmpty()) << "the command waited for the desktop: " << before.join('|').toStdString();
    ASSERT_TRUE(told);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("The help page"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("no web browser is set up"))) << said[0].toStdString();
}

} // namespace

} // namespace preview_test

#include "preview_test.moc"
