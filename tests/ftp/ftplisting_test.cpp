// Reading FTP replies and listings: multi-line replies, passive replies, PWD,
// the Unix and DOS listing forms, refused names and the access mode rule.

#include "ftp/FtpListParser.h"
#include "ftp/FtpReply.h"

#include <gtest/gtest.h>

namespace ftplisting_test {

namespace {

// A fixed "now" of 2024-03-15 10:00 makes dates without a year resolve the same on every run;
// those later than it fall in 2023.
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 0));

TEST(FtpReply, SingleAndMultiLineReplies)
{
    TFtpReplyReader reader;
    // Feed takes one line without its line break and reports whether the reply is complete, needs
    // more lines, or is invalid.
    EXPECT_EQ(reader.Feed("220 Ready"), TFtpReplyReader::EFeed::fdComplete);
    EXPECT_EQ(reader.Reply().Code, 220);
    EXPECT_EQ(reader.Reply().Text(), "Ready");
    // A bare code with no text is a complete reply with empty text.
    EXPECT_EQ(reader.Feed("200"), TFtpReplyReader::EFeed::fdComplete);
    EXPECT_EQ(reader.Reply().Text(), "");

    // Inner lines may start with other codes, or with the same code and a dash.
    const std::vector<std::string> lines = {"230-Welcome", "230-second", "150 not the end", " indented", "230 Done"};
    // Only the final "230 " line closes the reply: the same code as the opening line, followed by
    // a space. "150 not the end" has a space but a different code, so it does not.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(reader.Feed(lines[i]), TFtpReplyReader::EFeed::fdMore) << lines[i];
    EXPECT_EQ(reader.Feed(lines.back()), TFtpReplyReader::EFeed::fdComplete);
    EXPECT_EQ(reader.Reply().Code, 230);
    // Lines keeps every line verbatim, including the opening and closing ones.
    EXPECT_EQ(reader.Reply().Lines, lines);

    // Rejected lines: empty, no digits, a two-digit code, codes 600 and 099 outside the accepted
    // range, and a code with no separator after it.
    for (const char *bad : {"", "hello", "22 short", "600 out of range", "220Ready", "099 low"})
        EXPECT_EQ(reader.Feed(bad), TFtpReplyReader::EFeed::fdInvalid) << bad;
}

TEST(FtpReply, EndlessMultiLineReplyIsInvalid)
{
    TFtpReplyReader reader;
    EXPECT_EQ(reader.Feed("211-start"), TFtpReplyReader::EFeed::fdMore);
    TFtpReplyReader::EFeed result = TFtpReplyReader::EFeed::fdMore;
    // The loop feeds at most kMaxLines + 1 lines and stops at the first result other than fdMore,
    // so the reader must give up within that bound.
    for (std::size_t i = 0; i <= TFtpReplyReader::kMaxLines && result == TFtpReplyReader::EFeed::fdMore; ++i)
        result = reader.Feed("line");
    EXPECT_EQ(result, TFtpReplyReader::EFeed::fdInvalid);
}

TEST(FtpReply, PassiveExtendedPassivePwdAndSize)
{
    // Six numbers: four host bytes, then the port's high and low bytes. Here 19 * 256 + 137 =
    // 5001.
    const auto pasv = ParsePasvReply("Entering Passive Mode (192,168,1,2,19,137).");
    ASSERT_TRUE(pasv);
    EXPECT_EQ(pasv->Host[0], 192);
    EXPECT_EQ(pasv->Host[3], 2);
    EXPECT_EQ(pasv->Port, 19 * 256 + 137);
    // No parentheses or leading text are required, only the six comma-separated numbers.
    EXPECT_TRUE(ParsePasvReply("=127,0,0,1,4,1"));
    // Rejected: five numbers, a host byte of 256, a port byte of 6666, and an empty reply.
    for (const char *bad : {"Entering Passive Mode (1,2,3,4,5)", "(256,0,0,1,1,1)", "(1,2,3,4,5,6666)", ""})
        EXPECT_FALSE(ParsePasvReply(bad)) << bad;

    // The port sits between a triple of delimiters and a closing one, and the delimiter may be a
    // character other than "|".
    EXPECT_EQ(ParseEpsvReply("Entering Extended Passive Mode (|||6446|)"), 6446);
    EXPECT_EQ(ParseEpsvReply("ok (!!!21!)"), 21);
    // Rejected: port 0, port 70000, only two leading delimiters, no closing delimiter, and no
    // parentheses.
    for (const char *bad : {"(|||0|)", "(|||70000|)", "(||6446|)", "(|||6446)", "no parenthesis"})
        EXPECT_FALSE(ParseEpsvReply(bad)) << bad;

    EXPECT_EQ(ParsePwdReply("\"/home/web\" is the current directory"), "/home/web");
    // Doubled quotes inside the quoted path become single quotes.
    EXPECT_EQ(ParsePwdReply("\"/a \"\"quoted\"\" b\" created"), "/a \"quoted\" b");
    // An unquoted path ends at the first blank.
    EXPECT_EQ(ParsePwdReply("/plain/path is current"), "/plain/path");

    EXPECT_EQ(ParseSizeReply("104857600"), 104857600);
    EXPECT_FALSE(ParseSizeReply("12x"));
    // Twenty digits exceed the range of std::int64_t and are refused.
    EXPECT_FALSE(ParseSizeReply("99999999999999999999"));
}

