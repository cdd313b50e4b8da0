/*
 * Registers the program with the desktop in per-user files under the XDG data and config homes: a
 * desktop entry listing the handled MIME types, a shared-mime-info package for each extension that
 * has no known type, and default-handler entries in mimeapps.list. Update reconciles the previous
 * and current extension lists. It drops the program from types no longer wanted and removes their
 * packages, writes the packages and the desktop entry, and puts the program first for each wanted
 * type. It then runs the desktop's database tools on background threads kept by TThreadKeeper.
 * Every path that could not be written goes into one error message.
 */
#include "platform/FileAssociations.h"

#include "platform/ChildProcess.h"
#include "platform/IniFile.h"
#include "platform/ThreadKeeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

const QString kDefaultApplications = QStringLiteral("Default Applications");
// MimeTypeOf maps any database type under this prefix to the custom type, so the program's own
// packages do not count as known types.
const QString kCustomPrefix = QStringLiteral("application/x-vantora-");

// An empty or relative value gives the fallback, as the XDG rules ignore a relative path.
QString FromEnvironment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    // The XDG base-directory rules ignore a relative path.
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : fallback;
}

bool WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(bytes) == bytes.size() && file.commit();
}

// "a; ;b;" gives ["a", "b"]: empty and blank items are dropped and the rest trimmed.
QStringList SplitList(const QString &value)
{
    QStringList items;
    for (const QString &item : value.split(u';', Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            items.append(item.trimmed());
    return items;
}

QString JoinList(const QStringList &items)
{
    // ["a", "b"] gives "a;b;" with the trailing separator; an empty list gives an empty string.
    return items.isEmpty() ? QString() : items.join(u';') + u';';
}

// How long a tool of the desktop's databases may take before it is killed.
constexpr std::chrono::seconds kToolTime{30};

// A tool's run on a thread of its own.
struct TToolRun {
    std::thread Thread;
    // Set by the thread when its run is over and read by the keeper's predicate.
    std::atomic<bool> Ended{false};
    ~TToolRun()
    {
        if (Thread.joinable())
            Thread.join();
    }
};

// A tool of the desktop's databases, when installed; its failure is not ours.
// Nobody waits for it: the desktop reads the databases when it needs them.
void RunTool(const QString &tool, const QString &folder)
{
    const QString program = QStandardPaths::findExecutable(tool);
    // Nothing runs when the tool is not installed or the folder does not exist.
    if (program.isEmpty() || !QFileInfo(folder).isDir())
        return;
    auto child = std::make_shared<TChildProcess>();
    child->Program = QFile::encodeName(program).toStdString();
    child->Arguments = {QFile::encodeName(folder).toStdString()};
    for (char **entry = environ; entry && *entry; ++entry)
        child->Environment.emplace_back(*entry);
    // The child's output is limited to 1 MiB and its error output to 64 KiB.
    child->OutputLimit = std::size_t(1) << 20;
    child->ErrorLimit = std::size_t(1) << 16;
    auto run = std::make_unique<TToolRun>();
    // The raw pointer stays valid while the thread runs, because TToolRun's destructor joins the
    // thread before its memory is freed.
    TToolRun *ending = run.get();
    try {
        run->Thread = std::thread([child, ending] {
            if (child->Start())
                child->Finish(TChildProcess::DeadlineAfter(kToolTime));
            ending->Ended = true;
        });
    } catch (...) {
        return; // no thread to be had: the databases are rebuilt another time
    }
    // Ownership passes to TThreadKeeper with a predicate that tells whether the thread's body has
    // ended.
    TThreadKeeper::Keep(std::move(run), [](const TToolRun &tool) { return tool.Ended.load(); });
}

} // namespace

TAssociationPlaces TAssociationPlaces::Current()
{
    const QString home = QDir::homePath();
    return {FromEnvironment("XDG_DATA_HOME", home + QStringLiteral("/.local/share")),
            FromEnvironment("XDG_CONFIG_HOME", home + QStringLiteral("/.config"))};
}

TFileAssociations::TFileAssociations(const QString &programPath, const QString &iconPath,
                                     const TAssociationPlaces &places)
    : m_programPath(programPath), m_iconPath(iconPath), m_places(places)
{
}

QString TFileAssociations::Bare(const QString &extension)
{
    // ".php" gives "php"; only one leading dot is removed.
    return extension.startsWith(u'.') ? extension.mid(1) : extension;
}

QString TFileAssociations::CustomMimeType(const QString &extension)
{
    return kCustomPrefix + Bare(extension).toLower();
}

QString TFileAssociations::MimeTypeOf(const QString &extension) const
{
    const QString bare = Bare(extension);
    // A dummy name "file.<ext>" is matched by extension alone. An invalid result, the database's
    // default type or one of the program's own types gives the custom type, so an unknown "xyz"
    // becomes "application/x-vantora-xyz".
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + bare, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault() || type.name().startsWith(kCustomPrefix))
        return CustomMimeType(bare);
    return type.name();
}

