#pragma once
// TIniFile: a settings file in INI form (layout and value escaping: see
// IniDocument.h), read and written through typed calls with defaults.
//
// - All TIniFile objects on the same file (by canonical path) share one copy
//   in memory, so each sees the others' writes at once.
// - Every write reaches the file at once: the whole file is written to a
//   temporary file beside it, flushed and renamed over the old one, so the file
//   on disk is always either the old or the new content. A write that cannot
//   reach the disk keeps the value in memory, returns false and is written with
//   the next write; UpdateFile raises EVeError while the file cannot be written.
// - Before each call the file is checked for a change by another program
//   (its identity, size and time) and read again when it changed, unless our
//   own copy holds changes that have not reached the disk yet.
// - A file that exists but cannot be read is never overwritten: the store then
//   reads as empty and writes fail; it is tried again at every call.
// - Booleans are written as "1" and "0" and read as true for any non-zero
//   integer; integers in decimal (reading also takes "$" or "0x" hexadecimal);
//   floating-point numbers as decimal text with "." (reading also takes a ","
//   as the decimal separator). A missing key or text that does not convert
//   gives the caller's default.
// - Lists are the keys "0", "1", ... of a section, read up to the first
//   missing number; writing a list first removes all numbered keys of the
//   section (its other keys stay).
// - Section and key names must satisfy TIniDocument::IsValidSectionName and
//   IsValidKeyName (checked by VE_ASSERT); values may hold any text.
//
// - A batch (TIniBatch) holds the writes back: they are seen by every reader
//   at once but reach the file together, in one save, when the batch is
//   committed. A commit that cannot write the file puts the store back to
//   what it held before the batch and raises EVeError; so does a batch that
//   ends without a commit (without the error). Writes made from elsewhere
//   while a batch is open join it.
//
// The calls may be made from any thread.

#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <memory>

class TIniFile
{
public:
    explicit TIniFile(const QString &fileName);
    virtual ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const QString &FileName() const { return m_fileName; }

    // The permissions the file is written with from now on (and given at once
    // when it exists). Without a call a new file gets the default permissions
    // and an existing file keeps its own.
    void SetFileMode(QFileDevice::Permissions mode);

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    double ReadFloat(const QString &section, const QString &key, double defaultValue) const;
    QStringList ReadList(const QString &section) const;

    // Each returns whether the file on disk holds the new state.
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);
    bool WriteFloat(const QString &section, const QString &key, double value);
    bool WriteList(const QString &section, const QStringList &values);

    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;   // key names in file order
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    bool DeleteKey(const QString &section, const QString &key);
    bool EraseSection(const QString &section);

    // Writes what has not reached the disk yet; raises EVeError when the file
    // cannot be written.
    void UpdateFile();

    // The batch calls behind TIniBatch; one batch per file at a time.
    void BeginBatch();
    void CommitBatch();
    void RollbackBatch();

    // The conversions of the typed calls.
    static bool ParseInteger(QStringView text, int &value);
    static bool ParseFloat(QStringView text, double &value);
    static QString FormatFloat(double value);

    struct TShared;

private:
    QString m_fileName;
    std::shared_ptr<TShared> m_shared;
};

// Permissions of the files that hold credentials and personal settings
// ("accounts.dat", "projects.dat", "settings.dat"): owner read and write only.
inline constexpr QFileDevice::Permissions kPrivateFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Holds the writes to a settings file back until Commit, which saves them in
// one go; without a commit the store goes back to what it held before.
class TIniBatch
{
public:
    explicit TIniBatch(TIniFile &file) : m_file(file) { m_file.BeginBatch(); }
    ~TIniBatch()
    {
        if (!m_done)
            m_file.RollbackBatch();
    }
    TIniBatch(const TIniBatch &) = delete;
    TIniBatch &operator=(const TIniBatch &) = delete;

    // Raises EVeError when the file cannot be written (the store then holds
    // what it held before the batch).
    void Commit()
    {
        m_done = true;
        m_file.CommitBatch();
    }
    void Rollback()
    {
        m_done = true;
        m_file.RollbackBatch();
    }

private:
    TIniFile &m_file;
    bool m_done = false;
};