struct TListCase {
    const char *Line;
    bool Parsed;
    const char *Name;
    TFtpItemType Type;
    std::int64_t Size;
    // The expected modification date, written the way the test formats it.
    const char *Date; // ISO, server time
    const char *Link;
};

TEST(FtpListParser, UnixAndDosLines)
{
    const std::vector<TListCase> cases = {
        // Unix: folders, files, links, the year or the time
        {"drwxr-xr-x   2 owner group     4096 Jan 10  2023 docs", true, "docs", ditDirectory, 4096,
         "2023-01-10T00:00:00", ""},
        {"-rw-r--r--   1 owner group      123 Mar  5 09:30 index.php", true, "index.php", ditFile, 123,
         "2024-03-05T09:30:00", ""},
        // a time-only date later than "now" belongs to the year before
        {"-rw-r--r--   1 owner group      123 Dec 24 18:00 old.txt", true, "old.txt", ditFile, 123,
         "2023-12-24T18:00:00", ""},
        {"lrwxrwxrwx   1 owner group       11 Feb  1 12:00 www -> public_html/", true, "www", ditSymbolicLink, 11,
         "2024-02-01T12:00:00", "public_html/"},
        // names with blanks, inside and at the start, and without a group column
        {"-rw-r--r--   1 owner group        5 Jan  1  2020 my file  v2.txt", true, "my file  v2.txt", ditFile, 5,
         "2020-01-01T00:00:00", ""},
        {"-rw-r--r--   1 owner group        5 Jan  1  2020  leading", true, " leading", ditFile, 5,
         "2020-01-01T00:00:00", ""},
        {"-rw-r--r--   1 owner   77 Jun 30  2021 nogroup.txt", true, "nogroup.txt", ditFile, 77, "2021-06-30T00:00:00",
         ""},
        // a name that looks like a date, and an ACL marker
        {"-rw-r--r--+  1 o g 9 Jul  4  2022 Jan 1 2020", true, "Jan 1 2020", ditFile, 9, "2022-07-04T00:00:00", ""},
        {"-rw-r--r--   1 owner group 10737418240 Jul  4  2022 huge.iso", true, "huge.iso", ditFile, 10737418240,
         "2022-07-04T00:00:00", ""},
        {"drwxr-xr-x   2 owner group     4096 Jan 10  2023 .", true, ".", ditDirectory, 4096, "2023-01-10T00:00:00",
         ""},
        {"drwxr-xr-x   2 owner group     4096 Jan 10  2023 ..", true, "..", ditDirectory, 4096, "2023-01-10T00:00:00",
         ""},
        // DOS
        {"01-31-20  09:15PM       <DIR>          web site", true, "web site", ditDirectory, 0, "2020-01-31T21:15:00",
         ""},
        {"12-01-1999  12:05AM                 1234 Read Me.txt", true, "Read Me.txt", ditFile, 1234,
         "1999-12-01T00:05:00", ""},
        {"07-04-2022  13:45                 99 h24.txt", true, "h24.txt", ditFile, 99, "2022-07-04T13:45:00", ""},
        // not entries
        {"total 42", false, "", ditFile, 0, "", ""},
        {"", false, "", ditFile, 0, "", ""},
        {"garbage line with words", false, "", ditFile, 0, "", ""},
        {"-rw-r--r--   1 owner group      123 Feb 30  2023 bad-date", false, "", ditFile, 0, "", ""},
        {"-rw-r--r--   1 owner group      123 Mar  5 09:30", false, "", ditFile, 0, "", ""},
        {"13-40-20  09:15PM       <DIR>          bad", false, "", ditFile, 0, "", ""},
        {"01-31-20  19:15PM       <DIR>          bad", false, "", ditFile, 0, "", ""},
    };
    // ASSERT_EQ ends the whole test at the first line whose parse result differs from the expected
    // one.
    for (const TListCase &c : cases) {
        SCOPED_TRACE(c.Line);
        TFtpListEntry entry;
        ASSERT_EQ(ParseFtpListLine(c.Line, kNow, entry), c.Parsed);
        if (!c.Parsed)
            continue;
        EXPECT_EQ(entry.FileName, c.Name);
        EXPECT_EQ(entry.ItemType, c.Type);
        EXPECT_EQ(entry.Size, c.Size);
        EXPECT_EQ(entry.ModifiedDate.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString(), c.Date);
        EXPECT_EQ(entry.LinkedItemName, c.Link);
        // Text must keep the raw listing line unchanged.
        EXPECT_EQ(entry.Text, c.Line);
    }
}

