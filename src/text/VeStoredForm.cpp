/*
 * Converts between a string list's save format and TVeEncoding, pairing each UTF case with its
 * namesake; ANSI, and any value outside the listed cases, maps to ANSI.
 */
#include "text/VeStoredForm.h"

TVeEncoding SaveFormatToEncoding(TUnicodeSaveFormat format)
{
    switch (format) {
    case usfUTF16LE:
        return seUTF16LE;
    case usfUTF16BE:
        return seUTF16BE;
    case usfUTF8:
        return seUTF8;
    case usfAnsi:
        break;
    }
    return seAnsi;
}

TUnicodeSaveFormat EncodingToSaveFormat(TVeEncoding encoding)
{
    switch (encoding) {
    case seUTF8:
        return usfUTF8;
    case seUTF16LE:
        return usfUTF16LE;
    case seUTF16BE:
        return usfUTF16BE;
    case seAnsi:
        break;
    }
    return usfAnsi;
}
