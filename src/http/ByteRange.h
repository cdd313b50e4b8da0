#pragma once
// The "Range" header of a request for a file of known size. Only one range
// of bytes is honoured; anything else is answered with the whole file.

#include <string_view>

struct TByteRange {
    enum class EKind {
        brWhole,         // no usable range: 200 with the whole body
        brPart,          // 206 with First..Last (inclusive)
        brUnsatisfiable, // 416: the range lies past the end
    };
    EKind Kind = EKind::brWhole;
    long long First = 0;
    long long Last = 0;
};

TByteRange ParseByteRange(std::string_view header, long long size);
