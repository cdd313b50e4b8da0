// The browser engine of the preview lives in a module of its own: the program
// neither links it nor loads it while it starts, the first preview loads it,
// and a module that is missing or cannot be loaded is said while the program
// goes on with its documents.

#include "shell/MainForm.h"

#include "editor/CustomVeEdit.h"
#include "preview/BrowserFrame.h"
#include "preview/PreviewEngine.h"
#include "settings/MessageBoxes.h"
#include "shell/ActiveProject.h"
#include "shell/EditorForm.h"
#include "shell/Startup.h"
#include "common/TestPaths.h"
#include "common/Patience.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace preview_module_test {

namespace {

bool EngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

TEST(PreviewModuleTest, TheProgramDoesNotLinkTheEngine)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), ProgramPath()});
    ASSERT_TRUE(readelf.waitForFinished(kPatienceMs));
    const QByteArray needed = readelf.readAllStandardOutput();
    ASSERT_TRUE(needed.contains("libQt6Widgets")) << needed.toStdString();
    EXPECT_FALSE(needed.contains("WebEngine")) << needed.toStdString();
}

TEST(PreviewModuleTest, TheEngineLoadsAtTheFirstPreviewAndABadModuleIsSaid)
{
    QTemporaryDir config, files;
    ASSERT_TRUE(config.isValid() && files.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QString said;
    const TMessagePresenter previous = SetMessagePresenter([&](TMessageKind, const QString &text, const QString &) {
        said = text;
        return int(mrOk);
    });
    const TEditorForm::TSaveQuestion previousQuestion =
        TEditorForm::SetSaveQuestion([](const QString &, const QString &) { return int(mrNo); });
    const QString page = QDir(files.path()).filePath(QStringLiteral("page.html"));
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The page says in its title when the last key of those typed into
        // it below has reached it.
        file.write("<title>Loaded late</title><script>addEventListener('keyup', e => { "
                   "if (e.key == 'Backspace') document.title = 'keys taken'; });</script><p>text");
    }
    QFile notALibrary(QDir(files.path()).filePath(QStringLiteral("libvantora_preview_engine.so")));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not a library");
    notALibrary.close();

    auto form = std::make_unique<TMainForm>(ProgramFolder());
    ActiveProject = TActiveProject();
    ActiveProject.Mode = hsmNone; // the document opened as a file: no server
    form->resize(900, 600);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // What the start left to the event loop has run.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_FALSE(TPreviewEngine::Loaded()) << "the engine was loaded before this test";
    EXPECT_FALSE(EngineMapped());

    TEditorForm *document = form->LoadFile(page);
    ASSERT_NE(document, nullptr);
    document->Editor->SetText(QStringLiteral("<title>Loaded late</title><p>unsaved work"));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    document->Editor->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == document->Editor; }, kPatienceMs));

    const struct {
        QString File;
        const char *Says;
    } badModules[] = {
        {QDir(files.path()).filePath(QStringLiteral("missing/libvantora_preview_engine.so")), "was not found in"},
        {notALibrary.fileName(), "could not be loaded"},
    };
    for (const auto &bad : badModules) {
        SCOPED_TRACE(bad.File.toStdString());
        said.clear();
        TPreviewEngine::SetModuleFile(bad.File);
        form->acInternalPreview->trigger();
        EXPECT_TRUE(said.startsWith(QStringLiteral("The browser engine cannot start"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(bad.Says))) << said.toStdString();
        EXPECT_TRUE(said.contains(bad.File)) << said.toStdString();
        EXPECT_EQ(form->BrowserFrame, nullptr);
        EXPECT_FALSE(form->KioskMode());
        EXPECT_FALSE(TPreviewEngine::Loaded());
        EXPECT_FALSE(EngineMapped());
    }
    EXPECT_TRUE(document->Editor->Text().contains(QStringLiteral("unsaved work")));

    // The module where it was built: the preview shows the document.
    TPreviewEngine::SetModuleFile(QString());
    said.clear();
    form->acInternalPreview->trigger();
    EXPECT_TRUE(said.isEmpty()) << said.toStdString();
    ASSERT_NE(form->BrowserFrame, nullptr);
    int loaded = 0;
    form->BrowserFrame->OnLoadFinished = [&](bool ok) { loaded = ok ? 1 : -1; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded != 0; }, kPatienceMs));
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(TPreviewEngine::Loaded());
    EXPECT_TRUE(EngineMapped());
    EXPECT_EQ(form->BrowserFrame->TitlePanel()->text(), QStringLiteral("Loaded late"));
    EXPECT_TRUE(form->KioskMode());
    // The keyboard is the preview's while it shows: what is typed (Space and
    // BackSpace too, as a browser's user presses them) never reaches the
    // document hidden under it.
    const QString text = document->Editor->Text();
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(form->BrowserFrame->isAncestorOf(focus)) << focus->metaObject()->className();
    QTest::keyClicks(focus, QStringLiteral("hello"));
    QTest::keyClick(focus, Qt::Key_Space);
    QTest::keyClick(focus, Qt::Key_Backspace);
    // The engine answers keys through the event loop: the page has them all
    // (or, where the keys went astray, the document has some).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return form->BrowserFrame->TitlePanel()->text() == QStringLiteral("keys taken") ||
                   document->Editor->Text() != text;
        },
        kPatienceMs));
    EXPECT_EQ(form->BrowserFrame->TitlePanel()->text(), QStringLiteral("keys taken"));
    EXPECT_EQ(document->Editor->Text().toStdString(), text.toStdString());
    form->BrowserFrame->CloseButton()->click();
    EXPECT_FALSE(form->KioskMode());
    // Closed, the preview hands the keyboard back to the document.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == document->Editor; }, kPatienceMs));
    QTest::keyClicks(document->Editor, QStringLiteral("x"));
    EXPECT_NE(document->Editor->Text(), text);

    for (TEditorForm *window : form->DocumentWindows())
        delete window->parentWidget();
    form.reset();
    SetMessagePresenter(previous);
    TEditorForm::SetSaveQuestion(previousQuestion);
}

} // namespace

} // namespace preview_module_test
