#include "search/Searcher.h"

#include "search/FormResource.h"

#include "platform/Windows1252.h"
#include "text/VeAnsiCodec.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Copies n bytes from `from` to `to` with 'A'..'Z' folded to lower case (the
// two may be the same place).
void FoldAscii(char *to, const char *from, qsizetype n)
{
    qsizetype i = 0;
#ifdef __SSE2__
    // c - 'A' < 26 as a signed comparison after moving 'A' to -128.
    const __m128i shift = _mm_set1_epi8(char(128 - 'A'));
    const __m128i bound = _mm_set1_epi8(char(-128 + 26));
    const __m128i delta = _mm_set1_epi8(32);
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
        const __m128i upper = _mm_cmplt_epi8(_mm_add_epi8(v, shift), bound);
        v = _mm_add_epi8(v, _mm_and_si128(upper, delta));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), v);
    }
#endif
    for (; i < n; ++i)
        to[i] = char(ASCIILoCase(static_cast<unsigned char>(from[i])));
}

void FoldAscii(char *p, qsizetype n) { FoldAscii(p, p, n); }

} // namespace

// Whether bytes are well-formed UTF-8, fed piece by piece in file order (a
// character may span two pieces): what decides whether the editor opens a
// file as UTF-8 or in the 8-bit code page. (Not file-local: the searcher's
// line scanner holds one.)
class TUtf8Check
{
public:
    void Feed(const char *data, qsizetype n)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(data);
        qsizetype i = 0;
        while (m_valid && i < n) {
            if (m_need == 0) {
#ifdef __SSE2__
                while (i + 16 <= n && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i))) == 0)
                    i += 16;
                if (i >= n)
                    break;
#endif
                const unsigned char c = p[i++];
                if (c < 0x80)
                    continue;
                if (c < 0xC2 || c > 0xF4) {
                    m_valid = false;
                } else if (c < 0xE0) {
                    Expect(1, 0x80, 0xBF);
                } else if (c < 0xF0) {
                    // No overlong forms, no surrogates.
                    Expect(2, c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF);
                } else {
                    // Nothing beyond U+10FFFF.
                    Expect(3, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF);
                }
            } else {
                const unsigned char c = p[i++];
                if (c < m_low || c > m_high)
                    m_valid = false;
                m_low = 0x80;
                m_high = 0xBF;
                --m_need;
            }
        }
    }
    // Every byte fed so far is whole, well-formed UTF-8.
    bool Complete() const { return m_valid && m_need == 0; }
    // A byte that cannot be UTF-8 came.
    bool Failed() const { return !m_valid; }
    void Reset() { *this = TUtf8Check(); }

private:
    void Expect(int need, unsigned char low, unsigned char high)
    {
        m_need = need;
        m_low = low;
        m_high = high;
    }

    bool m_valid = true;
    int m_need = 0;
    unsigned char m_low = 0x80, m_high = 0xBF;
};

namespace {

bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(QByteArrayView bytes)
{
    TUtf8Check check;
    check.Feed(bytes.data(), bytes.size());
    return check.Complete();
}

qint64 CountByte(const char *p, qsizetype n, char c)
{
    qint64 count = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i needle = _mm_set1_epi8(c);
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        // Byte counters may take 255 rounds before they are summed.
        const qsizetype rounds = std::min<qsizetype>((n - i) / 16, 255);
        __m128i counters = zero;
        for (qsizetype r = 0; r < rounds; ++r, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(v, needle));
        }
        const __m128i sums = _mm_sad_epu8(counters, zero);
        count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; i < n; ++i)
        count += p[i] == c;
    return count;
}

// The first place of a pattern of at least 2 bytes in [p, p + n). Sixteen places
// are tried at once on the pattern's first and last byte; only where both agree
// are the bytes between compared.
const char *FindPattern(const char *p, qsizetype n, const char *pattern, qsizetype m)
{
    if (n < m)
        return nullptr;
    const qsizetype last = n - m; // the last place the pattern can start
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(pattern[0]);
    const __m128i final = _mm_set1_epi8(pattern[m - 1]);
    for (; i + 16 <= last + 1; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + m - 1));
        unsigned hits = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, final))));
        while (hits) {
            const qsizetype at = i + __builtin_ctz(hits);
            if (std::memcmp(p + at + 1, pattern + 1, std::size_t(m - 2)) == 0)
                return p + at;
            hits &= hits - 1;
        }
    }
