#pragma once
// A file stream opened by a UTF-16 name and a mode word: 0xFFFF creates (or
// truncates) the file for reading and writing; otherwise the low two bits give
// the access (0 read, 1 write, 2 both) and bits 4 to 7 the sharing (0 to 4).
// Other values fail to open. Sharing is not enforced on this platform.

#include <QFile>

#include <cstdint>

inline constexpr std::uint16_t fmCreate = 0xFFFF;
inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmOpenWrite = 0x0001;
inline constexpr std::uint16_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint16_t fmShareCompat = 0x0000;
inline constexpr std::uint16_t fmShareExclusive = 0x0010;
inline constexpr std::uint16_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint16_t fmShareDenyRead = 0x0030;
inline constexpr std::uint16_t fmShareDenyNone = 0x0040;

class TWideFileStream : public QFile
{
public:
    // Raises EFCreateError (create) or EFOpenError (open) when it fails.
    TWideFileStream(const QString &fileName, std::uint16_t mode);
};
