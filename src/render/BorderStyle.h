#pragma once
// The border of a control: a thin single line around it, or none.

#include <cstdint>

enum TBorderStyle : std::uint8_t { bsNone, bsSingle };
