/*
 * Reads LIST output into entries. ParseLine picks the DOS form for lines that start with a digit
 * and the Unix form otherwise. Both forms split the line into views without copying, then read
 * date, size and name, with TakeName refusing unsafe names. TYearRule, built once from "now" per
 * listing or reader, gives the year of Unix dates written with a time. TFtpListingReader keeps an
 * unfinished line between Feed calls, and Finish parses what remains; the functions after it work
 * on parsed entries.
 */
#include "ftp/FtpListParser.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace {

// Begin and End are offsets into the line, so a parser can take the rest of the line after a token
// as the name.
struct TToken {
    std::string_view Text;
    std::size_t Begin = 0;
    std::size_t End = 0; // one past the last character
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first blank-separated words of a line; a listing line needs no more
// than a dozen, and they are kept in place (no allocation per line).
struct TTokens {
    static constexpr std::size_t kCapacity = 12;
    std::array<TToken, kCapacity> Items;
    std::size_t Count = 0;

    std::size_t size() const { return Count; }
    const TToken &operator[](std::size_t index) const { return Items[index]; }
};

// Stops after maxTokens words, capped at kCapacity, and leaves the rest of the line unsplit.
// Callers slice the name from the line by offset, so names with blanks stay whole. Example: "a  b"
// gives "a" at [0,1) and "b" at [3,4).
TTokens Tokenize(std::string_view line, std::size_t maxTokens)
{
    TTokens tokens;
    maxTokens = std::min(maxTokens, TTokens::kCapacity);
    std::size_t pos = 0;
    while (pos < line.size() && tokens.Count < maxTokens) {
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        if (pos >= line.size())
            break;
        const std::size_t begin = pos;
        while (pos < line.size() && !IsBlank(line[pos]))
            ++pos;
        tokens.Items[tokens.Count++] = {line.substr(begin, pos - begin), begin, pos};
    }
    return tokens;
}

// Unsigned digits only; empty text, a sign or any other character gives nullopt. The bound check
// runs before each step so that value * 10 + 9 cannot overflow int64.
std::optional<std::int64_t> ToNumber(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c) || value > (std::numeric_limits<std::int64_t>::max() - 9) / 10)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Returns 1 to 12, or 0 when the text is not a month. Letters are lowered by OR-ing 0x20, so "Mar"
// and "MAR" both become "mar" and give 3.
int MonthNumber(std::string_view text)
{
    static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() != 3)
        return 0;
    char lower[3];
    for (int i = 0; i < 3; ++i)
        lower[i] = char(text[std::size_t(i)] | 0x20);
    for (std::size_t m = 0; m < kMonths.size(); ++m)
        if (std::string_view(lower, 3) == kMonths[m])
            return int(m) + 1;
    return 0;
}

