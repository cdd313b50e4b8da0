/*
 * Implements TIniFile on top of TIniDocument. Each canonical path maps, through a registry of weak
 * pointers, to one TShared holding the parsed document, its mutex and the stamp of the file as
 * last read or written. Every read goes through TShared::Read and every write through
 * TShared::Change: each locks, calls Refresh to reload a file changed on disk, and runs its
 * lambda, and Change then saves when the document is dirty. Batches snapshot the document in
 * BeginBatch and either save once in CommitBatch or restore the snapshot.
 */
#include "platform/IniFile.h"

#include "platform/IniDocument.h"
#include "platform/VeAssert.h"
#include "platform/VeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <sys/stat.h>

namespace {

// What tells one state of the file on disk from another.
struct TFileStamp {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};

    // A failed stat, as for a missing file, yields Exists false with every other field zero, so
    // two such stamps compare equal.
    static TFileStamp Of(const QString &path)
    {
        TFileStamp stamp;
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return stamp;
        stamp.Exists = true;
        stamp.Device = st.st_dev;
        stamp.Inode = st.st_ino;
        stamp.Size = st.st_size;
        stamp.Modified = st.st_mtim;
        return stamp;
    }

    bool operator==(const TFileStamp &other) const
    {
        // Device and inode catch a file replaced by a rename, as Save itself does; size and
        // nanosecond modification time catch edits in place.
        return Exists == other.Exists && Device == other.Device && Inode == other.Inode && Size == other.Size &&
               Modified.tv_sec == other.Modified.tv_sec && Modified.tv_nsec == other.Modified.tv_nsec;
    }
};

// Two names of one file, such as through a symlink, give the same registry key. For a file not yet
// created, the folder is resolved and the name appended. Only when the folder is missing too is
// the cleaned absolute path used.
QString CanonicalPath(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty())
        return folder + u'/' + info.fileName();
    return QDir::cleanPath(info.absoluteFilePath());
}

int DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= u'0' && u <= u'9')
        d = u - u'0';
    else if (u >= u'a' && u <= u'f')
        d = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        d = u - u'A' + 10;
    return d < base ? d : -1;
}

} // namespace

struct TIniFile::TShared {
    QString Path;
    std::mutex Mutex;
    TIniDocument Document;
    TFileStamp Stamp;
    bool Dirty = false;        // the document holds changes the file lacks
    bool Unreadable = false;   // the file exists but could not be read
    std::optional<QFileDevice::Permissions> Mode;
    // An open batch: what the store held when it began.
    bool InBatch = false;
    TIniDocument BatchDocument;
    bool BatchDirty = false;

    void Load()
    {
        Stamp = TFileStamp::Of(Path);
        Document = TIniDocument();
        Dirty = false;
        Unreadable = false;
        // A missing file is an empty document but not Unreadable, so the first write can create
        // it.
        if (!Stamp.Exists)
            return;
        QFile file(Path);
        if (!file.open(QIODevice::ReadOnly)) {
            Unreadable = true;
            return;
        }
        Document = TIniDocument::Parse(file.readAll());
        // A read that fails partway discards what was parsed, so a partial document is never saved
        // over the file.
        if (file.error() != QFileDevice::NoError) {
            Document = TIniDocument();
            Unreadable = true;
        }
    }

    // Reads the file again when another program changed it, or when it could
    // not be read before (changes made meanwhile were refused and are dropped).
    void Refresh()
    {
        if (InBatch)
            return;
        // While Dirty the stamp is not checked, because reloading would drop unsaved changes; an
        // outside edit made meanwhile is overwritten by the next successful Save.
        if (Unreadable || (!Dirty && !(TFileStamp::Of(Path) == Stamp)))
            Load();
    }

