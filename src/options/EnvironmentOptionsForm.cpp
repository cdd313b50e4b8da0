/*
 * Builds the environment settings dialog in code: three tab pages of line edits and spin boxes,
 * filled from the running HTTP module and the editor module where they exist and from the stored
 * configuration otherwise. AddField and AddSpin make each row and install the dialog as event
 * filter, so the focused field's hint shows in the header band. File and folder fields also get a
 * browse button and a change handler that paints them red through MarkMissing. FormCreate must run
 * once every field exists. DoApply writes all values in one ini batch and hands them to the
 * modules only after that batch was committed.
 */
#include "options/EnvironmentOptionsForm.h"

#include "highlight/VePHPSyn.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/VeError.h"
#include "settings/Configuration.h"
#include "settings/MessageBoxes.h"
#include "shell/EditorModule.h"
#include "controls/WaitCursor.h"
#include "http/HttpModule.h"
#include "http/ServerStrings.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Row kinds for AddField: fkFile and fkFolder get a browse button and an existence check,
// fkNoBlanks drops typed spaces, fkLowerNoBlanks also lowers the letters, and fkText gets nothing
// extra.
enum TFieldKind { fkText, fkFile, fkFolder, fkNoBlanks, fkLowerNoBlanks };

// Dynamic property names. "missing" keeps the red state so IsMarkedMissing can read it back
// without looking at colours; "hint" holds the help text that eventFilter copies into CommentText
// on focus.
const char *const kMissingProperty = "missing";
const char *const kHintProperty = "hint";

const QString kEnvironment = QStringLiteral("Environment");
const QString kServer = QString::fromLatin1(kHttpServerSection);

// The normal base colour is taken from the application palette, not from the field's earlier
// palette, so clearing the mark always returns to the application default.
void MarkMissing(QLineEdit *field, bool missing)
{
    field->setProperty(kMissingProperty, missing);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, missing ? QColor(255, 0, 0) : QGuiApplication::palette().color(QPalette::Base));
    field->setPalette(palette);
    field->update();
}

// Typed blanks are dropped (and letters lowered where asked).
void FilterTyping(QLineEdit *field, bool lower)
{
    // Only textEdited is hooked, which fires for user typing and not for setText, so text loaded
    // by FormCreate keeps its blanks and the setText inside this handler does not call it again.
    QObject::connect(field, &QLineEdit::textEdited, field, [field, lower](const QString &text) {
        QString cleaned = text;
        cleaned.remove(u' ');
        if (lower)
            cleaned = cleaned.toLower();
        if (cleaned != text) {
            // The cursor moves back by the count of characters removed anywhere in the text. For
            // example "ab |" with the cursor at 3 becomes "ab" with the cursor at 2. If a blank
            // after the cursor is removed, the result can be too small, so it is clamped at 0.
            const int cursor = field->cursorPosition() - int(text.size() - cleaned.size());
            field->setText(cleaned);
            field->setCursorPosition(std::max(0, cursor));
        }
    });
}

QString PhpFilterOf()
{
    // Returns an empty filter when there is no editor module or no PHP highlighter, so the field
    // then starts blank.
    return EditorModule && EditorModule->PHP ? EditorModule->PHP->GetDefaultFilter() : QString();
}

} // namespace

