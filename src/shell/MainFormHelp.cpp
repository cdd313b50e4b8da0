// The help commands: the program's own help pages, the home page, the support
// mail and the about box.

#include "shell/CustomMainForm.h"

#include "platform/Paths.h"
#include "settings/Configuration.h"
#include "settings/MessageBoxes.h"
#include "tools/CreditsForm.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTemporaryFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// How long after its start an opener that fails is said to have failed.
constexpr qint64 kOpenerWatch = 20000;

// Both addresses are settings ("General"), so that a copy of the program can
// point its users elsewhere.
const QString kDefaultHomePage = QStringLiteral("https://www.tallowmere.example/vantora/");
const QString kDefaultSupportMail = QStringLiteral("support@tallowmere.example");

QString GeneralSetting(const QString &key, const QString &defaultValue)
{
    const QString value =
        Configuration ? Configuration->Read(QStringLiteral("General"), key, defaultValue) : defaultValue;
    return value.trimmed().isEmpty() ? defaultValue : value.trimmed();
}

QUrl HomePageUrl()
{
    QUrl url(GeneralSetting(QStringLiteral("HomePage"), kDefaultHomePage));
    url.setQuery(QStringLiteral("referer=Vantora"));
    return url;
}

// The help pages sit beside the data folder, in "help/".
QString HelpFolder()
{
    return QDir::cleanPath(Paths.DataPath + QStringLiteral("../help")) + u'/';
}

// How long the desktop is given to name its default program for a type.
constexpr int kDefaultProgramWait = 5000;

// Asks the desktop for its default program for a MIME type and hands its
// ".desktop" name to `answer` through the event loop: empty when none is set
// up or the desktop does not say in time. Nothing waits for the answer
// (the desktop's tool is a script, which takes seconds on a busy machine);
// none comes once `context` has gone.
void AskDefaultProgramFor(const QString &mimeType, QObject *context, std::function<void(const QString &)> answer)
{
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty()) {
        answer(QString());
        return;
    }
    auto *process = new QProcess(context);
    auto answered = std::make_shared<bool>(false);
    const auto finish = [process, answered, answer = std::move(answer)](const QString &program) {
        if (*answered)
            return;
        *answered = true;
        process->deleteLater();
        answer(program);
    };
    QObject::connect(process, &QProcess::finished, process, [process, finish](int, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit ? QString::fromLocal8Bit(process->readAllStandardOutput()).trimmed()
                                              : QString());
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(QString());
    });
    QTimer::singleShot(kDefaultProgramWait, process, [process] { process->kill(); });
    process->start(query, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
}

} // namespace

void TCustomMainForm::FindMissingDesktopProgram(const QUrl &url, std::function<void(const QString &)> answer)
{
    const bool mail = url.scheme() == QLatin1String("mailto");
    if (!mail && !qEnvironmentVariableIsEmpty("BROWSER")) {
        answer(QString());
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        answer(QStringLiteral("xdg-open, the desktop's opener of files and addresses, is not installed"));
        return;
    }
    const QString type = mail                ? QStringLiteral("x-scheme-handler/mailto")
                         : url.isLocalFile() ? QStringLiteral("text/html")
                                             : QStringLiteral("x-scheme-handler/") + url.scheme();
    AskDefaultProgramFor(type, this, [mail, answer = std::move(answer)](const QString &program) {
        if (!program.isEmpty() ||
            (!mail && !QStandardPaths::findExecutable(QStringLiteral("x-www-browser")).isEmpty()))
            answer(QString());
        else
            answer(mail ? QStringLiteral("no mail program is set up for \"mailto:\" addresses")
                        : QStringLiteral("no web browser is set up"));
    });
}

void TCustomMainForm::OpenDesktopUrl(const QUrl &url, const QString &what, const QString &instead)
{
    if (OnCheckDesktopProgram) {
        QString missing = OnCheckDesktopProgram(url);
        if (missing.isEmpty() && !QDesktopServices::openUrl(url))
            missing = QStringLiteral("the desktop's opener could not be started");
        if (!missing.isEmpty())
            Warning(QStringLiteral("%1 cannot be opened: %2.\n%3").arg(what, missing, instead));
        return;
    }
    // The page opens once the desktop has said what opens it.
    FindMissingDesktopProgram(url, [this, url, what, instead](QString missing) {
        if (missing.isEmpty())
            missing = LaunchDesktopOpener(url, what, instead);
        if (!missing.isEmpty())
            Warning(QStringLiteral("%1 cannot be opened: %2.\n%3").arg(what, missing, instead));
    });
}

