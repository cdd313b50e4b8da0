#pragma once
// TConfiguration: the application settings. It owns the settings file
// "settings.dat" (published as the global SettingsIni, through which windows
// read and write their own sections) and the key map file "keymapping.dat"
// (the global KeymapIni), keeps the find, replace and recent-file histories,
// the PHP interpreter and manual paths (the global Environment) and the
// code-insight switches, and deletes the temporary preview copies when it
// ends.
//
// Created: the histories, the paths and the switches are read. Destroyed: the
// temporary copies are deleted (a file that cannot be deleted is left), then
// the histories (their first 16 entries), the paths and the switches are
// written.

#include "settings/IniFileEx.h"
#include "platform/OwnedFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

enum TCodeInsightOption : std::uint8_t {
    cioCodeInsightEnabled,
    cioParameterHints,
    cioDescriptions,
    cioHtmlCompletion,
    cioCssCompletion
};
inline constexpr int kCodeInsightOptionCount = 5;

// One byte, bit n for option n.
class TCodeInsightOptions
{
public:
    constexpr TCodeInsightOptions() = default;
    static constexpr TCodeInsightOptions All()
    {
        TCodeInsightOptions r;
        r.m_bits = (1u << kCodeInsightOptionCount) - 1;
        return r;
    }
    constexpr std::uint8_t Bits() const { return m_bits; }
    constexpr bool Contains(TCodeInsightOption o) const { return (m_bits >> o) & 1u; }
    constexpr void Include(TCodeInsightOption o) { m_bits |= std::uint8_t(1u << o); }
    constexpr void Exclude(TCodeInsightOption o) { m_bits &= std::uint8_t(~(1u << o)); }
    constexpr bool operator==(const TCodeInsightOptions &) const = default;

private:
    std::uint8_t m_bits = 0;
};

QString CodeInsightOptionName(TCodeInsightOption option);

// A list of texts, most recent first, with its own comparison.
struct THistoryList {
    QStringList Items;
    Qt::CaseSensitivity CaseSensitivity = Qt::CaseSensitive;

    qsizetype IndexOf(const QString &text) const;
};

inline constexpr int kMaxHistory = 16;
inline constexpr std::uint8_t kEntireScopeSearchBits = 8;

inline constexpr const char16_t *kSettingsFileName = u"settings.dat";
inline constexpr const char16_t *kKeymapFileName = u"keymapping.dat";

class TConfiguration
{
public:
    // userPath: the per-user folder (ending in "/"); programFolder: the folder
    // that holds the program's "php5/" and "help/" folders (ending in "/").
    TConfiguration(const QString &userPath, const QString &programFolder);
    ~TConfiguration();
    TConfiguration(const TConfiguration &) = delete;
    TConfiguration &operator=(const TConfiguration &) = delete;

    TIniFileEx &SettingsIni() { return *m_settingsIni; }

    QString Read(const QString &section, const QString &key, const QString &defaultValue) const;
    QString Read(const QString &section, const QString &key, const char *defaultValue) const;
    int Read(const QString &section, const QString &key, int defaultValue) const;
    bool Read(const QString &section, const QString &key, bool defaultValue) const;
    void Write(const QString &section, const QString &key, const QString &value);
    void Write(const QString &section, const QString &key, const char *value);
    void Write(const QString &section, const QString &key, int value);
    void Write(const QString &section, const QString &key, bool value);

    const QString &SearchText() const { return m_searchText; }
    const QString &ReplaceText() const { return m_replaceText; }
    // A text that differs from the current one (case-sensitively) becomes the
    // current one and moves to the front of its history.
    void SetSearchText(const QString &text);
    void SetReplaceText(const QString &text);

    const THistoryList &FindHistory() const { return m_findHistory; }
    const THistoryList &ReplaceHistory() const { return m_replaceHistory; }
    const THistoryList &RecentFiles() const { return m_recentFiles; }

    // Moves the text to position 0, inserting it when the list lacks it.
    static void InsertAsFirst(THistoryList &list, const QString &text);

    // With remove: drops the file's entry. Otherwise moves it (or inserts it)
    // to the front and keeps at most 16 entries.
    void UpdateRecentFilesList(const QString &fileName, bool remove);

    // The copies made for previews and checks, removed at the end (each
    // only while its name still holds the file that was made there).
    QStringList TemporaryFiles() const;
    void AddToTemporaryFiles(const TOwnedFile &file);
    // Removes a copy on that list now, under the same rule, and forgets it.
    void RemoveTemporaryFile(const QString &fileName);

    TCodeInsightOptions CodeInsightOptions = TCodeInsightOptions::All();
    // The options of the last search as the bits of the editor's one-byte
    // search option set (TVeSearchOptions::FromBits); at first only
    // "entire scope" (bit value 8).
    std::uint8_t SearchOptions = kEntireScopeSearchBits;
    bool RegularExpression = false;

private:
    void LoadHistory(const QString &section, THistoryList &list);
    void StoreHistory(const QString &section, const THistoryList &list);

    std::unique_ptr<TIniFileEx> m_settingsIni;
    std::unique_ptr<TIniFileEx> m_keymapIni;
    QString m_programFolder;
    QList<TOwnedFile> m_temporaryFiles;
    QString m_replaceText;
    QString m_searchText;
    THistoryList m_findHistory;
    THistoryList m_replaceHistory;
    THistoryList m_recentFiles;
};

// The global settings objects; the main window creates Configuration, which
// sets SettingsIni and KeymapIni for its lifetime.
extern TConfiguration *Configuration;
extern TIniFileEx *SettingsIni;
extern TIniFileEx *KeymapIni;
