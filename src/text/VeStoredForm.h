#pragma once
// How a document is stored in its file: the encoding, whether a byte-order
// mark is written, and the line-break style. A text list keeps one such record;
// loading fills it from the file and saving writes by it, and the document
// window reads and changes the record of its buffer instead of keeping its own.

#include "text/VeEncoding.h"

#include <cstdint>

// The line-break style of a file.
enum TVeEditFileFormat : std::uint8_t { ffCRLF = 0, ffLF = 1, ffCR = 2, ffLineSeparator = 3 };

// The encoding in a string list's own terms.
enum TUnicodeSaveFormat : std::uint8_t { usfUTF16LE = 0, usfUTF16BE = 1, usfUTF8 = 2, usfAnsi = 3 };

TVeEncoding SaveFormatToEncoding(TUnicodeSaveFormat format);
TUnicodeSaveFormat EncodingToSaveFormat(TVeEncoding encoding);

struct TVeStoredForm {
    TVeEncoding Encoding = seUTF16LE;
    // Whether a mark is written. ANSI text never carries one, and UTF-16 text
    // always does: without it the file would read back as 8-bit text.
    bool WithBOM = false;
    // A new text breaks its lines as this platform does.
    TVeEditFileFormat FileFormat = ffLF;

    TUnicodeSaveFormat SaveFormat() const { return EncodingToSaveFormat(Encoding); }
    void SetSaveFormat(TUnicodeSaveFormat format) { Encoding = SaveFormatToEncoding(format); }
    // The mark a save writes.
    bool WritesBOM() const { return Encoding == seUTF16LE || Encoding == seUTF16BE || (WithBOM && Encoding == seUTF8); }

    friend bool operator==(const TVeStoredForm &, const TVeStoredForm &) = default;
};
