#pragma once
// Replies of an FTP server and the texts read out of them.
//
// A reply is one line "ddd text", or several: a first line "ddd-text", any
// lines, and a last line that starts with the same three digits and a blank
// (or is just those digits). Lines end in CR LF; a bare LF is accepted too.
// TFtpReplyReader takes the lines one at a time, so the reader of the control
// connection decides where a line ends and how long one may be.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TFtpReply {
    int Code = 0;                   // 100 to 599
    std::vector<std::string> Lines; // as received, without the line end

    // The text after the code of the first line ("ddd " or "ddd-" removed).
    std::string Text() const;
    bool IsPreliminary() const { return Code >= 100 && Code < 200; }
    bool IsPositive() const { return Code >= 200 && Code < 400; }
    bool IsCompletion() const { return Code >= 200 && Code < 300; }
    bool IsIntermediate() const { return Code >= 300 && Code < 400; }
};

class TFtpReplyReader
{
public:
    // Limits against a server that never ends a reply.
    static constexpr std::size_t kMaxLines = 10000;
    static constexpr std::size_t kMaxBytes = 1u << 20;

    enum class EFeed {
        fdMore,     // the reply goes on: feed the next line
        fdComplete, // Reply() holds a whole reply
        fdInvalid,  // not a reply (no code, or a reply past the limits)
    };

    // One line without its line end. After fdComplete or fdInvalid the next
    // line starts a new reply.
    EFeed Feed(std::string_view line);
    const TFtpReply &Reply() const { return m_reply; }

private:
    TFtpReply m_reply;
    std::size_t m_bytes = 0;
    bool m_inside = false; // a multi-line reply is open
};

// The three-digit code at the start of a reply line, when there is one.
std::optional<int> FtpReplyCode(std::string_view line);

// The address of a "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" reply: the
// numbers may stand with or without the parentheses. False when there are not
// six numbers from 0 to 255.
struct TFtpPassiveAddress {
    std::uint8_t Host[4] = {};
    std::uint16_t Port = 0;
};
std::optional<TFtpPassiveAddress> ParsePasvReply(std::string_view text);

// The port of a "229 Entering Extended Passive Mode (|||port|)" reply; the
// delimiter is whatever character the server chose (the same four times).
std::optional<std::uint16_t> ParseEpsvReply(std::string_view text);

// The folder of a "257" reply: the text between the first double quote and
// its closing quote, with doubled quotes inside read as one. Without quotes,
// the first word. Empty when there is nothing.
std::string ParsePwdReply(std::string_view text);

// The number of a "213" SIZE reply; nothing when the text is not a number.
std::optional<std::int64_t> ParseSizeReply(std::string_view text);