#endif
    for (; i <= last; ++i)
        if (p[i] == pattern[0] && p[i + m - 1] == pattern[m - 1] &&
            std::memcmp(p + i + 1, pattern + 1, std::size_t(m - 2)) == 0)
            return p + i;
    return nullptr;
}

// Line breaks are LF, CR and CR LF. `cr` says whether the bytes may hold a CR at all.
const char *FindBreak(const char *p, const char *e, bool cr)
{
    const char *lf = static_cast<const char *>(std::memchr(p, '\n', std::size_t(e - p)));
    if (!cr)
        return lf;
    const char *r = static_cast<const char *>(std::memchr(p, '\r', std::size_t((lf ? lf : e) - p)));
    return r ? r : lf;
}

const char *FindLastBreak(const char *p, const char *e, bool cr)
{
    const char *lf = static_cast<const char *>(memrchr(p, '\n', std::size_t(e - p)));
    if (!cr)
        return lf;
    const char *from = lf ? lf + 1 : p;
    const char *r = static_cast<const char *>(memrchr(from, '\r', std::size_t(e - from)));
    return r ? r : lf;
}

// The number of line breaks in [p, e), which never splits a CR LF pair.
qint64 CountBreaks(const char *p, const char *e, bool cr)
{
    if (!cr)
        return CountByte(p, e - p, '\n');
    qint64 n = 0;
    for (; p < e; ++p) {
        if (*p == '\n') {
            ++n;
        } else if (*p == '\r') {
            ++n;
            if (p + 1 < e && p[1] == '\n')
                ++p;
        }
    }
    return n;
}

QString ReadError(const QString &fileName, const std::string &reason)
{
    return QStringLiteral("Unable to read file \"%1\": %2").arg(fileName, QString::fromStdString(reason));
}

// A read error inside the form conversion.
struct TReadFailure {
    int error;
};

