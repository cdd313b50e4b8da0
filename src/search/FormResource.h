#pragma once
// Binary form resources (".dfm" files saved in binary form) and their text form:
// the object tree with one "Name = value" line per property, which is what Find
// in Files searches for such a file.

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <stdexcept>

class EFormResourceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char *kInvalidFormResource = "Invalid form resource";

// Fills up to `size` bytes and returns how many it gave, 0 at the end of the
// data; throws on a read error.
using TFormRead = std::function<qint64(char *data, qint64 size)>;
// Receives the text form in pieces.
using TFormWrite = std::function<void(const char *data, qint64 size)>;

// Whether data starting with `head` (its first 4 bytes or all of a shorter
// file) is a binary form: a resource header, or the binary form's signature.
bool IsBinaryFormResource(QByteArrayView head);

// Converts a binary form (with or without its resource header) into its text
// form. Throws EFormResourceError (kInvalidFormResource) on malformed data; the
// text written before the fault has already reached `write`.
void ObjectResourceToText(const TFormRead &read, const TFormWrite &write);

// The same for a form held in memory.
QByteArray ObjectResourceToText(QByteArrayView binary);
