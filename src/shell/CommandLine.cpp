/*
 * Sorts the program's arguments into three groups: options for the application object, files to
 * open, and names that cannot be opened together with the reason. An argument that starts with "-"
 * is treated as a toolkit option only when no file of that name exists. AddUnknownOptions turns
 * whatever arguments it is given after argv[0] into "no such file" reports.
 */
#include "shell/CommandLine.h"

#include "platform/FileNameText.h"

#include <QFileInfo>

#include <cstring>

#include <sys/stat.h>

namespace {

// The toolkit's options that take the next argument as their value.
bool TakesValue(const char *argument)
{
    // Matching happens after every leading dash is stripped, so "-style" and "--style" both match.
    // "-style=x" carries its own value, so it takes no next argument.
    static const char *const kOptions[] = {"style", "stylesheet", "platform", "platformpluginpath", "platformtheme",
                                           "plugin", "session", "display", "geometry", "title", "qwindowgeometry",
                                           "qwindowtitle", "qwindowicon", "name", "font", "fn", "bg", "background",
                                           "fg", "foreground", "btn", "button", "visual", "ncols", "cmap", "dialogs",
                                           "qmljsdebugger"};
    while (*argument == '-')
        ++argument;
    if (std::strchr(argument, '='))
        return false;
    for (const char *option : kOptions)
        if (std::strcmp(argument, option) == 0)
            return true;
    return false;
}

bool Exists(const char *name)
{
    struct stat st {
    };
    // lstat checks the link itself, so a symbolic link that points to nothing still counts as an
    // existing name.
    return ::lstat(name, &st) == 0;
}

} // namespace

TCommandLine SplitCommandLine(int argc, char **argv)
{
    TCommandLine line;
    // The program's name comes first, ahead of any option.
    if (argc > 0)
        line.Toolkit.push_back(argv[0]);
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        const QByteArray bytes(argument);
        // After "--", every argument is a file name, including a second "--" or "--version".
        if (!onlyFiles && bytes == "--") {
            onlyFiles = true;
            continue;
        }
        if (!onlyFiles && bytes == "--version") {
            line.Version = true;
            continue;
        }
        // A lone "-" is not an option and falls through to the file checks. For example,
        // "-geometry 800x600" passes both words to the toolkit.
        if (!onlyFiles && argument[0] == '-' && argument[1] != '\0' && !Exists(argument)) {
            line.Toolkit.push_back(argv[i]);
            // The value is taken only when one follows. A trailing "-geometry" goes to the toolkit
            // alone.
            if (TakesValue(argument) && i + 1 < argc)
                line.Toolkit.push_back(argv[++i]);
            continue;
        }
        // A name that is not valid UTF-8 cannot become a QString without loss, so it is reported
        // in its shown form instead.
        if (!bytes.isValidUtf8()) {
            line.NotOpenable.append(
                QStringLiteral("%1: its name is not valid UTF-8; renamed, it can be opened").arg(ShownFileName(bytes)));
            continue;
        }
        const QString name = QString::fromUtf8(bytes);
        const QString why = WhyNotOpened(name);
        if (why.isEmpty())
            line.Files.append(QFileInfo(name).absoluteFilePath());
        else
            line.NotOpenable.append(QStringLiteral("%1: %2").arg(name, why));
    }
    // The null terminator ends the list. The entries point into argv, which has to outlive this
    // vector.
    line.Toolkit.push_back(nullptr);
    return line;
}

void AddUnknownOptions(TCommandLine &line, int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        line.NotOpenable.append(QStringLiteral("%1: no such file, and no option of the program")
                                    .arg(QString::fromUtf8(argv[i])));
}

QString WhyNotOpened(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (info.isFile())
        return QString();
    // A symbolic link to nothing gets its own reason, apart from a name that does not exist.
    if (!info.exists())
        return info.isSymLink() ? QStringLiteral("a symbolic link to nothing") : QStringLiteral("no such file");
    if (info.isDir())
        return QStringLiteral("a folder");
    return QStringLiteral("not a file");
}