QString TCustomMainForm::LaunchDesktopOpener(const QUrl &url, const QString &what, const QString &instead)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QStringLiteral("xdg-open, the desktop's opener of files and addresses, is not installed");
    // The opener's error output goes to a file, not a pipe: a browser that
    // goes on running must not die of a pipe nobody reads any more.
    auto errors = std::make_shared<QTemporaryFile>();
    if (!errors->open())
        errors.reset();
    // No parent: a browser still running when the program ends goes on running.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(errors ? errors->fileName() : QProcess::nullDevice());
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QPointer<TCustomMainForm> form(this);
    QObject::connect(process, &QProcess::finished, process,
                     [form, process, errors, started, what, instead](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         // A browser that ran a while and then ended badly
                         // was seen by the user: only a failure to show the
                         // page is reported.
                         if ((status == QProcess::NormalExit && code == 0) || started->elapsed() > kOpenerWatch ||
                             !form)
                             return;
                         QString output;
                         if (errors) {
                             errors->seek(0);
                             const QStringList lines =
                                 QString::fromLocal8Bit(errors->readAll()).trimmed().split(u'\n', Qt::SkipEmptyParts);
                             output = lines.mid(std::max<qsizetype>(0, lines.size() - 6)).join(u'\n').trimmed();
                         }
                         const QString why = status == QProcess::CrashExit
                                                 ? QStringLiteral("the browser ended abnormally")
                                                 : QStringLiteral("the browser failed to start (exit code %1)").arg(code);
                         Warning(QStringLiteral("%1 cannot be opened: %2.\n%3%4")
                                     .arg(what, why, output.isEmpty() ? QString() : output + u'\n', instead));
                     });
    process->start();
    if (!process->waitForStarted(5000)) {
        const QString error = process->errorString();
        process->deleteLater();
        return QStringLiteral("the desktop's opener could not be started (%1)").arg(error);
    }
    return QString();
}

void TCustomMainForm::ShowHelpTopic(const QString &page)
{
    const QString file = HelpFolder() + page;
    if (Paths.DataPath.isEmpty() || !QFileInfo(file).isFile()) {
        Warning(QStringLiteral("The help page %1 was not found.").arg(QDir::toNativeSeparators(file)));
        return;
    }
    const QString native = QDir::toNativeSeparators(file);
    OpenDesktopUrl(QUrl::fromLocalFile(file), QStringLiteral("The help page %1").arg(native),
                   QStringLiteral("Open it in a web browser, or make a browser the desktop's default for web pages "
                                  "(xdg-settings set default-web-browser NAME.desktop)."));
}

void TCustomMainForm::ExecHelpTopics()
{
    ShowHelpTopic(QStringLiteral("index.html"));
}

void TCustomMainForm::ExecHomePage()
{
    const QUrl url = HomePageUrl();
    OpenDesktopUrl(url, QStringLiteral("The web page %1").arg(url.toString()),
                   QStringLiteral("Open it in a web browser, or make a browser the desktop's default for web pages "
                                  "(xdg-settings set default-web-browser NAME.desktop)."));
}

void TCustomMainForm::ExecCustomerSupport()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(GeneralSetting(QStringLiteral("SupportMail"), kDefaultSupportMail));
    url.setQuery(QStringLiteral("subject=Vantora 2010"));
    OpenDesktopUrl(url, QStringLiteral("A mail to technical support"),
                   QStringLiteral("Write to %1 from your mail program, or make it the desktop's default for mail "
                                  "(xdg-mime default NAME.desktop x-scheme-handler/mailto).")
                       .arg(url.path()));
}

void TCustomMainForm::ExecCredits()
{
    TCreditsForm form(this);
    form.OnHomepage = [this] { ExecHomePage(); };
    form.exec();
}
