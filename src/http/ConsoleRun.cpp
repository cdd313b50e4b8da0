#include "http/ConsoleRun.h"

#include <QFileInfo>

const QString kConsoleScript =
    QStringLiteral("\"$1\" -f \"$2\"; printf '\\n%s' 'Press Enter to close this window.'; read -r _");

QString ChooseTerminal(const QString &setting, const std::function<QString(const QString &)> &findExecutable)
{
    for (const QString &name : {setting.trimmed(), QStringLiteral("x-terminal-emulator"), QStringLiteral("xterm")}) {
        if (name.isEmpty())
            continue;
        const QString path = findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QStringList ConsoleRunArguments(const QString &terminal, const QString &interpreter, const QString &file)
{
    // Terminals take the command after "-e" as separate arguments (so does
    // Debian's x-terminal-emulator, whatever it stands for); gnome-terminal
    // takes it after "--", its "-e" wanting one string for a shell.
    const bool dashDash = QFileInfo(terminal).fileName() == QLatin1String("gnome-terminal");
    return {terminal,
            dashDash ? QStringLiteral("--") : QStringLiteral("-e"),
            QStringLiteral("/bin/sh"),
            QStringLiteral("-c"),
            kConsoleScript,
            QStringLiteral("vantora-console"),
            interpreter,
            file};
}