QString TFileAssociations::DesktopFilePath() const
{
    return m_places.DataHome + QStringLiteral("/applications/") + DesktopId();
}

QString TFileAssociations::MimeAppsPath() const
{
    return m_places.ConfigHome + QStringLiteral("/mimeapps.list");
}

QString TFileAssociations::MimePackagePath(const QString &extension) const
{
    return m_places.DataHome + QStringLiteral("/mime/packages/vantora-%1.xml").arg(Bare(extension).toLower());
}

QString TFileAssociations::ExecLine(const QString &programPath)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (const QChar c : programPath)
        quote |= reserved.contains(c);
    QString argument;
    for (const QChar c : programPath) {
        // A literal "%" is doubled, since single "%" starts a field code of the Exec key.
        if (c == u'%')
            argument += QStringLiteral("%%");
        else if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            argument += QStringLiteral("\\") + c;
        else
            argument += c;
    }
    if (quote)
        argument = u'"' + argument + u'"';
    // The value is a string of the desktop entry, whose own escape is "\\".
    argument.replace(u'\\', QStringLiteral("\\\\"));
    // %F lets the launcher pass the chosen files as separate arguments.
    return argument + QStringLiteral(" %F");
}

bool TFileAssociations::WriteDesktopFile(const QStringList &mimeTypes)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Vantora\n"
                                  "GenericName=PHP Editor\n"
                                  "Comment=Edit and preview PHP web sites\n");
    text += QStringLiteral("Exec=%1\n").arg(ExecLine(m_programPath));
    if (!m_iconPath.isEmpty())
        text += QStringLiteral("Icon=%1\n").arg(m_iconPath);
    text += QStringLiteral("Terminal=false\nCategories=Development;IDE;\n");
    text += QStringLiteral("MimeType=%1\n").arg(JoinList(mimeTypes));
    return WriteWholeFile(DesktopFilePath(), text.toUtf8());
}

bool TFileAssociations::WriteMimePackage(const QString &extension)
{
    const QString bare = Bare(extension).toLower();
    // For "tpl" this gives type "application/x-vantora-tpl", comment "TPL file" and glob "*.tpl".
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                       "  <mime-type type=\"%1\">\n"
                                       "    <comment>%2 file</comment>\n"
                                       "    <sub-class-of type=\"text/plain\"/>\n"
                                       "    <glob pattern=\"*.%3\"/>\n"
                                       "  </mime-type>\n"
                                       "</mime-info>\n")
                            .arg(CustomMimeType(bare), bare.toUpper(), bare);
    const QString path = MimePackagePath(bare);
    QFile existing(path);
    // An identical package is left untouched.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == xml.toUtf8())
        return true;
    return WriteWholeFile(path, xml.toUtf8());
}