TEST(FtpListParser, NamesThatLeaveTheFolderAreRefusedAndTheRestIsKept)
{
    const std::string listing = "total 3\r\n"
                                "-rw-r--r--   1 o g 1 Jan  1  2020 ../../etc/passwd\r\n"
                                "-rw-r--r--   1 o g 1 Jan  1  2020 a\\b\r\n"
                                "-rw-r--r--   1 o g 1 Jan  1  2020 dir/file\r\n"
                                "-rw-r--r--   1 o g 1 Jan  1  2020 dots..name\r\n"
                                "-rw-r--r--   1 o g 1 Jan  1  2020 cr\rname\r\n"
                                "-rw-r--r--   1 o g 1 Jan  1  2020 safe.txt\n"
                                "01-31-20  09:15PM       <DIR>          x/..\r\n"
                                "01-31-20  09:15PM       <DIR>          ..more\r\n"
                                "-rw-r--r--   1 o g 1 Jan  1  2020 a..b.php\r\n"
                                "-rw-r--r--   1 o g 1 Jan  1  2020 last-without-newline";
    // Lines may end in CR LF or a bare LF ("safe.txt"), and the last line is parsed without a line
    // break.
    const TFtpListing parsed = ParseFtpListing(listing, kNow);
    std::vector<std::string> names;
    for (const TFtpListEntry &entry : parsed.Entries)
        names.push_back(entry.FileName);
    // Dots inside or at the start of a name are ordinary characters.
    EXPECT_EQ(names,
              (std::vector<std::string>{"dots..name", "safe.txt", "..more", "a..b.php", "last-without-newline"}));
    // Five names are refused: ../../etc/passwd, a\b, dir/file, cr\rname and x/.. The "total 3"
    // line is not counted among them.
    EXPECT_EQ(parsed.Refused.size(), 5u);
    // For these names only ".." is unsafe; a name of just dots such as "..." passes.
    for (const char *name : {"a..b.php", "..", "x..", "...", "plain name.php"})
        EXPECT_EQ(IsSafeFtpListName(name), std::string_view(name) != "..") << name;
    // A single dot, a path through "/" or "\", and an empty name are all refused.
    for (const char *name : {".", "../x", "x/..", "a\\..", ""})
        EXPECT_FALSE(IsSafeFtpListName(name)) << name;
    // The length 5 keeps the NUL and the "x" after it inside the string.
    EXPECT_FALSE(IsSafeFtpListName(std::string("nul\0x", 5)));
    EXPECT_FALSE(IsSafeFtpListName("line\nbreak"));
}

TEST(FtpListParser, AListingReadInPiecesGivesTheSameEntries)
{
    const std::string text = "total 3\r\n"
                             "drwxr-xr-x   2 o g 4096 Mar  5 09:30 docs\r\n"
                             "-rw-r--r--   1 o g   12 Jan  1  2020 a file.php\r\n"
                             "-rw-r--r--   1 o g    1 Jan  1  2020 bad/name\r\n"
                             "01-31-20  09:15PM       <DIR>          web site\r\n"
                             "-rw-r--r--   1 o g    5 Dec 24 18:00 last";
    const TFtpListing whole = ParseFtpListing(text, kNow);
    ASSERT_EQ(whole.Entries.size(), 4u);
    // Piece sizes 1, 2, 7 and 41 split the text inside lines and between CR and LF; the last size
    // feeds the text whole.
    for (std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(7), std::size_t(41), text.size()}) {
        SCOPED_TRACE(piece);
        TFtpListingReader reader(kNow);
        std::vector<std::string> handed; // each entry as its line became whole
        reader.OnEntry = [&handed](const TFtpListEntry &entry) { handed.push_back(entry.FileName); };
        for (std::size_t at = 0; at < text.size(); at += piece)
            reader.Feed(std::string_view(text).substr(at, piece));
        // bad/name is refused and not handed over, so three of the four entries arrive before
        // Finish.
        EXPECT_EQ(handed.size(), 3u) << "the last line has no line break yet";
        // Finish parses the buffered last line and hands it to OnEntry as well, after which handed
        // matches the whole parse.
        const TFtpListing read = reader.Finish();
        ASSERT_EQ(read.Entries.size(), whole.Entries.size());
        ASSERT_EQ(handed.size(), whole.Entries.size());
        for (std::size_t i = 0; i < read.Entries.size(); ++i) {
            EXPECT_EQ(handed[i], whole.Entries[i].FileName);
            EXPECT_EQ(read.Entries[i].Text, whole.Entries[i].Text);
            EXPECT_EQ(read.Entries[i].ModifiedDate, whole.Entries[i].ModifiedDate);
        }
        EXPECT_EQ(read.Refused, whole.Refused);
    }
    EXPECT_EQ(whole.Entries.back().ModifiedDate.date(), QDate(2023, 12, 24)); // after "now": the year before
}

