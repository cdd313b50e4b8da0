#pragma once
// How a text file is stored: the encoding, together with a with-byte-order-mark
// flag. ANSI files never carry a mark.

#include <bitset>
#include <cstdint>

enum TVeEncoding : std::uint8_t { seUTF8 = 0, seUTF16LE = 1, seUTF16BE = 2, seAnsi = 3 };

// A set of encodings, indexed by TVeEncoding.
using TVeEncodings = std::bitset<4>;