qint64 ReadSome(int fd, char *data, qint64 size)
{
    for (;;) {
        const ssize_t n = ::read(fd, data, std::size_t(size));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

class TFileHandle
{
public:
    explicit TFileHandle(int fd) : m_fd(fd) {}
    ~TFileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TFileHandle(const TFileHandle &) = delete;
    TFileHandle &operator=(const TFileHandle &) = delete;

private:
    int m_fd;
};

} // namespace

bool IsCodePageLetter(unsigned char c)
{
    return IsWindows1252Letter(c);
}

qsizetype PatternCharacters(QByteArrayView Utf8)
{
    return std::count_if(Utf8.begin(), Utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// Splits the bytes of one file into lines and matches the pattern in them. The
// buffer holds the unfinished last line of what came so far, followed by the new
// bytes; a line longer than a read makes the buffer grow. Only complete lines are
// searched, so a match that crosses a read boundary is found once the line ends.
// A search without regard to case looks in a folded copy of the buffer; the
// lines reported are those of the file.
//
// Whether the bytes are UTF-8 is checked as they come where it matters: always
// for a pattern beyond ASCII (whose matches are held back until the file is
// known to be UTF-8), else from the first match on; a match after bytes that
// went by unchecked leaves the check to the caller (CheckMissed).
class TSearcher::TLineScanner
{
public:
    enum TCheck { ckNever, ckOnMatch, ckAlways };

    void Start(TSearcher *owner, const QByteArray &pattern, bool fold, bool wholeWord, TCheck check)
    {
        m_owner = owner;
        m_pattern = pattern.constData();
        m_patternLength = pattern.size();
        m_canMatch = m_patternLength > 0 && !pattern.contains('\n') && !pattern.contains('\r') &&
                     !pattern.contains('\0');
        m_fold = fold;
        m_wholeWord = wholeWord;
        m_keep = 0;
        m_lineNo = 0;
        m_skipLF = false;
        m_mode = check;
        m_checking = check == ckAlways;
        m_checkMissed = false;
        m_matched = false;
        m_bytesSeen = 0;
        m_check.Reset();
        m_held.clear();
    }

    bool Allocated() const { return m_capacity > 0; }

    // No check from here on: the text is known to be UTF-8 (decoded from another form).
    void CheckNoMore()
    {
        m_mode = ckNever;
        m_checking = false;
    }
    TCheck Mode() const { return m_mode; }
    bool Matched() const { return m_matched || !m_held.empty(); }
    // Whether every byte was checked, and the outcome.
    bool Checked() const { return m_checking; }
    bool CheckedUtf8() const { return m_check.Complete(); }
    bool CheckMissed() const { return m_checkMissed; }

    // The matches held back, reported now; or dropped.
    void Release()
    {
        for (const THeld &held : m_held)
            if (m_owner->OnFound)
                m_owner->OnFound(m_owner, held.LineNo, held.Line, held.SPos, held.EPos);
        m_held.clear();
    }
    void Drop() { m_held.clear(); }

    // Room for `n` new bytes after the unfinished line.
    char *Reserve(qsizetype n)
    {
        if (m_keep + n > m_capacity) {
            const qsizetype capacity = std::max(m_keep + n, m_capacity + m_capacity / 2);
            Grow(m_buffer, capacity);
            if (m_folded)
                Grow(m_folded, capacity);
            m_capacity = capacity;
        }
        if (m_fold && !m_folded)
            m_folded.reset(new char[std::size_t(m_capacity)]); // (nothing kept: a file starts)
        return m_buffer.get() + m_keep;
    }

    // Takes `n` new bytes written at Reserve's place. False when they hold a NUL
    // byte: the text before it has been searched, and the file is to be left.
    // `atEnd` says no bytes follow: lines then need counting only up to a match.
    bool Commit(qsizetype n, bool atEnd = false)
    {
        if (n <= 0)
            return true;
        char *raw = m_buffer.get();
        char *buf = m_fold ? m_folded.get() : raw;
        m_raw = raw;
        m_search = buf;
        qsizetype start = 0;
        qsizetype fresh = m_keep;
        const qsizetype arrived = m_keep;
        const qsizetype end = m_keep + n;
        if (m_fold)
            FoldAscii(buf + fresh, raw + fresh, n);
        if (m_skipLF) {
            // The last read ended with a CR (so nothing is kept); an LF now completes it.
            m_skipLF = false;
            if (buf[fresh] == '\n')
                start = fresh = fresh + 1;
        }
        const char *nul = static_cast<const char *>(std::memchr(buf + fresh, 0, std::size_t(end - fresh)));
        const qsizetype limit = nul ? nul - buf : end;
        if (m_checking)
            m_check.Feed(raw + arrived, limit - arrived);
        const bool firstBytes = m_bytesSeen == 0;
        m_bytesSeen += n;
        const bool matchedBefore = m_matched;
        qsizetype regionEnd = 0;
        const bool result = SearchCommitted(buf, start, fresh, end, limit, nul, atEnd, regionEnd);
        if (m_matched && !matchedBefore && !m_checking && m_mode == ckOnMatch) {
            // The first match: from here on every byte counts. With nothing
            // read before these bytes, they are all the file so far (checked
            // before the unfinished line moves to the buffer's start).
            if (firstBytes) {
                m_checking = true;
                m_check.Feed(raw + arrived, limit - arrived);
            } else {
                m_checkMissed = true;
            }
        }
        KeepUnfinishedLine(regionEnd);
        return result;
    }

    // The end of the data: an unfinished last line is a line too.
    void Finish()
    {
        if (m_keep > 0) {
            ++m_lineNo;
            m_raw = m_buffer.get();
            m_search = m_fold ? m_folded.get() : m_raw;
            if (const char *first = Find(m_search, m_search + m_keep))
                ReportLine(m_search, m_search + m_keep, first);
        }
        m_keep = 0;
    }

private:
    struct THeld {
        qint64 LineNo;
        QByteArray Line;
        qint64 SPos, EPos;
    };

    // A larger buffer that starts with the unfinished line.
    void Grow(std::unique_ptr<char[]> &buffer, qsizetype capacity) const
    {
        std::unique_ptr<char[]> grown(new char[std::size_t(capacity)]);
        if (buffer && m_keep)
            std::memcpy(grown.get(), buffer.get(), std::size_t(m_keep));
        buffer = std::move(grown);
    }

    // The unfinished line (m_keep bytes from `regionEnd` on) moves to the buffers' start.
    void KeepUnfinishedLine(qsizetype regionEnd)
    {
        if (m_keep && regionEnd) {
            std::memmove(m_buffer.get(), m_buffer.get() + regionEnd, std::size_t(m_keep));
            if (m_fold)
                std::memmove(m_folded.get(), m_folded.get() + regionEnd, std::size_t(m_keep));
        }
    }

    // Searches the committed bytes; the unfinished line, m_keep bytes from
    // `regionEnd` on, is left where it is.
    bool SearchCommitted(char *buf, qsizetype start, qsizetype fresh, qsizetype end, qsizetype limit, const char *nul,
                         bool atEnd, qsizetype &regionEnd)
    {
        // The pattern holds no break, so it is in some line exactly when it is
        // in the bytes at all: the end of a file without it costs no counting.
        if (atEnd && !Find(buf + start, buf + limit)) {
            m_keep = 0;
            return !nul;
        }
        const bool cr = std::memchr(buf + fresh, '\r', std::size_t(limit - fresh)) != nullptr;
        regionEnd = start;
        if (const char *last = FindLastBreak(buf + fresh, buf + limit, cr)) {
            regionEnd = last - buf + 1;
            SearchLines(buf + start, buf + regionEnd, cr);
            if (*last == '\r' && regionEnd == end)
                m_skipLF = true;
        }
        if (nul) {
            // The text before the NUL ends its line, which is searched too; what
            // follows is binary data and is not read.
            if (limit > regionEnd) {
                ++m_lineNo;
                if (const char *first = Find(buf + regionEnd, buf + limit))
                    ReportLine(buf + regionEnd, buf + limit, first);
            }
            m_keep = 0;
            return false;
        }
        m_keep = end - regionEnd;
        return true;
    }

    const char *Find(const char *from, const char *to) const
    {
        if (!m_canMatch || to - from < m_patternLength)
            return nullptr;
        if (m_patternLength == 1)
            return static_cast<const char *>(std::memchr(from, m_pattern[0], std::size_t(to - from)));
        return FindPattern(from, to - from, m_pattern, m_patternLength);
    }

    // [s, e) holds whole lines, the last one ending with its break.
    void SearchLines(const char *s, const char *e, bool cr)
    {
        const char *cursor = s; // start of the first line not yet counted
        while (const char *q = Find(cursor, e)) {
            const char *lastBreak = FindLastBreak(cursor, q, cr);
            const char *lineStart = lastBreak ? lastBreak + 1 : cursor;
            m_lineNo += CountBreaks(cursor, lineStart, cr) + 1;
            // The pattern holds no break, so the line's break lies after the match.
            const char *lineEnd = FindBreak(q + m_patternLength, e, cr);
            ReportLine(lineStart, lineEnd, q);
            cursor = lineEnd + 1;
            if (*lineEnd == '\r' && cursor < e && *cursor == '\n')
                ++cursor;
        }
        m_lineNo += CountBreaks(cursor, e, cr);
    }

    // Reports every match in the line from `first` on, overlapping ones included.
    // The positions are those in the searched bytes; the line is the file's.
    void ReportLine(const char *lineStart, const char *lineEnd, const char *first)
    {
        const QByteArrayView line(m_raw + (lineStart - m_search), lineEnd - lineStart);
        QByteArray kept;
        for (const char *q = first; q; q = Find(q + 1, lineEnd)) {
            if (m_wholeWord) {
                if (q > lineStart && IsCodePageLetter(static_cast<unsigned char>(q[-1])))
                    continue;
                if (q + m_patternLength < lineEnd && IsCodePageLetter(static_cast<unsigned char>(q[m_patternLength])))
                    continue;
            }
            m_matched = true;
            const qint64 spos = q - lineStart + 1;
            if (m_mode == ckAlways) {
                if (kept.isNull())
                    kept = line.toByteArray();
                m_held.push_back(THeld{m_lineNo, kept, spos, spos + m_patternLength - 1});
            } else if (m_owner->OnFound) {
                m_owner->OnFound(m_owner, m_lineNo, line, spos, spos + m_patternLength - 1);
            }
        }
    }

    TSearcher *m_owner = nullptr;
    const char *m_pattern = nullptr;
    qsizetype m_patternLength = 0;
    bool m_canMatch = false;
    bool m_fold = false;
    bool m_wholeWord = false;

    std::unique_ptr<char[]> m_buffer; // the bytes as read
    std::unique_ptr<char[]> m_folded; // the same, folded, when the search ignores case
    qsizetype m_capacity = 0;
    qsizetype m_keep = 0;    // bytes of the unfinished line at the buffer's start
    qint64 m_lineNo = 0;     // lines finished so far
    bool m_skipLF = false;   // the last byte was a CR that ended a line
    const char *m_raw = nullptr;    // the buffers of the commit at hand
    const char *m_search = nullptr;

    TCheck m_mode = ckNever;
    bool m_checking = false;    // every byte so far went through m_check
    bool m_checkMissed = false; // a match came after bytes that were not checked
    bool m_matched = false;
    qint64 m_bytesSeen = 0;
    TUtf8Check m_check;
    std::vector<THeld> m_held; // matches held back until the file is known to be UTF-8
};

TSearcher::TSearcher(const QString &FileName)
    : m_ansi(::AnsiCodec()), m_scanner(std::make_unique<TLineScanner>())
{
    if (!FileName.isEmpty())
        SetFileName(FileName);
}

TSearcher::~TSearcher() = default;

void TSearcher::SetBufSize(int Size)
{
    if (!m_scanner->Allocated())
        m_bufSize = std::max(Size, 1);
}

void TSearcher::SetFileName(const QString &Name)
{
    m_fileName = Name;
    m_error.clear();
}

void TSearcher::SetAnsiCodec(std::shared_ptr<const TVeAnsiCodec> Codec)
{
    m_ansi = std::move(Codec);
}

void TSearcher::SetPattern(const QByteArray &Text)
{
    if (PatternCharacters(Text) > kMaxPatternLength)
        throw ESearcherError(kPatternTooLong);
    const bool fold = !(Options & seoCaseSensitive);
    QByteArray pattern = Text;
    if (fold)
        FoldAscii(pattern.data(), pattern.size());
    m_pattern = pattern;
    // Text beyond ASCII has other bytes in the 8-bit code page: files the
    // editor reads in it are searched for those. A pattern that is no UTF-8
    // is searched as the bytes it is.
    m_wide = !IsAscii(Text) && IsUtf8(Text);
    m_ansiPattern.clear();
    if (m_wide && m_ansi) {
        bool lossy = false;
        m_ansiPattern = m_ansi->Encode(QString::fromUtf8(Text), &lossy);
        if (lossy)
            m_ansiPattern.clear(); // such a file cannot hold it
        else if (fold)
            FoldAscii(m_ansiPattern.data(), m_ansiPattern.size());
    }
}

void TSearcher::StartScan()
{
    m_fileAnsi = false;
    m_scanner->Start(this, m_pattern, !(Options & seoCaseSensitive), bool(Options & seoWholeWord),
                     m_wide ? TLineScanner::ckAlways : TLineScanner::ckOnMatch);
}

bool TSearcher::FinishFile(int fd, bool ok, qint64 size)
{
    TLineScanner &scanner = *m_scanner;
    bool utf8 = true;
    // A pattern beyond ASCII may be in a file that is not UTF-8 even where
    // its UTF-8 bytes are not; for another pattern only a file with matches
    // has lines to show.
    if (scanner.Mode() == TLineScanner::ckAlways || (scanner.Mode() == TLineScanner::ckOnMatch && scanner.Matched())) {
        if (scanner.Checked())
            utf8 = scanner.CheckedUtf8();
        else if (scanner.CheckMissed())
            utf8 = FileIsUtf8(fd);
    }
    if (utf8) {
        scanner.Release();
        return ok;
    }
    // The editor reads the file in the 8-bit code page: its lines are that.
    m_fileAnsi = true;
    if (scanner.Mode() != TLineScanner::ckAlways)
        return ok; // the same bytes match either way
    // A pattern beyond ASCII has other bytes there: the file is searched again.
    scanner.Drop();
    if (m_ansiPattern.isEmpty() || ::lseek(fd, 0, SEEK_SET) != 0)
        return ok;
    m_error.clear();
    scanner.Start(this, m_ansiPattern, !(Options & seoCaseSensitive), bool(Options & seoWholeWord),
                  TLineScanner::ckNever);
    return SearchStream(fd, QByteArray(), size);
}

bool TSearcher::FileIsUtf8(int fd)
{
    // Up to the first NUL byte, where the search stopped.
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return true;
    TUtf8Check check;
    std::vector<char> chunk(std::size_t(std::max(m_bufSize, 4096)));
    for (;;) {
        const qint64 n = Stopped() ? 0 : ReadSome(fd, chunk.data(), qint64(chunk.size()));
        if (n <= 0)
            break;
        const char *nul = static_cast<const char *>(std::memchr(chunk.data(), 0, std::size_t(n)));
        check.Feed(chunk.data(), nul ? nul - chunk.data() : n);
        if (nul || check.Failed())
            break;
    }
    return check.Complete();
}

bool TSearcher::Execute()
{
    return ExecuteAt(AT_FDCWD, QFile::encodeName(m_fileName));
}

bool TSearcher::ExecuteAt(int DirFd, const QByteArray &Name)
{
    m_error.clear();
    m_fileAnsi = false;
    if (m_fileName.isEmpty())
        return true;
    // Not blocking: a FIFO or a device must not hold the search up; only regular files are read.
    int fd;
    do {
        fd = ::openat(DirFd, Name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = ReadError(m_fileName, std::generic_category().message(errno));
        return false;
    }
    const TFileHandle handle(fd);
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        m_error = ReadError(m_fileName, std::generic_category().message(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        m_error = ReadError(m_fileName, "not a regular file");
        return false;
    }
    StartScan();
    const bool ok = m_fileName.endsWith(QLatin1String(".dfm"), Qt::CaseInsensitive) ? SearchForm(fd, info.st_size)
                                                                                     : SearchStream(fd, QByteArray(), info.st_size);
    return FinishFile(fd, ok, info.st_size);
}

bool TSearcher::SearchUtf16(int fd, bool bigEndian, QByteArray bytes)
{
    char chunk[65536];
    for (;;) {
        if (Stopped())
            return false;
        const qint64 n = ReadSome(fd, chunk, sizeof chunk);
        if (n < 0) {
            m_error = ReadError(m_fileName, std::generic_category().message(errno));
            return false;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
    }
    QString text(bytes.size() / 2, Qt::Uninitialized);
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(bigEndian ? ushort(p[2 * i] << 8 | p[2 * i + 1]) : ushort(p[2 * i + 1] << 8 | p[2 * i]));
    m_scanner->CheckNoMore();
    return ExecuteTextScan(text.mid(1).toUtf8());
}

bool TSearcher::ExecuteText(QByteArrayView Text)
{
    m_error.clear();
    StartScan();
    m_scanner->CheckNoMore(); // a text as edited is UTF-8
    const bool ok = ExecuteTextScan(Text);
    m_scanner->Release();
    return ok;
}

bool TSearcher::ExecuteTextScan(QByteArrayView Text)
{
    for (qsizetype at = 0; at < Text.size(); at += m_bufSize) {
        if (Stopped())
            return false;
        const qsizetype n = std::min<qsizetype>(m_bufSize, Text.size() - at);
        std::memcpy(m_scanner->Reserve(n), Text.data() + at, std::size_t(n));
        if (!m_scanner->Commit(n)) {
            m_error = kBinaryFile;
            return false;
        }
    }
    m_scanner->Finish();
    return true;
}

bool TSearcher::SearchStream(int fd, const QByteArray &head, qint64 size)
{
    qint64 done = head.size();
    if (!head.isEmpty()) {
        std::memcpy(m_scanner->Reserve(head.size()), head.constData(), std::size_t(head.size()));
        if (!m_scanner->Commit(head.size())) {
            m_error = kBinaryFile;
            return false;
        }
    }
    // A file read up to the size it had when opened is done: the read that
    // would say so is saved. A size of 0 says nothing (files of the kernel's
    // own), so such a file is read to its end.
    while (size <= 0 || done < size) {
        if (Stopped())
            return false;
        const bool start = done == 0 && head.isEmpty();
        // The first read takes at least the two bytes of a byte-order mark.
        const qint64 want = start ? std::max(m_bufSize, 2) : m_bufSize;
        char *data = m_scanner->Reserve(want);
        qint64 n = ReadSome(fd, data, want);
        if (start && n == 1) {
            const qint64 more = ReadSome(fd, data + 1, want - 1);
            n = more < 0 ? more : n + more;
        }
        if (n < 0) {
            m_error = ReadError(m_fileName, std::generic_category().message(errno));
            return false;
        }
        if (n == 0)
            break;
        // A byte-order mark of UTF-16 at the start: the file is searched as its text in UTF-8.
        if (start && n >= 2) {
            const auto b0 = static_cast<unsigned char>(data[0]), b1 = static_cast<unsigned char>(data[1]);
            if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF))
                return SearchUtf16(fd, b0 == 0xFE, QByteArray(data, n));
        }
        done += n;
        if (!m_scanner->Commit(n, size > 0 && done >= size)) {
            m_error = kBinaryFile;
            return false;
        }
    }
    m_scanner->Finish();
    return true;
}

bool TSearcher::SearchForm(int fd, qint64 fileSize)
{
    // The first bytes tell a binary form from one saved as text, which is searched as stored.
    QByteArray head(4, Qt::Uninitialized);
    qint64 got = 0;
    while (got < head.size()) {
        const qint64 n = ReadSome(fd, head.data() + got, head.size() - got);
        if (n < 0) {
            m_error = ReadError(m_fileName, std::generic_category().message(errno));
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    head.truncate(got);
    if (!IsBinaryFormResource(head))
        return SearchStream(fd, head, fileSize);
    m_scanner->CheckNoMore(); // the text of a binary form is made as UTF-8

    qint64 headPos = 0;
    const TFormRead read = [&](char *data, qint64 size) -> qint64 {
        if (headPos < head.size()) {
            const qint64 n = std::min(size, head.size() - headPos);
            std::memcpy(data, head.constData() + headPos, std::size_t(n));
            headPos += n;
            return n;
        }
        const qint64 n = ReadSome(fd, data, size);
        if (n < 0)
            throw TReadFailure{errno};
        return n;
    };
    bool stopped = false;
    const TFormWrite write = [&](const char *data, qint64 size) {
        if (stopped)
            return;
        std::memcpy(m_scanner->Reserve(size), data, std::size_t(size));
        stopped = !m_scanner->Commit(size);
    };
    try {
        ObjectResourceToText(read, write);
    } catch (const EFormResourceError &e) {
        m_error = ReadError(m_fileName, e.what());
        return false;
    } catch (const TReadFailure &failure) {
        m_error = ReadError(m_fileName, std::generic_category().message(failure.error));
        return false;
    }
    if (stopped) {
        m_error = kBinaryFile;
        return false;
    }
    m_scanner->Finish();
    return true;
}
