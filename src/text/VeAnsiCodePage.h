#pragma once
// The 8-bit code page that "ANSI" text files are read and written in. It is a
// setting (default windows-1252), never the system locale. Single-byte code
// pages are converted through tables in which every byte value maps to its own
// UTF-16 unit, so any file loads and saves unchanged; other code pages go
// through the platform's converters.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <memory>
#include <optional>
#include <vector>

inline constexpr const char *kDefaultAnsiCodePage = "windows-1252";

class TVeAnsiCodec
{
public:
    // The codec of a code page, or null when the name is unknown.
    static std::shared_ptr<const TVeAnsiCodec> ForName(const QString &name);

    const QString &Name() const { return fName; }
    // True when every byte value is one character and converts back unchanged.
    bool IsTableDriven() const { return fTable; }
    // The unit is carried by the code page.
    bool CanEncode(char16_t c) const;
    // The whole text is carried by the code page.
    bool CanEncode(QStringView text) const;

    QString Decode(QByteArrayView bytes) const;
    // Units the code page cannot carry become '?'; lossy (when given) tells
    // whether that happened.
    QByteArray Encode(QStringView text, bool *lossy = nullptr) const;

    // Piecewise conversion of a long text.
    class TDecoder
    {
    public:
        explicit TDecoder(const TVeAnsiCodec &codec);
        qsizetype RequiredSpace(qsizetype bytes) const;
        char16_t *Append(char16_t *out, QByteArrayView bytes);

    private:
        const TVeAnsiCodec &fCodec;
        std::optional<QStringDecoder> fConverter;
    };

    class TEncoder
    {
    public:
        explicit TEncoder(const TVeAnsiCodec &codec);
        qsizetype RequiredSpace(qsizetype units) const;
        char *Append(char *out, QStringView text);
        bool Lossy() const;

    private:
        const TVeAnsiCodec &fCodec;
        std::optional<QStringEncoder> fConverter;
        bool fLossy = false;
    };

private:
    TVeAnsiCodec() = default;
    bool BuildTableFromConverter();

    QString fName;
    bool fTable = false;
    bool fAsciiIdentity = false;
    std::array<char16_t, 256> fToUnicode{};
    std::vector<std::int16_t> fFromUnicode; // 65536 entries, -1 where unmappable
};

// The code page of ANSI text. Returns false and keeps the current one when the
// name is unknown.
bool SetAnsiCodePage(const QString &name);
QString AnsiCodePage();
std::shared_ptr<const TVeAnsiCodec> AnsiCodec();
