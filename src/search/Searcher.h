#pragma once
// The find-in-files matcher: searches one file at a time for a plain pattern
// (UTF-8 text) and reports every match with its line number, the line's text and
// the positions of its first and last byte. Files are read as stored, in chunks,
// without decoding; ASCII letters are folded unless the search is case-sensitive.
// A file the editor would read in the 8-bit code page (one that is not UTF-8) is
// searched for the pattern in that code page, and its lines are reported in it
// (FileIsAnsi says so).

#include <QByteArray>
#include <QByteArrayView>
#include <QFlags>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

enum TSearcherOption { seoCaseSensitive = 0x1, seoWholeWord = 0x2 };
Q_DECLARE_FLAGS(TSearcherOptions, TSearcherOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSearcherOptions)

class TSearcher;
class TVeAnsiCodec;

// LineNo is 1-based; Line is the line's bytes as stored, without its break,
// valid only during the call;
// SPos and EPos are the 1-based positions in Line of the match's first and last byte.
using TSearcherFoundEvent =
    std::function<void(TSearcher *Sender, qint64 LineNo, QByteArrayView Line, qint64 SPos, qint64 EPos)>;

// Raised by SetPattern for a pattern that is too long.
class ESearcherError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char *kPatternTooLong = "Pattern Too Long. (> 500 characters)";
inline constexpr const char *kBinaryFile = "Unable to search in binary files";
inline constexpr int kMaxPatternLength = 500;

// The characters of a UTF-8 pattern: what kMaxPatternLength counts.
qsizetype PatternCharacters(QByteArrayView Utf8);
inline constexpr int kDefaultSearchBufSize = 2048;

// 'A'..'Z' to 'a'..'z'; every other byte unchanged.
inline unsigned char ASCIILoCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Whether a byte is a letter of the 8-bit code page (windows-1252): the test that
// decides whole words.
bool IsCodePageLetter(unsigned char c);

class TSearcher
{
public:
    explicit TSearcher(const QString &FileName = QString());
    ~TSearcher();
    TSearcher(const TSearcher &) = delete;
    TSearcher &operator=(const TSearcher &) = delete;

    // Size of each read in bytes (at least 1). Ignored once the first file was read.
    void SetBufSize(int Size);
    int BufSize() const { return m_bufSize; }

    // The file that the next Execute searches; restarts the line count.
    void SetFileName(const QString &Name);
    QString FileName() const { return m_fileName; }

    // The 8-bit code page of files that are not UTF-8; the program's setting
    // (AnsiCodec) unless set. Takes effect with the next SetPattern.
    void SetAnsiCodec(std::shared_ptr<const TVeAnsiCodec> Codec);
    const TVeAnsiCodec *AnsiCodec() const { return m_ansi.get(); }

    // Compiles the pattern (UTF-8), folded according to Options. More than 500
    // characters throws ESearcherError(kPatternTooLong) and leaves the previous
    // pattern. An empty pattern matches nothing.
    void SetPattern(const QByteArray &Text);

    // Searches the current file and raises OnFound for each match, in file order.
    // Returns false when the file was skipped or its search was cut short: it
    // could not be read, or it holds a NUL byte (a binary file; the text before
    // the NUL is searched, the head of its line included). ErrorText then says why.
    // A file that starts with a UTF-16 byte-order mark is searched as its text
    // in UTF-8 (the mark left out).
    bool Execute();
    // The same for the current file found as Name in the open folder DirFd
    // (FileName still names it in messages): a walk saves the lookup of the
    // whole path for every file.
    bool ExecuteAt(int DirFd, const QByteArray &Name);
    // Searches the given bytes as the text of the current file (a document's
    // text as edited, say), without reading the file.
    bool ExecuteText(QByteArrayView Text);
    QString ErrorText() const { return m_error; }
    // Once `Stop` is set (from any thread), a search in progress ends at its
    // next read and returns false, with no error text.
    void SetStop(const std::atomic<bool> *Stop) { m_stop = Stop; }
    // Whether the lines the last search reported are in the 8-bit code page
    // (else UTF-8).
    bool FileIsAnsi() const { return m_fileAnsi; }

    TSearcherOptions Options;
    TSearcherFoundEvent OnFound;

private:
    class TLineScanner;

    // `size` is the file's size when opened (0 when it says nothing).
    bool SearchStream(int fd, const QByteArray &head, qint64 size);
    bool SearchForm(int fd, qint64 fileSize);
    // `bytes` are those read so far, from the file's start.
    bool SearchUtf16(int fd, bool bigEndian, QByteArray bytes);
    bool ExecuteTextScan(QByteArrayView Text);
    void StartScan();
    // Settles the encoding of the file searched through `fd`: holds back or
    // releases the matches, searches a file that is not UTF-8 again where
    // the pattern has other bytes in the code page.
    bool FinishFile(int fd, bool ok, qint64 size);
    bool FileIsUtf8(int fd);

    QString m_fileName;
    int m_bufSize = kDefaultSearchBufSize;
    const std::atomic<bool> *m_stop = nullptr;
    bool Stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    QByteArray m_pattern;
    QByteArray m_ansiPattern; // in the code page; empty when no such file can hold it
    bool m_wide = false;      // the pattern goes beyond ASCII
    bool m_fileAnsi = false;
    std::shared_ptr<const TVeAnsiCodec> m_ansi;
    QString m_error;
    std::unique_ptr<TLineScanner> m_scanner;
};