// "HH:MM" (hours may have one digit).
std::optional<QTime> ToTime(std::string_view text)
{
    // The colon must sit at index 1 or 2 with exactly two characters after it: "9:05" and "12:00"
    // pass, while "123:00" and "12:5" fail.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() != colon + 3)
        return std::nullopt;
    const auto hours = ToNumber(text.substr(0, colon));
    const auto minutes = ToNumber(text.substr(colon + 1));
    if (!hours || !minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    return QTime(int(*hours), int(*minutes));
}

bool IsPermissionLetter(char c)
{
    switch (c) {
    case 'r':
    case 'w':
    case 'x':
    case '-':
    case 's':
    case 'S':
    case 't':
    case 'T':
    case 'l':
    case 'L':
        return true;
    default:
        return false;
    }
}

// Ten characters: a file-kind letter from "-dlbcpsD", then nine permission letters. An eleventh
// character may be '+', '@' or '.', as in "drwxr-xr-x+".
bool IsUnixMode(std::string_view text)
{
    if (text.size() < 10 || text.size() > 11)
        return false;
    if (std::string_view("-dlbcpsD").find(text[0]) == std::string_view::npos)
        return false;
    for (std::size_t i = 1; i < 10; ++i)
        if (!IsPermissionLetter(text[i]))
            return false;
    return text.size() == 10 || text[10] == '+' || text[10] == '@' || text[10] == '.';
}

// Splits off the name; "." and ".." pass as they are, unsafe names refuse the line.
bool TakeName(std::string_view name, TFtpListEntry &entry, bool *nameRefused)
{
    if (name.empty())
        return false;
    // "." and ".." skip IsSafeFtpListName, which would reject them, so they reach the entries and
    // callers can skip them by name.
    if (name != "." && name != ".." && !IsSafeFtpListName(name)) {
        if (nameRefused)
            *nameRefused = true;
        return false;
    }
    entry.FileName = std::string(name);
    return true;
}

// What "now" decides for dates given with a time and no year, taken once per
// listing: date and time are compared as plain fields, so no line pays for a
// conversion through the local time zone.
struct TYearRule {
    // Example: now 2024-03-05 10:00 gives Year 2024, LimitDate 2024-03-06 and LimitTime 10:00.
    // "Mar 7 12:00" falls after the limit and gets 2023. "Mar 6 09:00" falls on the limit day
    // before its time and gets 2024.
    int Year = 0;    // this year
    QDate LimitDate; // a day after now: later dates belong to the year before
    QTime LimitTime;

    explicit TYearRule(const QDateTime &now)
        : Year(now.date().year()), LimitDate(now.date().addDays(1)), LimitTime(now.time())
    {
    }
    TYearRule(int year, const QDate &limitDate, const QTime &limitTime)
        : Year(year), LimitDate(limitDate), LimitTime(limitTime)
    {
    }

    int YearOf(const QDate &thisYear, const QTime &time) const
    {
        const bool later = thisYear > LimitDate || (thisYear == LimitDate && time > LimitTime);
        return later ? Year - 1 : Year;
    }
};

// The server's wall-clock time. It carries no time zone; UTC only holds it
// without any conversion.
QDateTime ServerTime(const QDate &date, const QTime &time)
{
    // UTC is used only so that Qt applies no time-zone shift to the server's fields.
    return QDateTime(date, time, Qt::UTC);
}

bool ParseUnixLine(std::string_view line, const TYearRule &rule, TFtpListEntry &entry, bool *nameRefused, bool keepLine)
{
    const TTokens tokens = Tokenize(line, 12);
    if (tokens.size() < 6 || !IsUnixMode(tokens[0].Text))
        return false;
    // The date is the first "size month day time-or-year" run after the owner.
    for (std::size_t i = 2; i + 2 < tokens.size(); ++i) {
        const int month = MonthNumber(tokens[i].Text);
        if (month == 0)
            continue;
        const auto size = ToNumber(tokens[i - 1].Text);
        const auto day = ToNumber(tokens[i + 1].Text);
        if (!size || !day || *day < 1 || *day > 31)
            continue;
        const std::string_view yearOrTime = tokens[i + 2].Text;
        QDate date;
        QTime time(0, 0);
        if (const std::optional<QTime> t = ToTime(yearOrTime)) {
            time = *t;
            // The date is built in the rule's year first so YearOf can compare it; it is rebuilt
            // in the year YearOf picks. A day invalid in that year (e.g. Feb 30) leaves the date
            // invalid, and the line is skipped below.
            date = QDate(rule.Year, month, int(*day));
            if (date.isValid())
                date = QDate(rule.YearOf(date, time), month, int(*day));
        } else if (yearOrTime.size() == 4) {
            const auto year = ToNumber(yearOrTime);
            if (!year || *year < 1900)
                continue;
            date = QDate(int(*year), month, int(*day));
        } else {
            continue;
        }
        if (!date.isValid())
            continue;
        // Exactly one blank after the date is skipped, so "12:00  x" gives the name " x". A date
        // that ends the line has no name, and the whole line fails instead of trying another
        // candidate.
        const std::size_t nameBegin = tokens[i + 2].End + 1;
        if (nameBegin >= line.size())
            return false;
        std::string_view name = line.substr(nameBegin);
        const std::string_view mode = tokens[0].Text;
        // The entry is cleared only once a date has been found, so the candidates rejected earlier
        // never touch it.
        entry = TFtpListEntry();
        entry.ItemType = mode[0] == 'd' ? ditDirectory : mode[0] == 'l' ? ditSymbolicLink : ditFile;
        if (entry.ItemType == ditSymbolicLink) {
            // Split at the first " -> ", and only for links; a file name holding " -> " stays
            // whole.
            const std::size_t arrow = name.find(" -> ");
            if (arrow != std::string_view::npos) {
                entry.LinkedItemName = std::string(name.substr(arrow + 4));
                name = name.substr(0, arrow);
            }
        }
        if (!TakeName(name, entry, nameRefused))
            return false;
        entry.Size = *size;
        entry.ModifiedDate = ServerTime(date, time);
        // Mode characters 1-3, 4-6 and 7-9; the optional eleventh character is dropped.
        entry.OwnerPermissions = std::string(mode.substr(1, 3));
        entry.GroupPermissions = std::string(mode.substr(4, 3));
        entry.OtherPermissions = std::string(mode.substr(7, 3));
        if (keepLine)
            entry.Text = std::string(line);
        return true;
    }
    return false;
}

// "MM-DD-YY", "MM-DD-YYYY" (or with "/").
std::optional<QDate> ToDosDate(std::string_view text)
{
    // Both separators must be the same character: "03-05-24" and "03/05/2024" pass, "03-05/24"
    // fails.
    if (text.size() != 8 && text.size() != 10)
        return std::nullopt;
    const char separator = text[2];
    if ((separator != '-' && separator != '/') || text[5] != separator)
        return std::nullopt;
    const auto month = ToNumber(text.substr(0, 2));
    const auto day = ToNumber(text.substr(3, 2));
    auto year = ToNumber(text.substr(6));
    if (!month || !day || !year)
        return std::nullopt;
    // Two-digit years pivot at 70: "03-05-24" gives 2024, "12-31-99" gives 1999.
    if (text.size() == 8)
        *year += *year < 70 ? 2000 : 1900;
    const QDate date{int(*year), int(*month), int(*day)};
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// "09:15PM", "09:15 PM" or "21:15"; consumes the separate "AM"/"PM" token.
std::optional<QTime> ToDosTime(const TTokens &tokens, std::size_t &index)
{
    // On return, index points at the time token, or at the separate AM/PM token it consumed. A
    // suffix needs an hour from 1 to 12: "09:15PM" gives 9 % 12 + 12 = 21:15, "12:05AM" gives
    // 00:05, and "12:05PM" gives 12:05. Only all-upper or all-lower "AM"/"PM" count.
    std::string_view text = tokens[index].Text;
    std::string_view suffix;
    if (text.size() > 2) {
        const std::string_view tail = text.substr(text.size() - 2);
        if (tail == "AM" || tail == "PM" || tail == "am" || tail == "pm") {
            suffix = tail;
            text = text.substr(0, text.size() - 2);
        }
    }
    if (suffix.empty() && index + 1 < tokens.size()) {
        const std::string_view next = tokens[index + 1].Text;
        if (next == "AM" || next == "PM" || next == "am" || next == "pm") {
            suffix = next;
            ++index;
        }
    }
    std::optional<QTime> time = ToTime(text);
    if (!time)
        return std::nullopt;
    if (!suffix.empty()) {
        int hour = time->hour();
        if (hour < 1 || hour > 12)
            return std::nullopt;
        const bool pm = suffix[0] == 'P' || suffix[0] == 'p';
        hour = hour % 12 + (pm ? 12 : 0);
        time = QTime(hour, time->minute());
    }
    return time;
}

bool ParseDosLine(std::string_view line, TFtpListEntry &entry, bool *nameRefused, bool keepLine)
{
    // Five tokens cover date, time, an optional AM/PM, the size and the first word of the name.
    // The full name is sliced from the line later.
    const TTokens tokens = Tokenize(line, 5);
    if (tokens.size() < 4)
        return false;
    const std::optional<QDate> date = ToDosDate(tokens[0].Text);
    if (!date)
        return false;
    std::size_t index = 1;
    const std::optional<QTime> time = ToDosTime(tokens, index);
    ++index; // the size or "<DIR>"; a name must follow it
    // index + 1 must exist, so at least one name word follows the size.
    if (!time || index + 1 >= tokens.size())
        return false;
    const TToken &kind = tokens[index];
    bool folder = false;
    std::int64_t size = 0;
    if (kind.Text == "<DIR>") {
        folder = true;
    } else if (const auto number = ToNumber(kind.Text)) {
        size = *number;
    } else {
        return false;
    }
    // All blanks after the size are skipped, so DOS names lose leading blanks, unlike Unix names.
    std::size_t nameBegin = kind.End;
    while (nameBegin < line.size() && IsBlank(line[nameBegin]))
        ++nameBegin;
    entry = TFtpListEntry();
    if (!TakeName(line.substr(nameBegin), entry, nameRefused))
        return false;
    entry.ItemType = folder ? ditDirectory : ditFile;
    entry.Size = size;
    entry.ModifiedDate = ServerTime(*date, *time);
    if (keepLine)
        entry.Text = std::string(line);
    return true;
}

// Read and write accept either case. Execute comes from 'x', 'X' or the lower-case special letter,
// and the special bit from that letter in either case. Example: owner "rws" gives
// 0400|0200|0100|04000 = 04700, and "r-S" gives 04400.
int TripletBits(const std::string &triplet, int read, int write, int execute, char special, int specialBit)
{
    if (triplet.size() != 3)
        return 0;
    int mode = 0;
    if (triplet[0] == 'r' || triplet[0] == 'R')
        mode |= read;
    if (triplet[1] == 'w' || triplet[1] == 'W')
        mode |= write;
    const char x = triplet[2];
    if (x == 'x' || x == 'X' || x == special)
        mode |= execute;
    if (x == special || x == char(special - 'a' + 'A'))
        mode |= specialBit;
    return mode;
}

} // namespace

bool IsSafeFtpListName(std::string_view name)
{
    // One component: no separator, and not the folder itself or its parent.
    // Dots inside a name ("a..b.php") lead nowhere.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || c == '\0' || c == '\r' || c == '\n')
            return false;
    return true;
}

namespace {

bool ParseLine(std::string_view line, const TYearRule &rule, TFtpListEntry &entry, bool *nameRefused,
               bool keepLine = true)
{
    // Cleared first, so a caller reusing the flag never sees a value left from an earlier line.
    if (nameRefused)
        *nameRefused = false;
    if (line.empty())
        return false;
    // DOS lines start with the month's digits, while Unix modes start with a letter or '-'.
    if (IsDigit(line[0]))
        return ParseDosLine(line, entry, nameRefused, keepLine);
    return ParseUnixLine(line, rule, entry, nameRefused, keepLine);
}

} // namespace

bool ParseFtpListLine(std::string_view line, const QDateTime &now, TFtpListEntry &entry, bool *nameRefused)
{
    return ParseLine(line, TYearRule(now), entry, nameRefused);
}

// A final LF does not add an empty line, because the loop ends at the text's end, but blank lines
// in the middle give empty views. Example: "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string_view> SplitListingLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

TFtpListing ParseFtpListing(std::string_view text, const QDateTime &now)
{
    // Runs through the reader, so whole and streamed listings parse the same way.
    TFtpListingReader reader(now);
    reader.Feed(text);
    return reader.Finish();
}

// Only the rule's fields are stored, and each line rebuilds the rule from them without reading the
// clock again.
TFtpListingReader::TFtpListingReader(const QDateTime &now)
{
    const TYearRule rule(now);
    m_year = rule.Year;
    m_limitDate = rule.LimitDate;
    m_limitTime = rule.LimitTime;
}

void TFtpListingReader::ParseLine(std::string_view line)
{
    // Feed splits only at LF, so the CR of a CRLF ending is removed here.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    TYearRule rule(m_year, m_limitDate, m_limitTime);
    TFtpListEntry entry;
    bool refused = false;
    // An entry handed over goes without its raw line: its taker has the fields.
    if (::ParseLine(line, rule, entry, &refused, !TakeEntry)) {
        if (OnEntry)
            OnEntry(entry);
        if (TakeEntry)
            TakeEntry(std::move(entry));
        else
            m_listing.Entries.push_back(std::move(entry));
    } else if (refused) {
        // Refused lines are kept as raw text, minus the CR.
        m_listing.Refused.emplace_back(line);
    }
}

void TFtpListingReader::Feed(std::string_view data)
{
    std::size_t pos = 0;
    // A line left unfinished by the last call is completed with data up to the first LF, or grows
    // by the whole chunk when it has none. Example: Feed("ab") keeps "ab"; Feed("c\nd") then
    // parses "abc" and keeps "d".
    if (!m_partial.empty()) {
        const std::size_t end = data.find('\n');
        if (end == std::string_view::npos) {
            m_partial.append(data);
            return;
        }
        m_partial.append(data.substr(0, end));
        ParseLine(m_partial);
        m_partial.clear();
        pos = end + 1;
    }
    for (std::size_t end = data.find('\n', pos); end != std::string_view::npos; end = data.find('\n', pos)) {
        ParseLine(data.substr(pos, end - pos));
        pos = end + 1;
    }
    // Empty when the data ended with LF.
    m_partial.assign(data.substr(pos));
}

TFtpListing TFtpListingReader::Finish()
{
    // A last line without LF is parsed only here. The listing is then moved out to the caller.
    if (!m_partial.empty())
        ParseLine(m_partial);
    m_partial.clear();
    return std::move(m_listing);
}

int FtpEntryMode(const TFtpListEntry &entry)
{
    // Any triplet that is not three letters long gives -1, as with DOS entries whose permissions
    // are empty.
    if (entry.OwnerPermissions.size() != 3 || entry.GroupPermissions.size() != 3 || entry.OtherPermissions.size() != 3)
        return -1;
    return TripletBits(entry.OwnerPermissions, 0400, 0200, 0100, 's', 04000) |
           TripletBits(entry.GroupPermissions, 040, 020, 010, 's', 02000) |
           TripletBits(entry.OtherPermissions, 04, 02, 01, 't', 01000);
}

const TFtpListEntry *FindFtpEntry(const std::vector<TFtpListEntry> &entries, std::string_view name)
{
    // Exact byte comparison, so case matters; the first of any duplicate names wins.
    for (const TFtpListEntry &entry : entries)
        if (entry.FileName == name)
            return &entry;
    return nullptr;
}

bool FtpMaskMatches(const std::string &mask, const std::string &name)
{
    // With no flags, "*" and "?" also match a leading dot, and fnmatch returns 0 on a match.
    return fnmatch(mask.c_str(), name.c_str(), 0) == 0;
}
