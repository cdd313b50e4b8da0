// Any bytes as an INI file: parse, write, parse again gives the same content;
// values written through the escaping read back unchanged.

#include "platform/IniDocument.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TIniDocument doc = TIniDocument::Parse(bytes);
    const TIniDocument::TContent content = doc.Content();
    TIniDocument again = TIniDocument::Parse(doc.Serialize());
    if (again.Content() != content)
        abort();

    // Rewrite every entry: changed lines are written in the escaped form.
    for (const auto &[section, entries] : content) {
        if (!TIniDocument::IsValidSectionName(section))
            continue;
        for (const auto &[key, value] : entries) {
            if (!TIniDocument::IsValidKeyName(key))
                abort();
            again.SetValue(section, key, value + QStringLiteral("\r\n"));
            again.SetValue(section, key, value);
        }
    }
    if (TIniDocument::Parse(again.Serialize()).Content() != content)
        abort();

    // The input as values of a fresh file.
    TIniDocument values;
    const QString text = QString::fromUtf8(bytes);
    const QStringList parts = text.split(u'\x01');
    for (qsizetype i = 0; i < parts.size(); ++i)
        values.SetValue(u"Values", QString::number(i), parts[i]);
    const QByteArray written = values.Serialize();
    if (written.count('\n') != parts.size() + 1)
        abort();
    const TIniDocument read = TIniDocument::Parse(written);
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (read.Value(u"values", QString::number(i)) != parts[i])
            abort();
    return 0;
}