void TFileAssociations::RebuildMimeDatabase() const
{
    RunTool(QStringLiteral("update-mime-database"), m_places.DataHome + QStringLiteral("/mime"));
}

bool TFileAssociations::Update(const QStringList &previous, const QStringList &current, QString *error)
{
    QStringList failures;
    QStringList wantedTypes;
    QSet<QString> wantedExtensions;
    QStringList customExtensions;
    for (const QString &extension : current) {
        const QString bare = Bare(extension).toLower();
        // Extensions compare in lower case without the dot, so ".PHP" and "php" count once, and
        // empty ones are skipped.
        if (bare.isEmpty() || wantedExtensions.contains(bare))
            continue;
        wantedExtensions.insert(bare);
        const QString type = MimeTypeOf(bare);
        // Only extensions without a type from the database get a package of their own.
        if (type.startsWith(kCustomPrefix))
            customExtensions.append(bare);
        if (!wantedTypes.contains(type))
            wantedTypes.append(type);
    }

    bool packagesChanged = false;
    TIniFile mimeApps(MimeAppsPath());
    // Makes the config folder before any write to mimeapps.list.
    QDir().mkpath(m_places.ConfigHome);

    // Types no longer wanted: our entry goes, the others stay.
    for (const QString &extension : previous) {
        const QString bare = Bare(extension).toLower();
        if (bare.isEmpty() || wantedExtensions.contains(bare))
            continue;
        const QString type = MimeTypeOf(bare);
        // A type still wanted through another extension keeps its entry.
        if (!wantedTypes.contains(type)) {
            const QString stored = mimeApps.ReadString(kDefaultApplications, type, QString());
            QStringList handlers = SplitList(stored);
            // Only a list that named this program is changed, and other handlers keep their
            // places; an emptied list removes the key.
            if (handlers.removeAll(DesktopId()) > 0) {
                const bool written = handlers.isEmpty()
                                         ? mimeApps.DeleteKey(kDefaultApplications, type)
                                         : mimeApps.WriteString(kDefaultApplications, type, JoinList(handlers));
                if (!written)
                    failures.append(MimeAppsPath());
            }
        }
        const QString package = MimePackagePath(bare);
        // Packages exist only for custom types; removing one marks the MIME database for a
        // rebuild.
        if (type.startsWith(kCustomPrefix) && QFileInfo::exists(package)) {
            if (QFile::remove(package))
                packagesChanged = true;
            else
                failures.append(package);
        }
    }

    for (const QString &bare : std::as_const(customExtensions)) {
        // packagesChanged is set here only for a package that did not exist before.
        const bool existed = QFileInfo::exists(MimePackagePath(bare));
        if (!WriteMimePackage(bare))
            failures.append(MimePackagePath(bare));
        else if (!existed)
            packagesChanged = true;
    }

    if (!WriteDesktopFile(wantedTypes))
        failures.append(DesktopFilePath());

    for (const QString &type : std::as_const(wantedTypes)) {
        QStringList handlers = SplitList(mimeApps.ReadString(kDefaultApplications, type, QString()));
        // The program is moved to the front and the others keep their order: "other.desktop;"
        // becomes "<DesktopId>;other.desktop;".
        handlers.removeAll(DesktopId());
        handlers.prepend(DesktopId());
        if (!mimeApps.WriteString(kDefaultApplications, type, JoinList(handlers)))
            failures.append(MimeAppsPath());
    }

    // The MIME database is rebuilt only when packages appeared or were removed; the desktop
    // database is updated on every call.
    if (packagesChanged)
        RebuildMimeDatabase();
    RunTool(QStringLiteral("update-desktop-database"), m_places.DataHome + QStringLiteral("/applications"));

    // mimeapps.list may be added once per type, but it is reported once.
    failures.removeDuplicates();
    if (error)
        *error = failures.isEmpty() ? QString()
                                    : QStringLiteral("Unable to write %1").arg(failures.join(QStringLiteral(", ")));
    return failures.isEmpty();
}
