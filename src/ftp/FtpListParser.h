#pragma once
// The lines of a detailed FTP listing (LIST) read into entries. Two forms are
// understood, line by line, so that a listing may even mix them:
//
// - Unix: "drwxr-xr-x  2 owner group  4096 Mar  5 12:00 name". The group may
//   be missing; the date is "month day time" for recent entries (the year is
//   the one that puts the date no later than a day after "now") or "month day
//   year". The name is everything after the one blank that follows the date,
//   so names with blanks (even leading ones) survive; a link's name ends before
//   " -> ", and its target follows it.
// - DOS: "03-05-24  09:15PM  <DIR>  name" or "03-05-2024  21:15  1234 name";
//   two-digit years below 70 are 20xx.
//
// Everything else ("total 42", banners, blank and broken lines) is skipped.
//
// Entries whose name could reach outside the listed folder or into a command
// line are refused: a name holding "/", "\", NUL, CR or LF. "." and ".."
// themselves are kept as what they are (the folder and its parent), so that
// callers can skip them by name; dots elsewhere in a name ("a..b.php") are
// ordinary characters.

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// In the order of the list item's state index.
enum TFtpItemType { ditFile = 0, ditSymbolicLink = 1, ditDirectory = 2 };

struct TFtpListEntry {
    std::string FileName; // UTF-8 as the server sent it
    TFtpItemType ItemType = ditFile;
    std::int64_t Size = 0;
    QDateTime ModifiedDate;       // the server's wall-clock time, held as UTC; invalid when unknown
    std::string OwnerPermissions; // "rwx", "rws", "r-S"...; empty in the DOS form
    std::string GroupPermissions;
    std::string OtherPermissions;
    std::string LinkedItemName; // a link's target
    std::string Text;           // the raw line
};

struct TFtpListing {
    std::vector<TFtpListEntry> Entries;
    std::vector<std::string> Refused; // raw lines whose name was refused
};

// One line; false when it is no entry (or its name is refused: then
// nameRefused is set). now fixes the year of dates given with a time.
bool ParseFtpListLine(std::string_view line, const QDateTime &now, TFtpListEntry &entry, bool *nameRefused = nullptr);

// The lines of a listing, split at LF (a CR before it is dropped); text after
// the last LF is a line too.
std::vector<std::string_view> SplitListingLines(std::string_view text);

// A whole listing, split into lines as above.
TFtpListing ParseFtpListing(std::string_view text, const QDateTime &now = QDateTime::currentDateTime());

// The same, read as the data arrives: each line is parsed as soon as it is
// whole, so that a long listing is parsed while the server still sends it.
class TFtpListingReader
{
public:
    explicit TFtpListingReader(const QDateTime &now = QDateTime::currentDateTime());
    void Feed(std::string_view data);
    // Each entry as soon as it is parsed, before it joins the listing.
    std::function<void(const TFtpListEntry &entry)> OnEntry;
    // When set, each entry as soon as it is parsed, handed over: it does not
    // join the listing (refused lines still do), and its Text (the raw line)
    // is left empty.
    std::function<void(TFtpListEntry &&entry)> TakeEntry;
    // Parses what follows the last line break and hands over the listing.
    TFtpListing Finish();

private:
    void ParseLine(std::string_view line);

    int m_year;
    QDate m_limitDate;
    QTime m_limitTime;
    std::string m_partial; // the start of a line whose end has not come yet
    TFtpListing m_listing;
};

// Whether a name from a listing is safe to use as one path component.
bool IsSafeFtpListName(std::string_view name);

// The entry's access mode as a number (0 to 07777): the nine permission letters
// plus setuid (s or S in the owner's execute place), setgid (s or S in the
// group's) and sticky (t or T in the others'); a lower-case letter also means
// execute. -1 when the entry has no permissions.
int FtpEntryMode(const TFtpListEntry &entry);

// Whether a name matches a listing mask as a server would apply it: "*" and
// "?" and bracketed sets, as in a shell.
bool FtpMaskMatches(const std::string &mask, const std::string &name);

// The entry of exactly that name in a listing; nullptr when there is none.
const TFtpListEntry *FindFtpEntry(const std::vector<TFtpListEntry> &entries, std::string_view name);
