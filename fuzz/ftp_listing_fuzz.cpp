// Server input through the FTP reply reader, the passive-reply and PWD readers,
// and the listing parser. Every accepted name must be safe to use as one path
// component, every accepted entry must come from a line of the input, and a
// listing read in pieces as it arrives must give the same entries.

#include "ftp/FtpListParser.h"
#include "ftp/FtpReply.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    // Replies: the lines fed one by one.
    TFtpReplyReader reader;
    std::size_t pos = 0;
    while (pos < input.size()) {
        std::size_t end = input.find('\n', pos);
        if (end == std::string_view::npos)
            end = input.size();
        const std::string_view line = input.substr(pos, end - pos);
        if (reader.Feed(line) == TFtpReplyReader::EFeed::fdComplete) {
            const TFtpReply &reply = reader.Reply();
            Check(reply.Code >= 100 && reply.Code <= 599 && !reply.Lines.empty());
            Check(reply.Lines.size() <= TFtpReplyReader::kMaxLines);
            const std::string text = reply.Text();
            if (const auto pasv = ParsePasvReply(text))
                Check(pasv->Port <= 65535);
            if (const auto port = ParseEpsvReply(text))
                Check(*port > 0);
            Check(ParsePwdReply(text).size() <= text.size());
            if (const auto n = ParseSizeReply(text))
                Check(*n >= 0);
        }
        pos = end + 1;
    }

    // The listing.
    static const QDateTime now(QDate(2024, 6, 1), QTime(12, 0));
    const TFtpListing listing = ParseFtpListing(input, now);
    for (const TFtpListEntry &entry : listing.Entries) {
        Check(entry.FileName == "." || entry.FileName == ".." || IsSafeFtpListName(entry.FileName));
        Check(entry.Size >= 0);
        Check(input.find(entry.Text) != std::string_view::npos);
        const int mode = FtpEntryMode(entry);
        Check(mode >= -1 && mode <= 07777);
        Check(FindFtpEntry(listing.Entries, entry.FileName) != nullptr);
    }

    // In pieces of a size taken from the input's first byte.
    const std::size_t piece = size > 0 ? std::size_t(data[0] % 13) + 1 : 1;
    TFtpListingReader pieces(now);
    for (std::size_t at = 0; at < input.size(); at += piece)
        pieces.Feed(input.substr(at, piece));
    const TFtpListing again = pieces.Finish();
    Check(again.Entries.size() == listing.Entries.size() && again.Refused == listing.Refused);
    for (std::size_t i = 0; i < again.Entries.size(); ++i)
        Check(again.Entries[i].Text == listing.Entries[i].Text &&
              again.Entries[i].FileName == listing.Entries[i].FileName);
    return 0;
}