// Builds the header band, the three pages and the buttons, then loads the values. FormCreate runs
// last because it fills the fields made here.
TEnvironmentOptionsForm::TEnvironmentOptionsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EnvironmentOptionsForm"));
    setWindowTitle(QStringLiteral("Environment Options"));

    HeaderText = new QLabel(QStringLiteral("Environment Options"), this);
    QFont headerFont = HeaderText->font();
    headerFont.setBold(true);
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.25);
    HeaderText->setFont(headerFont);
    CommentText = new QLabel(this);
    CommentText->setObjectName(QStringLiteral("CommentText"));
    CommentText->setWordWrap(true);
    auto *header = new QWidget(this);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->addWidget(HeaderText);
    headerLayout->addWidget(CommentText);

    Pages = new QTabWidget(this);
    auto *php = new QWidget(Pages);
    auto *internal = new QWidget(Pages);
    auto *external = new QWidget(Pages);
    // AddField and AddSpin static_cast page->layout() to QFormLayout, so each page must get its
    // form layout here before any row is added.
    for (QWidget *page : {php, internal, external})
        new QFormLayout(page);
    Pages->addTab(php, QStringLiteral("PHP"));
    Pages->addTab(internal, QStringLiteral("Internal HTTP Server"));
    Pages->addTab(external, QStringLiteral("External HTTP Server"));

    edCGIExecutable = AddField(php, "edCGIExecutable", QStringLiteral("PHP Interpreter"),
                               QStringLiteral("Select the location of PHP interpreter: php.exe for PHP4 or "
                                              "php-cgi.exe for PHP5"),
                               fkFile, QStringLiteral("PHP Executable (*php*)"));
    edPHPIniFile = AddField(php, "edPHPIniFile", QStringLiteral("PHP.INI File"),
                            QStringLiteral("Select the location of PHP configuration file"), fkFile,
                            QStringLiteral("PHP.INI (*.ini)"));
    edHelpFile = AddField(php, "edHelpFile", QStringLiteral("PHP Help File"),
                          QStringLiteral("Select the location of PHP documentation"), fkFile,
                          QStringLiteral("Help File (*.chm *.html *.htm)"));
    edFilter = AddField(php, "edFilter", QStringLiteral("PHP Extension(s)"), QStringLiteral("Specify PHP extension(s)"),
                        fkLowerNoBlanks);
    edIndexFiles = AddField(internal, "edIndexFiles", QStringLiteral("Default Documents"),
                            QStringLiteral("Specify the default document names for internal HTTP server"), fkNoBlanks);
    // AddSpin caps every spin box at 65535; a minimum of 1 gives the valid TCP port range.
    edServerPort = AddSpin(internal, "edServerPort", QStringLiteral("Server Port"),
                           QStringLiteral("Specify the port number for internal HTTP server"), 1);
    edTimeOut = AddSpin(internal, "edTimeOut", QStringLiteral("TimeOut (sec)"),
                        QStringLiteral("Specify the time-out value for scripts"), 1);
    edServerURL = AddField(external, "edServerURL", QStringLiteral("URL"),
                           QStringLiteral("URL for accessing external HTTP server"), fkNoBlanks);
    edServerPath = AddField(external, "edServerPath", QStringLiteral("Document Path"),
                            QStringLiteral("Specify the location of document root"), fkFolder);
    edAccessLog = AddField(external, "edAccessLog", QStringLiteral("Access Log"),
                           QStringLiteral("Specify the location of access log"), fkFile);
    edErrorLog = AddField(external, "edErrorLog", QStringLiteral("Error Log"),
                          QStringLiteral("Specify the location of error log"), fkFile);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *apply = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("ApplyButton"));
    apply->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelButton"));
    // Apply goes to DoApply and not to the box's accepted signal. DoApply calls accept() itself
    // only after a successful write, so a failed save leaves the dialog open.
    connect(apply, &QPushButton::clicked, this, [this] { DoApply(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(Pages, 1);
    layout->addWidget(buttons);
    FormCreate();
    const QSize hint = sizeHint();
    // Opens at the layout's natural height and at least 520 pixels wide.
    resize(std::max(hint.width(), 520), hint.height());
}

// Makes one labelled line edit on the page's form layout. File and folder kinds are placed in a
// row with a "..." button, and their change handler checks that the text names an existing file or
// folder.
QLineEdit *TEnvironmentOptionsForm::AddField(QWidget *page, const char *name, const QString &label, const QString &hint,
                                             int kind, const QString &filter)
{
    auto *field = new QLineEdit(page);
    field->setObjectName(QString::fromLatin1(name));
    field->setProperty(kHintProperty, hint);
    field->setToolTip(hint);
    // Routes the field's FocusIn events to eventFilter, which shows this field's hint.
    field->installEventFilter(this);
    auto *form = static_cast<QFormLayout *>(page->layout());
    if (kind == fkFile || kind == fkFolder) {
        auto *browse = new QToolButton(page);
        browse->setText(QStringLiteral("..."));
        auto *row = new QHBoxLayout;
        row->addWidget(field, 1);
        row->addWidget(browse);
        form->addRow(label, row);
        if (kind == fkFile) {
            // textChanged also fires for setText, so loading a non-empty value in FormCreate
            // checks it at once.
            connect(field, &QLineEdit::textChanged, this, [this, field] { DoFileChanged(field); });
            connect(browse, &QToolButton::clicked, this, [this, field, filter] {
                // The dialog starts at the field's current text. A cancelled dialog returns an
                // empty string, and the field is then left as it was.
                const QString chosen = QFileDialog::getOpenFileName(this, QString(), field->text(), filter);
                if (!chosen.isEmpty())
                    field->setText(chosen);
            });
        } else {
            connect(field, &QLineEdit::textChanged, this, [this, field] { DoDirectoryChanged(field); });
            connect(browse, &QToolButton::clicked, this, [this, field] {
                const QString chosen = QFileDialog::getExistingDirectory(this, QString(), field->text());
                if (!chosen.isEmpty())
                    field->setText(chosen);
            });
        }
    } else {
        form->addRow(label, field);
        if (kind == fkNoBlanks || kind == fkLowerNoBlanks)
            FilterTyping(field, kind == fkLowerNoBlanks);
    }
    return field;
}

QSpinBox *TEnvironmentOptionsForm::AddSpin(QWidget *page, const char *name, const QString &label, const QString &hint,
                                           int minimum)
{
    // Same hint and event filter wiring as AddField; the spin box takes the row directly.
    auto *spin = new QSpinBox(page);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(minimum, 65535);
    spin->setProperty(kHintProperty, hint);
    spin->setToolTip(hint);
    spin->installEventFilter(this);
    static_cast<QFormLayout *>(page->layout())->addRow(label, spin);
    return spin;
}

// Loads every field. The PHP.INI path and the timeout come from the live CGI runner when the HTTP
// module exists, because those are the values in force; otherwise they come from the stored
// settings.
void TEnvironmentOptionsForm::FormCreate()
{
    edCGIExecutable->setText(Environment.CgiPath);
    edPHPIniFile->setText(HttpModule
                              ? QFile::decodeName(QByteArray::fromStdString(HttpModule->CgiRunner().PHPIniPath()))
                              : Configuration->Read(kEnvironment, QStringLiteral("INI"), QString()));
    edHelpFile->setText(Environment.DocumentationPath);
    edFilter->setText(PhpFilterOf());
    edIndexFiles->setText(
        Configuration->Read(kServer, QString::fromLatin1(kIndexFilesKey), QString::fromUtf16(sDefaultIndexFiles)));
    // The port in use: the server may have moved on to a free one.
    edServerPort->setValue(HttpModule ? HttpModule->DefaultPort()
                                      : Configuration->Read(kServer, QStringLiteral("Port"), kDefaultServerPort));
    edTimeOut->setValue(HttpModule
                            ? HttpModule->CgiRunner().TimeOut() / 1000
                            : Configuration->Read(kServer, QStringLiteral("TimeOut"), kDefaultServerTimeOutSeconds));
    edServerURL->setText(
        Configuration->Read(kServer, QStringLiteral("ServerUrl"), QStringLiteral("http://127.0.0.1:80/")));
    edServerPath->setText(Configuration->Read(kServer, QStringLiteral("DocumentPath"), QString()));
    edAccessLog->setText(Configuration->Read(kServer, QStringLiteral("AccessLog"), QString()));
    edErrorLog->setText(Configuration->Read(kServer, QStringLiteral("ErrorLog"), QString()));
    // Empty fields are red as well (no change handler ran for them).
    for (QLineEdit *field : {edCGIExecutable, edPHPIniFile, edHelpFile, edAccessLog, edErrorLog})
        DoFileChanged(field);
    DoDirectoryChanged(edServerPath);
}

void TEnvironmentOptionsForm::DoFileChanged(QLineEdit *field)
{
    // QFileInfo::isFile is false for an empty text, a path that does not exist, and a directory,
    // so all three are marked.
    MarkMissing(field, !QFileInfo(field->text()).isFile());
}

void TEnvironmentOptionsForm::DoDirectoryChanged(QLineEdit *field)
{
    MarkMissing(field, !QFileInfo(field->text()).isDir());
}

bool TEnvironmentOptionsForm::IsMarkedMissing(const QLineEdit *field)
{
    // A field never passed to MarkMissing has no such property, and the invalid QVariant reads as
    // false.
    return field->property(kMissingProperty).toBool();
}

bool TEnvironmentOptionsForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only widgets carrying a hint property change the comment; focus on anything else leaves the
    // last hint shown.
    if (event->type() == QEvent::FocusIn) {
        const QVariant hint = watched->property(kHintProperty);
        if (hint.isValid())
            CommentText->setText(hint.toString());
    }
    // The base filter's result is returned, so focus events still reach the field.
    return QDialog::eventFilter(watched, event);
}

bool TEnvironmentOptionsForm::DoApply()
{
    const TWaitCursor wait;
    // The spin values are read once, so the numbers written to the file and the numbers handed to
    // the HTTP module are the same.
    const int port = edServerPort->value();
    const int seconds = edTimeOut->value();
    try {
        // Every write below goes into this batch. An EVeError from a write or from Commit is
        // reported, and DoApply returns false before any live value is touched.
        TIniBatch batch(Configuration->SettingsIni());
        Configuration->Write(kEnvironment, QStringLiteral("CGI"), edCGIExecutable->text());
        Configuration->Write(kEnvironment, QStringLiteral("INI"), edPHPIniFile->text());
        Configuration->Write(kEnvironment, QStringLiteral("Documentation"), edHelpFile->text());
        Configuration->Write(QStringLiteral("PHP"), QStringLiteral("Filter"), edFilter->text());
        // Only this field is trimmed. Its inner blanks were already stopped by FilterTyping, but a
        // loaded value may still have outer ones.
        Configuration->Write(kServer, QString::fromLatin1(kIndexFilesKey), edIndexFiles->text().trimmed());
        Configuration->Write(kServer, QStringLiteral("Port"), port);
        Configuration->Write(kServer, QStringLiteral("TimeOut"), seconds);
        Configuration->Write(kServer, QStringLiteral("ServerUrl"), edServerURL->text());
        Configuration->Write(kServer, QStringLiteral("DocumentPath"), edServerPath->text());
        Configuration->Write(kServer, QStringLiteral("AccessLog"), edAccessLog->text());
        Configuration->Write(kServer, QStringLiteral("ErrorLog"), edErrorLog->text());
        batch.Commit();
    } catch (const EVeError &error) {
        Error(error.Message());
        return false;
    }

    // This point is reached only after the commit, so the live values never run ahead of the file.
    Environment.CgiPath = edCGIExecutable->text();
    Environment.DocumentationPath = edHelpFile->text();
    if (EditorModule && EditorModule->PHP)
        EditorModule->PHP->SetDefaultFilter(edFilter->text());
    if (HttpModule) {
        // The runner's own lock: a request already running keeps its values.
        HttpModule->CgiRunner().SetPHPIniPath(QFile::encodeName(edPHPIniFile->text()).toStdString());
        // Seconds become the runner's milliseconds again, so 30 is stored in the runner as 30000.
        HttpModule->CgiRunner().SetTimeOut(seconds * 1000);
        // The server is touched only when the port really changed. ActivateServer is given its
        // current Active state, so it comes back in the same on or off state on the new port.
        if (port != HttpModule->DefaultPort()) {
            HttpModule->SetDefaultPort(port);
            HttpModule->ActivateServer(HttpModule->Active());
        }
        // Runs whether or not the port changed, so the other server values reach the module.
        HttpModule->UpdateServerSettings();
    }
    if (EditorModule)
        EditorModule->UpdateFilters();
    accept();
    return true;
}