TEST(FtpListParser, EntriesTakenAsTheyComeDoNotJoinTheListing)
{
    TFtpListingReader reader(kNow);
    std::vector<TFtpListEntry> taken;
    // Entries taken through TakeEntry are moved out, so they do not join the listing's Entries.
    reader.TakeEntry = [&taken](TFtpListEntry &&entry) { taken.push_back(std::move(entry)); };
    reader.Feed("-rw-r--r--   1 o g   12 Jan  1  2020 a.php\r\n-rw-r--r--   1 o g    1 Jan  1  2020 bad/name\r\n");
    // This line has no line break, so the directory is taken only when Finish runs.
    reader.Feed("drwxr-xr-x   2 o g 4096 Mar  5 09:30 docs");
    const TFtpListing rest = reader.Finish();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].FileName, "a.php");
    EXPECT_EQ(taken[0].Size, 12);
    EXPECT_EQ(taken[1].ItemType, ditDirectory);
    EXPECT_TRUE(rest.Entries.empty());
    // The refused bad/name is still recorded in Refused.
    EXPECT_EQ(rest.Refused.size(), 1u);
}

TEST(FtpListParser, MasksMatchAsAServerAppliesThem)
{
    struct Case {
        const char *Mask;
        const char *Name;
        bool Matches;
    };
    // Matching is case-sensitive, "?" stands for exactly one character, and "[ab]" is a character
    // class. A mask with a folder part does not match a bare name.
    const Case cases[] = {
        {"*.php", "index.php", true}, {"*.php", "index.php5", false}, {"*.php", "a.PHP", false},
        {"?.txt", "a.txt", true},     {"?.txt", "ab.txt", false},     {"[ab]*", "beta", true},
        {"[ab]*", "gamma", false},    {"*", "any name", true},        {"sub/*.php", "x.php", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FtpMaskMatches(c.Mask, c.Name), c.Matches) << c.Mask << " " << c.Name;
}

TEST(FtpListParser, ModeOfExactlyThatEntryKeepsSpecialBits)
{
    const TFtpListing parsed = ParseFtpListing("-rwsr-S--T   1 o g 1 Jan  1  2020 data.php\n"
                                               "-rwxr-sr-t   1 o g 1 Jan  1  2020 a.php\n"
                                               "-rw-r--r--   1 o g 1 Jan  1  2020 b.php\n"
                                               "01-31-20  09:15PM   12 dos.txt\n",
                                               kNow);
    ASSERT_EQ(parsed.Entries.size(), 4u);
    // "a.php" is found by its own name, not in the line of "data.php".
    const TFtpListEntry *a = FindFtpEntry(parsed.Entries, "a.php");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->FileName, "a.php");
    // rwxr-sr-t: 0755 plus setgid 02000 plus sticky 01000 gives 03755.
    EXPECT_EQ(FtpEntryMode(*a), 03755);
    // rwsr-S--T: setuid with owner rwx (04700), setgid without group x (02040) and sticky without
    // other x (01000) give 07740.
    EXPECT_EQ(FtpEntryMode(*FindFtpEntry(parsed.Entries, "data.php")), 07740);
    EXPECT_EQ(FtpEntryMode(*FindFtpEntry(parsed.Entries, "b.php")), 0644);
    // A DOS line carries no permissions, so its mode is -1.
    EXPECT_EQ(FtpEntryMode(*FindFtpEntry(parsed.Entries, "dos.txt")), -1);
    // Names are matched whole, so "php" does not find a.php.
    EXPECT_EQ(FindFtpEntry(parsed.Entries, "php"), nullptr);
}

} // namespace

} // namespace ftplisting_test
