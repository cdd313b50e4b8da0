/*
 * Holds the application settings for the object's lifetime. The constructor opens the settings and
 * key-map files, publishes them through global pointers, and loads the three histories, the two
 * tool paths and the code-insight switches. The destructor deletes the registered temporary files,
 * writes those values back and then unpublishes the pointers. In between, values go through typed
 * Read/Write forwarders or through the history helpers, which keep each list most recent first.
 */
#include "settings/Configuration.h"

#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <array>

// The constructor sets SettingsIni and KeymapIni to this object's files and the destructor clears
// them; Configuration is not assigned in this file.
TConfiguration *Configuration = nullptr;
TIniFileEx *SettingsIni = nullptr;
TIniFileEx *KeymapIni = nullptr;

namespace {

// Key names are indexed by the enum value, so the array order must follow TCodeInsightOption.
constexpr std::array<const char16_t *, kCodeInsightOptionCount> kCodeInsightNames = {
    u"cioCodeInsightEnabled", u"cioParameterHints", u"cioDescriptions", u"cioHtmlCompletion", u"cioCssCompletion"};

const QString kFind = QStringLiteral("Find");
const QString kReplace = QStringLiteral("Replace");
const QString kRecentFiles = QStringLiteral("RecentFiles");
const QString kEnvironment = QStringLiteral("Environment");
const QString kCgi = QStringLiteral("CGI");
const QString kDocumentation = QStringLiteral("Documentation");
const QString kCodeInsight = QStringLiteral("CodeInsight");

// The stored path when it names a file, else the default when that exists,
// else the stored path all the same.
QString LocateFile(const QString &stored, const QString &fallback)
{
    // isFile is false for a missing path, a folder or an empty string, so an unset key falls
    // through to the default.
    if (QFileInfo(stored).isFile())
        return stored;
    if (QFileInfo(fallback).isFile())
        return fallback;
    // When neither file exists, the stored text (possibly empty) is kept, and the destructor
    // writes it back unchanged.
    return stored;
}

} // namespace

QString CodeInsightOptionName(TCodeInsightOption option)
{
    return QString::fromUtf16(kCodeInsightNames[std::size_t(option)]);
}

qsizetype THistoryList::IndexOf(const QString &text) const
{
    // Compares with the list's own CaseSensitivity and returns the first match, or -1 when there
    // is none.
    for (qsizetype i = 0; i < Items.size(); ++i)
        if (Items[i].compare(text, CaseSensitivity) == 0)
            return i;
    return -1;
}

TConfiguration::TConfiguration(const QString &userPath, const QString &programFolder)
    : m_settingsIni(std::make_unique<TIniFileEx>(userPath + QString::fromUtf16(kSettingsFileName))),
      m_keymapIni(std::make_unique<TIniFileEx>(userPath + QString::fromUtf16(kKeymapFileName))),
      m_programFolder(programFolder)
{
    m_settingsIni->SetFileMode(kPrivateFileMode);
    ::SettingsIni = m_settingsIni.get();
    ::KeymapIni = m_keymapIni.get();

    // Local files are told apart case-sensitively, as the file system does.
    m_findHistory.CaseSensitivity = Qt::CaseSensitive;
    m_replaceHistory.CaseSensitivity = Qt::CaseSensitive;
    m_recentFiles.CaseSensitivity = Qt::CaseSensitive;
    LoadHistory(kRecentFiles, m_recentFiles);
    LoadHistory(kFind, m_findHistory);
    LoadHistory(kReplace, m_replaceHistory);

    // Each path falls back to a file under the program folder when the stored one is not an
    // existing file. For example, programFolder "/opt/app/" gives "/opt/app/php5/php-cgi".
    Environment.CgiPath = LocateFile(m_settingsIni->ReadString(kEnvironment, kCgi, QString()),
                                     m_programFolder + QStringLiteral("php5/php-cgi"));
    Environment.DocumentationPath = LocateFile(m_settingsIni->ReadString(kEnvironment, kDocumentation, QString()),
                                               m_programFolder + QStringLiteral("help/php_manual_en.chm"));

    for (int i = 0; i < kCodeInsightOptionCount; ++i) {
        const auto option = TCodeInsightOption(i);
        // The current bit is the default, and it is on because of the member initializer, so a
        // missing key leaves that option enabled. Each option is then set explicitly to the value
        // read.
        if (m_settingsIni->ReadBool(kCodeInsight, CodeInsightOptionName(option), CodeInsightOptions.Contains(option)))
            CodeInsightOptions.Include(option);
        else
            CodeInsightOptions.Exclude(option);
    }
}

