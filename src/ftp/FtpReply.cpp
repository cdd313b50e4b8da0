/*
 * Turns the lines of an FTP control connection into replies and reads ports, folders and sizes out
 * of reply texts. Feed is called once per line and keeps the open reply, its byte count and
 * whether a multi-line reply is open between calls; a first line resets them. The free parsers
 * scan the text by hand, reading digits through ReadNumber, and give an empty optional for a text
 * they cannot read.
 */
#include "ftp/FtpReply.h"

#include <cctype>
#include <limits>

namespace {

bool IsReplyDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a decimal number of at most maxDigits digits at text[pos].
std::optional<unsigned> ReadNumber(std::string_view text, std::size_t &pos, unsigned maxDigits)
{
    unsigned value = 0;
    unsigned digits = 0;
    while (pos < text.size() && IsReplyDigit(text[pos])) {
        if (++digits > maxDigits)
            return std::nullopt;
        value = value * 10 + unsigned(text[pos] - '0');
        ++pos;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

} // namespace

std::string TFtpReply::Text() const
{
    if (Lines.empty())
        return {};
    const std::string &first = Lines.front();
    // "230 Login ok" gives "Login ok"; a bare "230" gives an empty text.
    return first.size() > 4 ? first.substr(4) : std::string();
}

std::optional<int> FtpReplyCode(std::string_view line)
{
    if (line.size() < 3 || !IsReplyDigit(line[0]) || !IsReplyDigit(line[1]) || !IsReplyDigit(line[2]))
        return std::nullopt;
    if (line[0] < '1' || line[0] > '5')
        return std::nullopt;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

TFtpReplyReader::EFeed TFtpReplyReader::Feed(std::string_view line)
{
    if (!m_inside) {
        m_reply = TFtpReply();
        m_bytes = 0;
        const std::optional<int> code = FtpReplyCode(line);
        // A fourth character must be a blank or a dash: "220x" is refused, and "220" alone is a
        // complete reply.
        if (!code || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
            return EFeed::fdInvalid;
        m_reply.Code = *code;
        m_reply.Lines.emplace_back(line);
        m_bytes = line.size();
        if (line.size() > 3 && line[3] == '-') {
            m_inside = true;
            return EFeed::fdMore;
        }
        return EFeed::fdComplete;
    }
    m_bytes += line.size();
    // Checked before the line is kept. Past a limit the reply is dropped and the next line must
    // open a new one.
    if (m_reply.Lines.size() >= kMaxLines || m_bytes > kMaxBytes) {
        m_inside = false;
        return EFeed::fdInvalid;
    }
    m_reply.Lines.emplace_back(line);
    const std::optional<int> code = FtpReplyCode(line);
    // Only the opening code followed by a blank, or the code alone, ends the reply. After
    // "211-Features", "211-more" and "230 x" go on, and "211 End" closes it.
    if (code && *code == m_reply.Code && (line.size() == 3 || line[3] == ' ')) {
        m_inside = false;
        return EFeed::fdComplete;
    }
    return EFeed::fdMore;
}

std::optional<TFtpPassiveAddress> ParsePasvReply(std::string_view text)
{
    // The six numbers are the first run of "n,n,n,n,n,n" in the text.
    for (std::size_t start = 0; start < text.size(); ++start) {
        // A try starts only where a number starts. "227 Entering" reads 227, finds a blank instead
        // of a comma and moves on.
        if (!IsReplyDigit(text[start]) || (start > 0 && IsReplyDigit(text[start - 1])))
            continue;
        std::size_t pos = start;
        unsigned numbers[6] = {};
        int count = 0;
        while (count < 6) {
            const std::optional<unsigned> n = ReadNumber(text, pos, 3);
            if (!n || *n > 255)
                break;
            numbers[count++] = *n;
            if (count < 6) {
                if (pos >= text.size() || text[pos] != ',')
                    break;
                ++pos;
            }
        }
        if (count == 6 && (pos >= text.size() || !IsReplyDigit(text[pos]))) {
            TFtpPassiveAddress address;
            for (int i = 0; i < 4; ++i)
                address.Host[i] = std::uint8_t(numbers[i]);
            // High byte first: (192,168,1,2,19,137) gives 19 * 256 + 137 = 5001.
            address.Port = std::uint16_t(numbers[4] * 256 + numbers[5]);
            return address;
        }
    }
    return std::nullopt;
}

std::optional<std::uint16_t> ParseEpsvReply(std::string_view text)
{
    const std::size_t open = text.find('(');
    // There must be room for the delimiter three times and a digit: "(|||6446|)" gives 6446.
    if (open == std::string_view::npos || open + 5 > text.size())
        return std::nullopt;
    const char delimiter = text[open + 1];
    if (delimiter < 33 || delimiter > 126 || IsReplyDigit(delimiter))
        return std::nullopt;
    if (text[open + 2] != delimiter || text[open + 3] != delimiter)
        return std::nullopt;
    std::size_t pos = open + 4;
    const std::optional<unsigned> port = ReadNumber(text, pos, 5);
    if (!port || *port == 0 || *port > 65535 || pos >= text.size() || text[pos] != delimiter)
        return std::nullopt;
    return std::uint16_t(*port);
}

std::string ParsePwdReply(std::string_view text)
{
    const std::size_t open = text.find('"');
    if (open == std::string_view::npos) {
        std::size_t begin = 0;
        while (begin < text.size() && text[begin] == ' ')
            ++begin;
        std::size_t end = begin;
        while (end < text.size() && text[end] != ' ')
            ++end;
        return std::string(text.substr(begin, end - begin));
    }
    std::string folder;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '"') {
            // A doubled quote stands for one: "/a ""b""" gives /a "b".
            if (i + 1 < text.size() && text[i + 1] == '"') {
                folder += '"';
                ++i;
                continue;
            }
            return folder;
        }
        folder += text[i];
    }
    return folder; // no closing quote: what there is
}

std::optional<std::int64_t> ParseSizeReply(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    std::int64_t value = 0;
    const std::size_t begin = pos;
    while (pos < text.size() && IsReplyDigit(text[pos])) {
        // Refuses before multiplying, so value * 10 + 9 cannot pass the int64 maximum.
        if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10)
            return std::nullopt;
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    // The digits must be followed by the end or a blank: "1234 bytes" gives 1234, while "12ab" and
    // "" give nothing.
    if (pos == begin || (pos < text.size() && text[pos] != ' '))
        return std::nullopt;
    return value;
}
