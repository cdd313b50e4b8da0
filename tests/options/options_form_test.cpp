// The options dialogs on the offscreen platform, on a real main window with
// real settings files: apply and cancel of every page, the live highlighting
// and key-map pages, associations in temporary XDG folders, the environment
// dialog moving the built-in server, and the layout at the current font
// resolution (run again at 144 dpi).

#include "shell/MainForm.h"

#include "editor/CustomVeEdit.h"
#include "highlight/VeCustomHighlighter.h"
#include "highlight/VeHighlighterAttributes.h"
#include "highlight/VeMultiSyn.h"
#include "highlight/VePHPSyn.h"
#include "highlight/VeSQLSyn.h"
#include "platform/FileAssociations.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "settings/Configuration.h"
#include "settings/EditorConfiguration.h"
#include "settings/MessageBoxes.h"
#include "controls/ColorButton.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "options/EnvironmentOptionsForm.h"
#include "options/OptionsForm.h"
#include "shell/Startup.h"
#include "http/HttpModule.h"

#include "http/HttpTestClient.h"
#include "common/ListeningSockets.h"
#include "common/QtPrint.h"
#include "common/UnusedPort.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <memory>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

namespace options_form_test {

namespace {

// One message the test presenter received: its kind and its text, so a test can count what would
// have been shown and check its wording.
struct TMessage {
    TMessageKind Kind;
    QString Text;
};

// Returns the whole file as UTF-8, or an empty string when it cannot be opened, so a missing file
// reads like an empty one; OwnInterpreters relies on that for processes that end between the
// folder listing and the read.
QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Counts the times a file of a folder is replaced (a save renames a finished
// copy over it).
class TSaveCounter
{
public:
    // Watching starts here, so only replacements made after construction are counted. IN_MOVED_TO
    // catches a finished copy renamed over the file and IN_CLOSE_WRITE a write in place.
    TSaveCounter(const QString &folder, const QString &name) : m_name(name.toUtf8())
    {
        // IN_NONBLOCK makes read return -1 once the queue is empty, which ends Count's drain loop
        // instead of stopping the test.
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The watch is on the folder and filtered by name in Count, because a rename over the file
        // replaces its inode and a watch on the file itself would stay with the old one.
        inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    // Closing the descriptor drops the watch along with it.
    ~TSaveCounter() { close(m_fd); }

    // Reads every event queued since the last call and adds the matches to a running total.
    // Successive calls therefore accumulate, and events wait in the kernel queue until Count is
    // called.
    int Count()
    {
        // Aligned for inotify_event so the header can be read in place at the start of each
        // record.
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            // With the non-blocking descriptor, -1 means nothing is left to read; 0 or an error
            // also ends the drain.
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            // Walks the variable-length records: each is a header followed by len bytes of name,
            // so the next one starts sizeof(inotify_event) + len further on.
            for (char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<inotify_event *>(p);
                // len is 0 for events about the folder itself, which have no name. Events for
                // other names are skipped. A save that writes a copy under another name and
                // renames it over settings.dat gives one close-write for the copy, which is not
                // counted, and one move for settings.dat, which is counted once.
                if (event->len > 0 && m_name == event->name)
                    ++m_count;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_count = 0;
};

// Counts pixels that are exactly (255, 0, 0) after conversion to RGB32. Blended edge pixels do not
// match, and the tests only compare zero against more than zero.
int PureRedPixels(QWidget *widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == qRgb(255, 0, 0);
    return count;
}

// The php-cgi processes this program started.
int OwnInterpreters()
{
    // Scans /proc, where each numeric folder name is a running process id.
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        entry.toInt(&number);
        // Non-numeric entries such as "self" or "sys" are not processes and are skipped.
        if (!number)
            continue;
        // A stat line looks like "pid (name) state ppid …". The name may itself hold spaces or
        // parentheses, so the last ')' is taken as its end.
        const QString stat = ReadText(QStringLiteral("/proc/%1/stat").arg(entry));
        const qsizetype close = stat.lastIndexOf(u')');
        // A process that ended before its stat was read gives an empty text, so no ')' is found
        // and it is skipped.
        if (close < 0 || !stat.left(close).contains(QStringLiteral("php-cgi")))
            continue;
        // Skipping ") " leaves "state ppid …", so fields[1] is the parent id. For "812 (php-cgi) S
        // 4100 …", fields[1] is "4100", counted only if 4100 is this process. Only direct children
        // count.
        const QStringList fields = stat.mid(close + 2).split(u' ');
        // Interpreters started by any other process on the machine are not counted here.
        if (fields.size() > 1 && fields[1].toInt() == int(getpid()))
            ++count;
    }
    return count;
}

// Each test gets its own configuration folder through XDG_CONFIG_HOME and a presenter that records
// messages instead of showing them. The main window is built only by CreateForm, so a test writes
// its settings files first and then creates the form that reads them.
class OptionsFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        ASSERT_TRUE(m_files.isValid());
        // Set before any form exists so every settings read and write goes into m_config, which
        // UserFile also uses.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // Creates the program's own settings folder (UserFile of an empty name), so WriteUserFile
        // can open files there and TSaveCounter can watch it.
        QDir().mkpath(UserFile(QString()));
        // Questions get m_questionAnswer and every other kind gets mrOk. Each message is kept for
        // the test to inspect.
        m_previousPresenter = SetMessagePresenter([this](TMessageKind kind, const QString &text, const QString &) {
            m_messages.push_back({kind, text});
            return IsQuestion(kind) ? m_questionAnswer : int(mrOk);
        });
    }

    // Forms are destroyed before the presenter is put back, so anything shown while they close
    // still reaches this test's recorder.
    void TearDown() override
    {
        DestroyForm();
        SetMessagePresenter(m_previousPresenter);
    }

    // The global EditorModule is set before DataModuleCreate runs, and the size is fixed so
    // layout-dependent checks see the same window. DestroyForm followed by CreateForm stands for a
    // restart that reads back what was saved.
    void CreateForm()
    {
        m_form = std::make_unique<TMainForm>(ProgramFolder());
        m_module = std::make_unique<TEditorModule>();
        EditorModule = m_module.get();
        m_module->DataModuleCreate();
        m_form->resize(900, 600);
    }

    // Document windows are deleted through their parent widgets before the module goes. With no
    // form it only clears the module, so TearDown can run after a test that already called it.
    void DestroyForm()
    {
        if (m_form)
            for (TEditorForm *form : m_form->DocumentWindows())
                delete form->parentWidget();
        EditorModule = nullptr;
        m_module.reset();
        m_form.reset();
    }

    // Association updates are redirected to Associations(), so Apply writes MIME and desktop files
    // into m_files and not into the user's real folders.
    std::unique_ptr<TOptionsForm> Dialog()
    {
        auto dialog = std::make_unique<TOptionsForm>(*m_form);
        dialog->OnUpdateAssociations = [this](const QStringList &previous, const QStringList &current, QString *error) {
            return Associations().Update(previous, current, error);
        };
        return dialog;
    }

    // Built anew on each call with the same folders, so the test reads the same files the dialog
    // wrote.
    TFileAssociations Associations() const
    {
        return TFileAssociations(
            QStringLiteral("/usr/bin/vantora"), QString(),
            {m_files.filePath(QStringLiteral("xdg-data")), m_files.filePath(QStringLiteral("xdg-config"))});
    }

    // Returns the canonical path (links and dots resolved), which is what the tests pass to
    // LoadFile.
    QString WriteFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return QFileInfo(path).canonicalFilePath();
    }

    // Path inside the program's settings folder under the temporary XDG config home; an empty name
    // gives the folder itself.
    QString UserFile(const QString &name) const
    {
        return m_config.filePath(QStringLiteral("Tallowmere/Vantora/") + name);
    }

    // The file is closed and flushed when the QFile goes out of scope at the end.
    void WriteUserFile(const QString &name, const QByteArray &content)
    {
        QFile file(UserFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // An ASSERT inside a void helper returns only from the helper; the calling test goes on after
    // the failure is recorded.
    static void SelectRow(QListWidget *list, const QString &text)
    {
        const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        list->setCurrentItem(found.first());
    }

    // Picks the category first and then looks for the row whose UserRole data holds the action's
    // object name, so the shortcut list must already show that category's actions.
    static void SelectAction(TOptionsForm &dialog, const QString &category, const QString &action)
    {
        SelectRow(dialog.CategoryList, category);
        for (int i = 0; i < dialog.ShortCutList->topLevelItemCount(); ++i)
            if (dialog.ShortCutList->topLevelItem(i)->data(0, Qt::UserRole).toString() == action) {
                dialog.ShortCutList->setCurrentItem(dialog.ShortCutList->topLevelItem(i));
                return;
            }
        // FAIL, like ASSERT, ends only this helper.
        FAIL() << "no row for " << action.toStdString();
    }

    QTemporaryDir m_config;
    QTemporaryDir m_files;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TEditorModule> m_module;
    std::vector<TMessage> m_messages;
    // Questions are declined unless a test sets mrYes first.
    int m_questionAnswer = mrNo;
    TMessagePresenter m_previousPresenter;
};

TEST_F(OptionsFormTest, ApplyStoresEveryPageInOneSaveAndKeepsOtherKeys)
{
    // Mixes keys the dialog owns with keys it does not (Foreign, Find, Unrelated), which Apply
    // must leave as they are.
    WriteUserFile(QStringLiteral("settings.dat"), "[General]\nLineEnding=2\nReload=1\nForeign=keep\n"
                                                  "[Find]\nPath=/srv/www\n0=needle\n"
                                                  "[Backup]\nSaveInterval=7\nUseBackupPath=1\n"
                                                  "[Editor]\neoTabWidth=6\n"
                                                  "[AssociatedFileTypes]\n0=.php\n"
                                                  "[Unrelated]\na=b\n");
    // The key map file must come out byte for byte the same, because the key page is never used in
    // this test.
    WriteUserFile(QStringLiteral("keymapping.dat"), "[Other]\nx=1\n[Keymap]\nacSave=24659\n");
    CreateForm();
    const QString doc = WriteFile(QStringLiteral("a.php"), "<?php\n\techo 1;\n");
    TEditorForm *document = m_form->LoadFile(doc);
    ASSERT_NE(document, nullptr);
    // Read before the dialog exists, to compare against after Apply.
    const QByteArray keymapBefore = ReadText(UserFile(QStringLiteral("keymapping.dat"))).toUtf8();

    auto dialog = Dialog();
    EXPECT_EQ(dialog->CmbxLineEnding->currentIndex(), 2);
    EXPECT_EQ(dialog->CmbxReloadType->currentIndex(), 1);
    // The file has no SQLDialect key, so 3 is what the dialog starts with without one; it is
    // written back below.
    EXPECT_EQ(dialog->CmbxSQLDialect->currentIndex(), 3);
    EXPECT_EQ(dialog->TabWidth->value(), 6);
    EXPECT_EQ(dialog->spedAutomaticSaveInterval->value(), 7);
    EXPECT_FALSE(dialog->spedAutomaticSaveInterval->isEnabled());
    EXPECT_TRUE(dialog->chbxUseBackupPath->isChecked());
    EXPECT_EQ(dialog->RegisteredFileList->count(), 1);
    // Only the length is compared because the sample shows the current time. Every field of the
    // pattern has as many characters as its value, so the sample is as long as the 21-character
    // pattern.
    EXPECT_EQ(dialog->edSampleDateTime->text().size(), QStringLiteral("dd/mm/yyyy [hh:nn:ss]").size());

    dialog->TabWidth->setValue(3);
    // A colour without a name is stored in number form ($00F0CAA6 below), while clRed is stored by
    // its name.
    dialog->SelectionBG->SetColor(clSkyBlue); // a colour without a name
    dialog->BookmarkBG->SetColor(clRed);
    dialog->EnableActiveLineColor->setChecked(false);
    // Created after the dialog is built, so only the writes made by Apply are counted.
    TSaveCounter saves(UserFile(QString()), QStringLiteral("settings.dat"));
    ASSERT_TRUE(dialog->DoApply());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Exactly one replacement: all pages go into a single save, not one save per page.
    EXPECT_EQ(saves.Count(), 1);
    EXPECT_TRUE(m_messages.empty());

    const TIniFile settings(UserFile(QStringLiteral("settings.dat")));
    // The first five rows are keys that only have to survive; the rest are values the dialog
    // writes.
    const struct {
        const char *Section;
        const char *Key;
        const char *Value;
    } expected[] = {
        {"General", "Foreign", "keep"},
        {"Find", "Path", "/srv/www"},
        {"Find", "0", "needle"},
        {"AssociatedFileTypes", "0", ".php"},
        {"Unrelated", "a", "b"},
        {"General", "LineEnding", "2"},
        {"General", "Reload", "1"},
        {"General", "SQLDialect", "3"},
        {"General", "Encoding", "0"},
        {"General", "DateTimeFormat", "dd/mm/yyyy [hh:nn:ss]"},
        {"Backup", "SaveInterval", "7"},
        {"Backup", "UseBackupPath", "1"},
        {"Backup", "DisableAutoSaveFTP", "1"},
        {"Editor", "eoTabWidth", "3"},
        {"Editor", "ecSelectionBG", "$00F0CAA6"},
        {"Editor", "ecBookmarkBG", "clRed"},
        {"Editor", "ecActiveLineBG", "clNone"},
        {"Editor", "ecSelectionFG", "clHighlightText"},
        {"CodeInsight", "Delay", "500"},
        {"CodeInsight", "cioHtmlCompletion", "1"},
        {"AutoCorrection", "Enabled", "1"},
        {"PHP", "Filter", "*.php;*.php3;*.phtml;*.inc;*.tpl"},
    };
    for (const auto &row : expected)
        EXPECT_EQ(settings.ReadString(QString::fromLatin1(row.Section), QString::fromLatin1(row.Key),
                                      QStringLiteral("<none>")),
                  QString::fromLatin1(row.Value))
            << row.Section << "/" << row.Key;
    // Every attribute of every highlighter (the page counts as used once it showed a highlighter).
    EXPECT_EQ(
        settings.ReadString(QStringLiteral("PHP_HTML_XML_CSS_JS"), QStringLiteral("PHP Marker"), QString()).size(), 20);
    // The key map page was not used: its file is as it was.
    EXPECT_EQ(ReadText(UserFile(QStringLiteral("keymapping.dat"))).toUtf8(), keymapBefore);
    // The open document has the new settings.
    EXPECT_EQ(EditorConfiguration->GetOptions(TEditorOption::eoTabWidth), 3);
    // The open editor takes the new tab width at Apply, with no reopen needed.
    EXPECT_EQ(document->Editor->TabWidth(), 3);
}

// The timed save starts, stops and takes its new interval on Apply, not at the
// next start. New documents are never saved by it, whatever was stored: the
// box says so and cannot be changed.
TEST_F(OptionsFormTest, TheTimedSaveFollowsApply)
{
    // Starts with the timed save off, so the timer is stopped, and with "0" stored for new
    // documents, which the dialog must show checked anyway and leave unchanged in the file.
    WriteUserFile(QStringLiteral("settings.dat"), "[Backup]\nAutomaticSave=0\nSaveInterval=1\n"
                                                  "DisableAutoSaveUntitled=0\n");
    CreateForm();
    m_form->show();
    // Looked up by object name; the steps below read its state right after each Apply.
    auto *timer = m_form->findChild<QTimer *>(QStringLiteral("BackupTimer"));
    ASSERT_NE(timer, nullptr);
    ASSERT_FALSE(timer->isActive());

    // interval is minutes × 60000 ms, so 2 gives 120000. Zero minutes stops the timer even while
    // enabled, and unchecking stops it even at 3 minutes.
    const struct {
        bool automatic;
        int minutes;
        int interval; // 0: stopped
    } steps[] = {{true, 2, 120000}, {true, 5, 300000}, {true, 0, 0}, {true, 3, 180000}, {false, 3, 0}};
    for (const auto &step : steps) {
        // Labels any failure with the step's values.
        SCOPED_TRACE(testing::Message() << step.automatic << " " << step.minutes);
        // A fresh dialog for each step reads what the previous Apply stored.
        auto dialog = Dialog();
        EXPECT_TRUE(dialog->chbxDisableAutoSaveUntitled->isChecked());
        EXPECT_FALSE(dialog->chbxDisableAutoSaveUntitled->isEnabled());
        EXPECT_TRUE(dialog->chbxDisableAutoSaveUntitled->toolTip().contains(QStringLiteral("new file")));
        dialog->chbxEnableAutomaticSave->setChecked(step.automatic);
        dialog->spedAutomaticSaveInterval->setValue(step.minutes);
        ASSERT_TRUE(dialog->DoApply());
        EXPECT_EQ(timer->isActive(), step.interval > 0);
        if (step.interval > 0) {
            EXPECT_EQ(timer->interval(), step.interval);
        }
    }
    // What was stored for new documents stays as it was.
    const TIniFile settings(UserFile(QStringLiteral("settings.dat")));
    // The default of true means a missing key would also fail; the stored false has to survive
    // every Apply.
    EXPECT_FALSE(settings.ReadBool(QStringLiteral("Backup"), QStringLiteral("DisableAutoSaveUntitled"), true));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(OptionsFormTest, ApplyThatCannotWriteIsReportedAndChangesNothing)
{
    CreateForm();
    auto dialog = Dialog();
    dialog->TabWidth->setValue(9);
    // Taken before Apply, so the check below shows a failed save leaves the live options alone.
    const int before = EditorConfiguration->GetOptions(TEditorOption::eoTabWidth);
    const QString path = UserFile(QStringLiteral("settings.dat"));
    QFile::remove(path);
    // A folder at the file's path makes the save fail.
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file would go

    EXPECT_FALSE(dialog->DoApply());
    ASSERT_EQ(m_messages.size(), 1u);
    // The failure is reported once, as an error that names the file.
    EXPECT_EQ(m_messages[0].Kind, TMessageKind::mkError);
    EXPECT_TRUE(m_messages[0].Text.contains(QStringLiteral("settings.dat"))) << m_messages[0].Text.toStdString();
    EXPECT_EQ(EditorConfiguration->GetOptions(TEditorOption::eoTabWidth), before);
    // The dialog is not accepted, so a user could correct the problem and apply again.
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    QDir(path).removeRecursively();
}

TEST_F(OptionsFormTest, HighlightingChangesRepaintOpenDocumentsAndCancelRestoresThem)
{
    CreateForm();
    const QString doc = WriteFile(QStringLiteral("q.sql"), "SELECT name FROM users WHERE id = 1;\n");
    TEditorForm *document = m_form->LoadFile(doc);
    ASSERT_NE(document, nullptr);
    m_form->show();
    // Lets the editor paint before the pixel count.
    QApplication::processEvents();
    QString token;
    TVeHighlighterAttributes *keyword = nullptr;
    // Column 1, row 1 lies in "SELECT", so the attribute found is the one the SQL highlighter uses
    // for that token.
    ASSERT_TRUE(document->Editor->GetHighlighterAttriAtRowCol(BufferCoord(1, 1), token, keyword));
    ASSERT_NE(keyword, nullptr);
    // Foreground and style are kept to compare against after Cancel.
    const TColor foreground = keyword->Foreground();
    const TFontStyles style = keyword->Style();
    // Ensures any red pixels later come from the change and not from the starting colours.
    ASSERT_NE(foreground, clRed);
    EXPECT_EQ(PureRedPixels(document->Editor), 0);

    auto dialog = Dialog();
    dialog->ShowPage(TOptionsForm::pgSyntaxHighlighting);
    EXPECT_EQ(dialog->SchemeBox->itemText(0), QStringLiteral("PHP+HTML+XML+CSS+JS"));
    EXPECT_EQ(dialog->ElementList->count(), 5); // the scheme markers
    EXPECT_EQ(dialog->Editor->Text(), QString());
    // The sample editor switches to the module's own SQL highlighter, the same object the open
    // document uses, so edits show in the document at once.
    dialog->SchemeBox->setCurrentIndex(dialog->SchemeBox->findText(QStringLiteral("SQL")));
    ASSERT_EQ(dialog->Editor->Highlighter(), m_module->SQL);
    SelectRow(dialog->ElementList, keyword->Name());
    dialog->FgColor->SetColor(clRed);
    // The inverse of the current bold state makes the style differ whichever state it starts in.
    dialog->Bold->setChecked(!style.Contains(fsBold));
    // The shared attribute changes as soon as the colour button is set, before any Apply.
    EXPECT_EQ(keyword->Foreground(), clRed);
    EXPECT_NE(keyword->Style(), style);
    // The document repaints with the new attribute, so red now appears in it.
    QApplication::processEvents();
    EXPECT_GT(PureRedPixels(document->Editor), 0);

    // The multi-language highlighter's masks change live as well.
    dialog->SchemeBox->setCurrentIndex(0);
    // Typing in the mask box changes the multi-language highlighter's filter at once.
    dialog->ExtensionEdit->setText(QStringLiteral("*.nothing"));
    EXPECT_EQ(m_module->PHP_HTML_XML_CSS_JS->GetDefaultFilter(), QStringLiteral("*.nothing"));

    // Cancel restores the attribute, the style and the mask, and the document repaints without
    // red.
    dialog->reject();
    EXPECT_EQ(keyword->Foreground(), foreground);
    EXPECT_EQ(keyword->Style(), style);
    EXPECT_EQ(m_module->PHP_HTML_XML_CSS_JS->GetDefaultFilter(), QStringLiteral("*.php;*.php3;*.phtml;*.inc;*.tpl"));
    QApplication::processEvents();
    EXPECT_EQ(PureRedPixels(document->Editor), 0);
}

TEST_F(OptionsFormTest, HighlightingAppliedIsReadBackWithTheMultiLanguageMasks)
{
    CreateForm();
    auto dialog = Dialog();
    dialog->ExtensionEdit->setText(QStringLiteral("*.php;*.vtest"));
    // The scheme whose name ends in a blank is stored under the name without it.
    dialog->ElementList->setCurrentRow(3);
    // Row 3 of the first scheme's list gives the marker of that highlighter's scheme 3, which is
    // read back at the end.
    dialog->BgColor->SetColor(clOlive);
    dialog->SchemeBox->setCurrentIndex(dialog->SchemeBox->findText(QStringLiteral("SQL")));
    dialog->ElementList->setCurrentRow(0);
    // Attribute 0 of the SQL highlighter is the row selected on the line above.
    TVeHighlighterAttributes *attribute = m_module->SQL->GetAttribute(0);
    dialog->BgColor->SetColor(clYellow);
    // Formatted after the yellow is set, so it is the string Apply is expected to store for this
    // attribute.
    const QString stored = TOptionsForm::FormatAttribute(*attribute);
    EXPECT_EQ(stored.left(8), QStringLiteral("0000FFFF"));
    ASSERT_TRUE(dialog->DoApply());

    const TIniFile settings(UserFile(QStringLiteral("settings.dat")));
    EXPECT_EQ(settings.ReadString(QStringLiteral("PHP_HTML_XML_CSS_JS"), QStringLiteral("Filter"), QString()),
              QStringLiteral("*.php;*.vtest"));
    EXPECT_EQ(settings.ReadString(QStringLiteral("SQL"), attribute->Name(), QString()), stored);

    // A second module built from the saved file, as at the next start.
    TEditorModule next;
    next.DataModuleCreate();
    EXPECT_EQ(next.PHP_HTML_XML_CSS_JS->GetDefaultFilter(), QStringLiteral("*.php;*.vtest"));
    EXPECT_EQ(next.SQL->GetAttribute(0)->Background(), clYellow);
    EXPECT_EQ(next.PHP_HTML_XML_CSS_JS->Schemes()->Items(3)->MarkerAttri()->Background(), clOlive);
    // The new "*.vtest" mask now picks the multi-language highlighter.
    EXPECT_EQ(next.DetermineHighlighter(QStringLiteral("x.vtest")), next.PHP_HTML_XML_CSS_JS);
    // Points the global back at the fixture's module before `next` is destroyed at the end of the
    // scope, so DestroyForm and later code work on the fixture's module.
    EditorModule = m_module.get();
}

TEST_F(OptionsFormTest, KeyMapConflictAsksMovesTheShortcutAndIsReadBackAtTheNextStart)
{
    // A key map file with only a foreign section, which must survive the save.
    WriteUserFile(QStringLiteral("keymapping.dat"), "[Other]\nx=1\n");
    CreateForm();
    auto dialog = Dialog();
    dialog->ShowPage(TOptionsForm::pgKeyMappings);
    // Category names carry a number prefix, so the list keeps the menu order.
    EXPECT_EQ(dialog->CategoryList->item(0)->text(), QStringLiteral("01-File"));
    SelectAction(*dialog, QStringLiteral("03-Search"), QStringLiteral("acFind"));
    // The shortcut acFind starts with, as read from the main window's action.
    EXPECT_EQ(int(dialog->OldHotKey->HotKey()), 16454);

    // No shortcut is nothing to assign, though many actions have none.
    dialog->NewHotKey->SetHotKey(0);
    // No message: an empty key is ignored without asking.
    dialog->DoAssignShortCut();
    EXPECT_TRUE(m_messages.empty());

    dialog->NewHotKey->SetHotKey(16467); // Ctrl+S, held by acSave
    // The conflict is asked as a question; answering No leaves both actions as they were.
    m_questionAnswer = mrNo;
    dialog->DoAssignShortCut();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].Text,
              QStringLiteral("Selected shortcut [Ctrl+S] is assigned to \"Save\". Would you like to overwrite it ?"));
    EXPECT_EQ(TCustomMainForm::ActionShortCut(m_form->acSave), 16467);
    EXPECT_EQ(TCustomMainForm::ActionShortCut(m_form->acFind), 16454);

    // Yes moves the shortcut: acSave loses it and acFind takes it, on the live actions as well.
    m_questionAnswer = mrYes;
    dialog->DoAssignShortCut();
    EXPECT_EQ(TCustomMainForm::ActionShortCut(m_form->acSave), 0);
    EXPECT_EQ(TCustomMainForm::ActionShortCut(m_form->acFind), 16467);
    EXPECT_EQ(m_form->acFind->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_TRUE(m_form->acSave->shortcut().isEmpty());
    ASSERT_NE(dialog->ShortCutList->currentItem(), nullptr);
    // The list row of the selected action shows the new key text.
    EXPECT_EQ(dialog->ShortCutList->currentItem()->text(1), QStringLiteral("Ctrl+S"));
    ASSERT_TRUE(dialog->DoApply());
    // The dialog is destroyed before the file is read back.
    dialog.reset();

    const TIniFile keymap(UserFile(QStringLiteral("keymapping.dat")));
    EXPECT_EQ(keymap.ReadInteger(QStringLiteral("Keymap"), QStringLiteral("acSave"), -1), 0);
    EXPECT_EQ(keymap.ReadInteger(QStringLiteral("Keymap"), QStringLiteral("acFind"), -1), 16467);
    // Every action gets a row, including those with 0, so a stored map holds the whole set.
    EXPECT_EQ(keymap.ReadSection(QStringLiteral("Keymap")).size(), qsizetype(m_form->ActionList().size()));
    EXPECT_EQ(keymap.ReadString(QStringLiteral("Other"), QStringLiteral("x"), QString()), QStringLiteral("1"));

    // A restart reads the moved shortcut back from keymapping.dat.
    DestroyForm();
    CreateForm();
    EXPECT_EQ(TCustomMainForm::ActionShortCut(m_form->acFind), 16467);
    EXPECT_EQ(TCustomMainForm::ActionShortCut(m_form->acSave), 0);
    EXPECT_EQ(m_form->acFind->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));

    // Cancel puts back what the file holds.
    dialog = Dialog();
    SelectAction(*dialog, QStringLiteral("03-Search"), QStringLiteral("acFind"));
    // Clearing acts on the live action at once.
    dialog->DoClearShortCut();
    EXPECT_EQ(TCustomMainForm::ActionShortCut(m_form->acFind), 0);
    // Cancel puts back the value from the file, not the built-in one.
    dialog->reject();
    EXPECT_EQ(TCustomMainForm::ActionShortCut(m_form->acFind), 16467);
}

TEST_F(OptionsFormTest, KeyMapCancelWithoutStoredMapGivesTheBuiltInShortcuts)
{
    CreateForm();
    auto dialog = Dialog();
    SelectAction(*dialog, QStringLiteral("03-Search"), QStringLiteral("acReplace"));
    // With no stored map, Cancel has to fall back to the built-in shortcuts.
    dialog->NewHotKey->SetHotKey(16471); // Ctrl+W from acClose
    m_questionAnswer = mrYes;
    dialog->DoAssignShortCut();
    EXPECT_EQ(TCustomMainForm::ActionShortCut(m_form->acClose), 0);
    dialog->reject();
    EXPECT_EQ(TCustomMainForm::ActionShortCut(m_form->acReplace), 16466);
    EXPECT_EQ(TCustomMainForm::ActionShortCut(m_form->acClose), 16471);
    // Cancel writes no key map file.
    EXPECT_FALSE(QFileInfo::exists(UserFile(QStringLiteral("keymapping.dat"))));
}

TEST_F(OptionsFormTest, AssociationsAreAddedAndRemovedInTheDesktopFiles)
{
    CreateForm();
    auto dialog = Dialog();
    dialog->ShowPage(TOptionsForm::pgAssociations);
    // An empty entry adds nothing and does not mark the associations as changed.
    dialog->RegExtEdit->setText(QString());
    dialog->DoRegisterFileType();
    EXPECT_EQ(dialog->RegisteredFileList->count(), 0);
    EXPECT_FALSE(dialog->AssociationsModified);
    // "zz9" is a type with no known MIME type. "php" is entered twice: it is stored with a leading
    // dot and the repeat is dropped, leaving two entries. The edit box is cleared after each
    // entry, even the duplicate.
    for (const char *typed : {"zz9", "php", "php"}) {
        dialog->RegExtEdit->setText(QString::fromLatin1(typed));
        dialog->DoRegisterFileType();
        EXPECT_TRUE(dialog->RegExtEdit->text().isEmpty());
    }
    ASSERT_EQ(dialog->RegisteredFileList->count(), 2);
    // ".php" comes first although it was typed second.
    EXPECT_EQ(dialog->RegisteredFileList->item(0)->text(), QStringLiteral(".php"));
    ASSERT_TRUE(dialog->DoApply());

    const TFileAssociations associations = Associations();
    // .php maps to a known MIME type; .zz9 gets a custom type with its own package file.
    const QString php = associations.MimeTypeOf(QStringLiteral(".php"));
    const QString custom = TFileAssociations::CustomMimeType(QStringLiteral("zz9"));
    {
        const TIniFile settings(UserFile(QStringLiteral("settings.dat")));
        EXPECT_EQ(settings.ReadList(QStringLiteral("AssociatedFileTypes")),
                  QStringList({QStringLiteral(".php"), QStringLiteral(".zz9")}));
        // Both types name the program's desktop file as their default application.
        const TIniFile mimeApps(associations.MimeAppsPath());
        EXPECT_EQ(mimeApps.ReadString(QStringLiteral("Default Applications"), php, QString()),
                  QStringLiteral("vantora.desktop;"));
        EXPECT_EQ(mimeApps.ReadString(QStringLiteral("Default Applications"), custom, QString()),
                  QStringLiteral("vantora.desktop;"));
        EXPECT_TRUE(QFileInfo::exists(associations.MimePackagePath(QStringLiteral("zz9"))));
        EXPECT_TRUE(QFileInfo::exists(associations.DesktopFilePath()));
    }

    // A second dialog reads the list back from the settings.
    dialog = Dialog();
    ASSERT_EQ(dialog->RegisteredFileList->count(), 2);
    // Row 1 is ".zz9", the entry to remove.
    dialog->RegisteredFileList->setCurrentRow(1);
    dialog->DoUnRegisterFileType();
    ASSERT_TRUE(dialog->DoApply());
    const TIniFile settings(UserFile(QStringLiteral("settings.dat")));
    EXPECT_EQ(settings.ReadList(QStringLiteral("AssociatedFileTypes")), QStringList({QStringLiteral(".php")}));
    const TIniFile mimeApps(associations.MimeAppsPath());
    // Removing it deletes its default entry and its package file.
    EXPECT_FALSE(mimeApps.ValueExists(QStringLiteral("Default Applications"), custom));
    EXPECT_FALSE(QFileInfo::exists(associations.MimePackagePath(QStringLiteral("zz9"))));
}

TEST_F(OptionsFormTest, DefaultFileEncodingAppliesToNewDocumentsOnly)
{
    WriteUserFile(QStringLiteral("settings.dat"), "[General]\nEncoding=2\n");
    CreateForm();
    // Non-ASCII UTF-8 bytes, so the loader can tell the file's encoding from its content.
    const QByteArray bytes = "<?php echo 'caf\xc3\xa9';\n";
    const QString doc = WriteFile(QStringLiteral("utf8.php"), bytes);
    TEditorForm *loaded = m_form->LoadFile(doc);
    ASSERT_NE(loaded, nullptr);
    // A loaded file keeps the encoding found in its bytes; only the new document takes the stored
    // default.
    EXPECT_EQ(loaded->Encoding(), seUTF8);
    m_form->NewDocument();
    TEditorForm *created = m_form->GetActiveFrame();
    ASSERT_NE(created, loaded);
    EXPECT_EQ(created->Encoding(), seUTF16LE);
}

TEST_F(OptionsFormTest, EnvironmentApplyWritesItsKeysAndMovesTheServer)
{
    CreateForm();
    QTemporaryDir site;
    QFile script(site.filePath(QStringLiteral("sleep.php")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // A script that sleeps keeps a request open while the port changes.
    script.write("<?php sleep(600);\n"); // longer than any wait here: only the server ends it
    script.close();
    auto module = std::make_unique<THttpModule>(Paths.DataPath);
    module->DataModuleCreate(*SettingsIni, ProgramFolder());
    // The server takes its folder and interpreter from here and not from the user's settings.
    module->SettingsSource = [&site] {
        return TServerSettings{site.path(), QStringLiteral("index.php"), QStringLiteral("/usr/bin/php-cgi"),
                               QStringLiteral("*.php"), QString()};
    };
    // The first port the server listens on; the new port below must differ from it.
    const int oldPort = UnusedPort();
    ASSERT_GT(oldPort, 0);
    module->SetDefaultPort(oldPort);
    ASSERT_TRUE(module->ActivateServer(true));
    ASSERT_EQ(module->DefaultPort(), oldPort);
    // Another test's server can take the port once ours leaves it: whether
    // ours left is asked of its own socket.
    const std::set<unsigned long> oldSockets = ListeningSocketsOf(getpid(), oldPort);
    ASSERT_FALSE(oldSockets.empty());
    // The environment dialog finds the server through this global.
    HttpModule = module.get();

    // A script is running when the port changes.
    THttpReply slow;
    // This thread stays blocked in SendRawHttp until the server ends the script or the request.
    std::thread request([&] { slow = SendRawHttp(oldPort, "GET /sleep.php HTTP/1.0\r\n\r\n"); });
    // Polls until the php-cgi child has started or the patience time has passed.
    for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
         OwnInterpreters() == 0 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(OwnInterpreters(), 1);

    TEnvironmentOptionsForm dialog(m_form.get());
    EXPECT_EQ(dialog.edServerPort->value(), oldPort);
    // An empty error log path is marked as missing.
    EXPECT_TRUE(TEnvironmentOptionsForm::IsMarkedMissing(dialog.edErrorLog)); // empty
    dialog.edCGIExecutable->setText(QStringLiteral("/usr/bin/php-cgi"));
    EXPECT_FALSE(TEnvironmentOptionsForm::IsMarkedMissing(dialog.edCGIExecutable));
    dialog.edServerPath->setText(site.path());
    EXPECT_FALSE(TEnvironmentOptionsForm::IsMarkedMissing(dialog.edServerPath));
    // Blanks are trimmed before storing (see IndexFiles below).
    dialog.edIndexFiles->setText(QStringLiteral("  index.php,home.html \t"));
    dialog.edTimeOut->setValue(12);
    int newPort = UnusedPort();
    // Draws again until the new port differs from the old one.
    while (newPort == oldPort)
        newPort = UnusedPort();
    ASSERT_GT(newPort, 0);
    dialog.edServerPort->setValue(newPort);
    ASSERT_TRUE(dialog.DoApply());
    // Returns once the sleeping request has ended, which only the server's move can cause.
    request.join();

    EXPECT_EQ(module->DefaultPort(), newPort);
    EXPECT_TRUE(module->Active());
    EXPECT_FALSE(AnyStillListens(oldSockets)) << "the old port's socket is still open (in a child?)";
    EXPECT_FALSE(ThisProcessListensOn(oldPort));
    // The running interpreter was ended with the old listener.
    EXPECT_EQ(OwnInterpreters(), 0);
    // The timeout is given in seconds and kept in milliseconds: 12 gives 12000.
    EXPECT_EQ(module->CgiRunner().TimeOut(), 12000);
    EXPECT_EQ(Environment.CgiPath, QStringLiteral("/usr/bin/php-cgi"));
    // The server answers on the new port; any status other than 0 counts as an answer.
    EXPECT_NE(SendRawHttp(newPort, "GET /missing.html HTTP/1.0\r\n\r\n").Status, 0);

    const TIniFile settings(UserFile(QStringLiteral("settings.dat")));
    const struct {
        const char *Section;
        const char *Key;
        QString Value;
    } expected[] = {
        {"Environment", "CGI", QStringLiteral("/usr/bin/php-cgi")},
        {"HttpServer", "Port", QString::number(newPort)},
        {"HttpServer", "TimeOut", QStringLiteral("12")},
        {"HttpServer", "IndexFiles", QStringLiteral("index.php,home.html")},
        {"HttpServer", "DocumentPath", site.path()},
        {"HttpServer", "ServerUrl", QStringLiteral("http://127.0.0.1:80/")},
        {"HttpServer", "ErrorLog", QString()},
        {"PHP", "Filter", m_module->PHP->GetDefaultFilter()},
    };
    for (const auto &row : expected)
        EXPECT_EQ(settings.ReadString(QString::fromLatin1(row.Section), QString::fromLatin1(row.Key),
                                      QStringLiteral("<none>")),
                  row.Value)
            << row.Section << "/" << row.Key;

    // An unchanged port leaves the server alone.
    TEnvironmentOptionsForm again(m_form.get());
    // Applying the same port again keeps the running server on it.
    ASSERT_TRUE(again.DoApply());
    EXPECT_EQ(module->DefaultPort(), newPort);
    // The global is cleared before the module is destroyed at the end of the scope.
    HttpModule = nullptr;
}

TEST_F(OptionsFormTest, ToolsMenuOpensBothDialogs)
{
    CreateForm();
    QStringList opened;
    // Runs from the event loop inside the modal dialog: it notes the dialog's object name and
    // rejects it, which ends the dialog.
    auto closeModal = [&opened] {
        QWidget *modal = QApplication::activeModalWidget();
        opened.append(modal ? modal->objectName() : QStringLiteral("<none>"));
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    };
    // A zero timer fires only once the dialog's own loop is running, so the trigger below does not
    // wait for a user.
    QTimer::singleShot(0, closeModal);
    m_form->acApplicationOptions->trigger();
    QTimer::singleShot(0, closeModal);
    // Rejecting the environment dialog makes ShowEnvironmentOptions return false.
    EXPECT_FALSE(m_form->ShowEnvironmentOptions());
    EXPECT_EQ(opened, QStringList({QStringLiteral("OptionsForm"), QStringLiteral("EnvironmentOptionsForm")}));
}

// Every label, check box and button shows its whole text, and each page is
// saved as a picture when VANTORA_SCREENSHOTS names a folder.
void ExpectNothingClipped(QWidget *page, const QString &where)
{
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        // Widgets hidden on this page are skipped, for example those of other tabs.
        if (!widget->isVisibleTo(page))
            continue;
        // Word-wrapping labels are left out because they can fold their text into several lines
        // instead of needing one line's width.
        const bool labelled = (qobject_cast<QLabel *>(widget) && !static_cast<QLabel *>(widget)->wordWrap()) ||
                              qobject_cast<QCheckBox *>(widget) || qobject_cast<QPushButton *>(widget);
        if (labelled) {
            // A width below the size hint means the text is cut off.
            EXPECT_GE(widget->width(), widget->sizeHint().width())
                << where.toStdString() << ": " << widget->metaObject()->className() << " "
                << (qobject_cast<QLabel *>(widget) ? static_cast<QLabel *>(widget)->text()
                                                   : static_cast<QAbstractButton *>(widget)->text())
                       .toStdString();
        }
        if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            // The title's text width plus 16 pixels for the frame around it.
            EXPECT_GE(group->width(), group->fontMetrics().horizontalAdvance(group->title()) + 16)
                << where.toStdString() << ": group " << group->title().toStdString();
        }
    }
}

void SaveShot(QWidget *window, const QString &name)
{
    // Without this variable no picture is saved.
    const QString folder = qEnvironmentVariable("VANTORA_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The file names carry the font resolution (96 when unset), so runs at 96 and 144 dpi do not
    // overwrite each other: for example "options-3-144dpi.png".
    const QString dpi = qEnvironmentVariable("QT_FONT_DPI", QStringLiteral("96"));
    window->grab().save(QStringLiteral("%1/%2-%3dpi.png").arg(folder, name, dpi));
}

TEST_F(OptionsFormTest, NoClippedLabelsOnAnyPage)
{
    CreateForm();
    auto dialog = Dialog();
    dialog->show();
    QApplication::processEvents();
    // The tree shows its nodes' whole names.
    QTreeWidget *tree = dialog->SectionTree;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        // Top-level items count as depth 1, so each item is given one indentation step per level,
        // the first level included.
        int depth = 1;
        for (QTreeWidgetItem *parent = (*it)->parent(); parent; parent = parent->parent())
            ++depth;
        // Made current so currentIndex() is this item's index for the size hint.
        tree->setCurrentItem(*it);
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.font = tree->font();
        // For a child of a top-level node this is 2 × indentation plus the delegate's width for
        // its text.
        const int needed =
            depth * tree->indentation() + tree->itemDelegate()->sizeHint(option, tree->currentIndex()).width();
        EXPECT_LE(needed, tree->viewport()->width()) << (*it)->text(0).toStdString();
    }
    // Shows each page of the options dialog and checks it in turn, saving a picture of it when
    // asked.
    for (int page = 0; page < TOptionsForm::kPageCount; ++page) {
        dialog->ShowPage(page);
        QApplication::processEvents();
        const QString name = QStringLiteral("options-%1").arg(page);
        ExpectNothingClipped(dialog->PageControl->currentWidget(), name);
        SaveShot(dialog.get(), name);
    }
    dialog->reject();

    TEnvironmentOptionsForm environment(m_form.get());
    environment.show();
    // The environment dialog's pages are checked the same way.
    for (int page = 0; page < environment.Pages->count(); ++page) {
        environment.Pages->setCurrentIndex(page);
        QApplication::processEvents();
        const QString name = QStringLiteral("environment-%1").arg(page);
        ExpectNothingClipped(environment.Pages->currentWidget(), name);
        SaveShot(&environment, name);
    }
}

} // namespace

} // namespace options_form_test