TConfiguration::~TConfiguration()
{
    // Temporary files are removed before any settings are written.
    for (const TOwnedFile &file : std::as_const(m_temporaryFiles))
        RemoveOwnedFile(file);

    StoreHistory(kRecentFiles, m_recentFiles);
    StoreHistory(kFind, m_findHistory);
    StoreHistory(kReplace, m_replaceHistory);
    m_settingsIni->WriteString(kEnvironment, kCgi, Environment.CgiPath);
    m_settingsIni->WriteString(kEnvironment, kDocumentation, Environment.DocumentationPath);
    for (int i = 0; i < kCodeInsightOptionCount; ++i) {
        const auto option = TCodeInsightOption(i);
        m_settingsIni->WriteBool(kCodeInsight, CodeInsightOptionName(option), CodeInsightOptions.Contains(option));
    }

    // Each pointer is cleared only while it still points at this object's file, so a global that
    // was pointed elsewhere is left alone.
    if (::SettingsIni == m_settingsIni.get())
        ::SettingsIni = nullptr;
    if (::KeymapIni == m_keymapIni.get())
        ::KeymapIni = nullptr;
}

QString TConfiguration::Read(const QString &section, const QString &key, const QString &defaultValue) const
{
    return m_settingsIni->ReadString(section, key, defaultValue);
}

QString TConfiguration::Read(const QString &section, const QString &key, const char *defaultValue) const
{
    // The char-pointer overloads are needed because a string literal would otherwise take the
    // standard conversion to bool rather than the user-defined one to QString, and so pick the
    // bool overload.
    return Read(section, key, QString::fromUtf8(defaultValue));
}

int TConfiguration::Read(const QString &section, const QString &key, int defaultValue) const
{
    return m_settingsIni->ReadInteger(section, key, defaultValue);
}

bool TConfiguration::Read(const QString &section, const QString &key, bool defaultValue) const
{
    return m_settingsIni->ReadBool(section, key, defaultValue);
}

void TConfiguration::Write(const QString &section, const QString &key, const QString &value)
{
    m_settingsIni->WriteString(section, key, value);
}

void TConfiguration::Write(const QString &section, const QString &key, const char *value)
{
    Write(section, key, QString::fromUtf8(value));
}

void TConfiguration::Write(const QString &section, const QString &key, int value)
{
    m_settingsIni->WriteInteger(section, key, value);
}

void TConfiguration::Write(const QString &section, const QString &key, bool value)
{
    m_settingsIni->WriteBool(section, key, value);
}

void TConfiguration::SetSearchText(const QString &text)
{
    // An unchanged text returns early and leaves the history order as it was.
    if (text == m_searchText)
        return;
    m_searchText = text;
    InsertAsFirst(m_findHistory, text);
}

void TConfiguration::SetReplaceText(const QString &text)
{
    if (text == m_replaceText)
        return;
    m_replaceText = text;
    InsertAsFirst(m_replaceHistory, text);
}

void TConfiguration::InsertAsFirst(THistoryList &list, const QString &text)
{
    const qsizetype index = list.IndexOf(text);
    // move keeps the stored spelling and shifts the earlier entries back by one, so ["a","b","c"]
    // with "c" becomes ["c","a","b"]. A text not found is prepended, so no second copy is added
    // under the list's comparison.
    if (index >= 0)
        list.Items.move(index, 0);
    else
        list.Items.prepend(text);
}

void TConfiguration::UpdateRecentFilesList(const QString &fileName, bool remove)
{
    if (remove) {
        // Only the first match is dropped; a name that is not in the list is ignored.
        const qsizetype index = m_recentFiles.IndexOf(fileName);
        if (index >= 0)
            m_recentFiles.Items.removeAt(index);
        return;
    }
    InsertAsFirst(m_recentFiles, fileName);
    // Recent files are capped at 16 right away, while the find and replace histories can grow and
    // are cut only when they are stored.
    while (m_recentFiles.Items.size() > kMaxHistory)
        m_recentFiles.Items.removeLast();
}

QStringList TConfiguration::TemporaryFiles() const
{
    QStringList names;
    for (const TOwnedFile &file : m_temporaryFiles)
        names.append(file.Path);
    return names;
}

void TConfiguration::AddToTemporaryFiles(const TOwnedFile &file)
{
    // A file that is not Valid is not registered.
    if (file.Valid())
        m_temporaryFiles.append(file);
}

void TConfiguration::RemoveTemporaryFile(const QString &fileName)
{
    // The loop walks backwards so that removeAt does not skip the entry that slides into index i.
    // Every entry with that path is removed.
    for (qsizetype i = m_temporaryFiles.size() - 1; i >= 0; --i)
        if (m_temporaryFiles[i].Path == fileName) {
            RemoveOwnedFile(m_temporaryFiles[i]);
            m_temporaryFiles.removeAt(i);
        }
}

void TConfiguration::LoadHistory(const QString &section, THistoryList &list)
{
    // Replaces the list's items wholesale with the section's contents.
    list.Items = m_settingsIni->ReadList(section);
}

void TConfiguration::StoreHistory(const QString &section, const THistoryList &list)
{
    // Only the first kMaxHistory (16) entries are written; mid copes with shorter lists.
    m_settingsIni->WriteList(section, list.Items.mid(0, kMaxHistory));
}