    bool Save()
    {
        if (Unreadable)
            return false;
        QSaveFile file(Path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (Mode && !file.setPermissions(*Mode))
            return false;
        const QByteArray bytes = Document.Serialize();
        if (file.write(bytes) != bytes.size() || !file.commit())
            return false;
        // The new stamp lets the next Refresh see this write as unchanged instead of reloading it.
        Stamp = TFileStamp::Of(Path);
        Dirty = false;
        return true;
    }

    // Applies a change under the lock and writes the file when needed.
    template <typename F> bool Change(F &&change)
    {
        std::lock_guard lock(Mutex);
        Refresh();
        if (change(Document))
            Dirty = true;
        // A change that returns false still saves when an earlier failed save left Dirty set, so
        // any write call retries the pending write; inside a batch nothing is saved and true is
        // returned.
        return InBatch || !Dirty || Save();
    }

    template <typename F> auto Read(F &&read)
    {
        std::lock_guard lock(Mutex);
        Refresh();
        // As a const document it selects the const FindSection, so a read never detaches lists
        // shared with a batch snapshot.
        return read(std::as_const(Document));
    }
};

namespace {

std::mutex g_registryMutex;
QHash<QString, std::weak_ptr<TIniFile::TShared>> g_registry;

std::shared_ptr<TIniFile::TShared> OpenShared(const QString &path)
{
    std::lock_guard lock(g_registryMutex);
    if (auto shared = g_registry.value(path).lock())
        return shared;
    // Pruning happens only when a store is created, which keeps the registry from growing with
    // paths no longer open.
    g_registry.removeIf([](const auto &entry) { return entry.value().expired(); });
    auto shared = std::make_shared<TIniFile::TShared>();
    shared->Path = path;
    // Loading needs only the registry lock, since no other thread holds this store yet.
    shared->Load();
    g_registry.insert(path, shared);
    return shared;
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName), m_shared(OpenShared(CanonicalPath(fileName))) {}

TIniFile::~TIniFile() = default;

void TIniFile::SetFileMode(QFileDevice::Permissions mode)
{
    std::lock_guard lock(m_shared->Mutex);
    m_shared->Mode = mode;
    if (QFile::exists(m_shared->Path))
        QFile::setPermissions(m_shared->Path, mode);
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return m_shared->Read([&](const TIniDocument &doc) { return doc.Value(section, key).value_or(defaultValue); });
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const std::optional<QString> text =
        m_shared->Read([&](const TIniDocument &doc) { return doc.Value(section, key); });
    int value = 0;
    return text && ParseInteger(*text, value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // The default passes through as 1 or 0 and so comes back unchanged; a stored "2" or "$FF"
    // reads as true, "abc" gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString &section, const QString &key, double defaultValue) const
{
    const std::optional<QString> text =
        m_shared->Read([&](const TIniDocument &doc) { return doc.Value(section, key); });
    double value = 0;
    return text && ParseFloat(*text, value) ? value : defaultValue;
}

QStringList TIniFile::ReadList(const QString &section) const
{
    return m_shared->Read([&](const TIniDocument &doc) {
        QStringList values;
        // Reads "0", "1", ... up to the first missing key, so keys 0, 1 and 3 give two values.
        while (std::optional<QString> value = doc.Value(section, QString::number(values.size())))
            values.append(*value);
        return values;
    });
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    VE_ASSERT(TIniDocument::IsValidSectionName(section));
    VE_ASSERT(TIniDocument::IsValidKeyName(key));
    return m_shared->Change([&](TIniDocument &doc) { return doc.SetValue(section, key, value); });
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    return WriteString(section, key, FormatFloat(value));
}

bool TIniFile::WriteList(const QString &section, const QStringList &values)
{
    VE_ASSERT(TIniDocument::IsValidSectionName(section));
    return m_shared->Change([&](TIniDocument &doc) {
        // Whenever numbered keys existed the result is true and the file is rewritten, even for
        // the same list; an empty list on a missing section changes nothing and creates no
        // section.
        bool changed = doc.RemoveNumberedKeys(section);
        for (qsizetype i = 0; i < values.size(); ++i)
            changed |= doc.SetValue(section, QString::number(i), values[i]);
        return changed;
    });
}

QStringList TIniFile::ReadSections() const
{
    return m_shared->Read([](const TIniDocument &doc) { return doc.SectionNames(); });
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    return m_shared->Read([&](const TIniDocument &doc) { return doc.KeyNames(section); });
}

bool TIniFile::SectionExists(const QString &section) const
{
    return m_shared->Read([&](const TIniDocument &doc) { return doc.HasSection(section); });
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    return m_shared->Read([&](const TIniDocument &doc) { return doc.Value(section, key).has_value(); });
}

bool TIniFile::DeleteKey(const QString &section, const QString &key)
{
    return m_shared->Change([&](TIniDocument &doc) { return doc.DeleteKey(section, key); });
}

bool TIniFile::EraseSection(const QString &section)
{
    return m_shared->Change([&](TIniDocument &doc) { return doc.EraseSection(section); });
}

void TIniFile::UpdateFile()
{
    std::lock_guard lock(m_shared->Mutex);
    if (!m_shared->InBatch && m_shared->Dirty && !m_shared->Save())
        throw EVeError(QStringLiteral("Unable to write the file %1").arg(m_fileName));
}

void TIniFile::BeginBatch()
{
    std::lock_guard lock(m_shared->Mutex);
    VE_ASSERT(!m_shared->InBatch);
    // Refresh is skipped while InBatch is set, so refreshing here makes the snapshot match the
    // disk, and outside edits during the batch are not read.
    m_shared->Refresh();
    m_shared->BatchDocument = m_shared->Document;
    m_shared->BatchDirty = m_shared->Dirty;
    m_shared->InBatch = true;
}

void TIniFile::CommitBatch()
{
    std::lock_guard lock(m_shared->Mutex);
    VE_ASSERT(m_shared->InBatch);
    // Cleared before Save so that Refresh works again afterwards, whether or not the save
    // succeeds.
    m_shared->InBatch = false;
    if (m_shared->Dirty && !m_shared->Save()) {
        // On failure the snapshot comes back with its Dirty flag, so writes pending before the
        // batch stay pending.
        m_shared->Document = std::exchange(m_shared->BatchDocument, TIniDocument());
        m_shared->Dirty = m_shared->BatchDirty;
        throw EVeError(QStringLiteral("Unable to write the file %1").arg(m_fileName));
    }
    m_shared->BatchDocument = TIniDocument();
}

void TIniFile::RollbackBatch()
{
    std::lock_guard lock(m_shared->Mutex);
    VE_ASSERT(m_shared->InBatch);
    m_shared->InBatch = false;
    m_shared->Document = std::exchange(m_shared->BatchDocument, TIniDocument());
    m_shared->Dirty = m_shared->BatchDirty;
}

bool TIniFile::ParseInteger(QStringView text, int &value)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.startsWith(u'$')) {
        base = 16;
        text = text.sliced(1);
    } else if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.sliced(2);
    }
    if (text.isEmpty())
        return false;
    quint64 magnitude = 0;
    for (const QChar c : text) {
        const int digit = DigitValue(c, base);
        if (digit < 0)
            return false;
        // Checked after every digit, so the magnitude stays below 0xFFFFFFFF times 16 plus 16 and
        // cannot wrap.
        magnitude = magnitude * base + digit;
        if (magnitude > 0xFFFFFFFFu)
            return false;
    }
    // Decimal text must fit the signed range; hexadecimal text may use all
    // 32 bits ("$FFFFFFFF" is -1).
    if (base == 10 && magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu))
        return false;
    // Negation in 32-bit two's complement: "-2147483648" gives 0x80000000, which is INT_MIN, and
    // "-$1" gives -1.
    const quint32 bits = negative ? quint32(0) - quint32(magnitude) : quint32(magnitude);
    value = static_cast<int>(bits);
    return true;
}

bool TIniFile::ParseFloat(QStringView text, double &value)
{
    text = text.trimmed();
    // Stripped because std::from_chars takes a leading minus but not a plus.
    if (text.startsWith(u'+'))
        text = text.sliced(1);
    if (text.isEmpty() || text.size() > 64)
        return false;
    std::string ascii;
    ascii.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
        ascii += char(c.unicode());
    }
    // A lone comma is the decimal point only when no "." is present: "1,5" becomes 1.5, while
    // "1,000.5" keeps its comma and fails.
    if (ascii.find('.') == std::string::npos && std::count(ascii.begin(), ascii.end(), ',') == 1)
        ascii[ascii.find(',')] = '.';
    double result = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result);
    // Text left after the number fails, as do "inf" and "nan", which from_chars accepts but
    // isfinite rejects.
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

QString TIniFile::FormatFloat(double value)
{
    // The shortest text that reads back as the same double, for example "0.1"; QString::number
    // always writes "." as the separator.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
