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
#include <QUrl>

namespace {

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

} // namespace

void TCustomMainForm::ShowHelpTopic(const QString &page)
{
    const QString file = HelpFolder() + page;
    if (Paths.DataPath.isEmpty() || !QFileInfo(file).isFile()) {
        Warning(QStringLiteral("The help page %1 was not found.").arg(QDir::toNativeSeparators(file)));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        Error(QStringLiteral("No web browser could be started to show %1.").arg(file));
}

void TCustomMainForm::ExecHelpTopics()
{
    ShowHelpTopic(QStringLiteral("index.html"));
}

void TCustomMainForm::ExecHomePage()
{
    QDesktopServices::openUrl(HomePageUrl());
}

void TCustomMainForm::ExecCustomerSupport()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(GeneralSetting(QStringLiteral("SupportMail"), kDefaultSupportMail));
    url.setQuery(QStringLiteral("subject=Vantora 2010"));
    QDesktopServices::openUrl(url);
}

void TCustomMainForm::ExecCredits()
{
    TCreditsForm form(this);
    form.OnHomepage = [this] { ExecHomePage(); };
    form.exec();
}
