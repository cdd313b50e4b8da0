#pragma once
// The text of an INI file held in memory: sections of "key=value" lines.
//
// Reading
// - Lines end in CR LF, LF or CR. Spaces and tabs around section names, keys
//   and values are ignored. A line "[name]" opens a section (the name ends at
//   the first "]"); a line "key=value" inside a section is an entry (the key
//   ends at the first "="). Other lines (comments starting with ";", blank
//   lines, anything else) are kept as they are and mean nothing.
// - Section names and keys compare without regard to case. A section that
//   occurs twice is read as one (the later lines join the first); of a key that
//   occurs twice in a section the first counts.
// - The file is UTF-8; a file that is not valid UTF-8 was written in the
//   Windows-1252 code page and is read as such (see StoredText.h).
//
// Values and their stored form
// - A value is stored exactly as it is, unless it
//     contains a CR or LF,
//     begins or ends with a space or tab, or
//     begins and ends with a double quote (and is at least two characters long).
//   Such a value is stored in double quotes, with each "\" written as "\\",
//   CR as "\r" and LF as "\n"; double quotes inside need no escape.
// - Reading a stored value that begins and ends with a double quote removes the
//   two quotes and turns "\\", "\r" and "\n" back into "\", CR and LF; any other
//   backslash stays as it is.
// - So plain values (paths with backslashes, commas, "=" and the like) are
//   stored unchanged, no value ever puts a raw line break into the file, and
//   every value reads back as written.
//
// Writing keeps every line that was not changed as it was read; changed
// entries are written as "key=value" and new sections go at the end, after a
// blank line.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class TIniDocument
{
public:
    static TIniDocument Parse(QByteArrayView bytes);
    QByteArray Serialize() const;

    std::optional<QString> Value(QStringView section, QStringView key) const;
    // Sets the value, adding the key (and the section) when missing. Returns
    // whether the document changed.
    bool SetValue(QStringView section, QStringView key, const QString &value);
    bool DeleteKey(QStringView section, QStringView key);
    bool EraseSection(QStringView section);
    // Removes the keys made of decimal digits only ("0", "1", ...) from a
    // section; the other keys stay.
    bool RemoveNumberedKeys(QStringView section);

    bool HasSection(QStringView section) const;
    QStringList SectionNames() const;
    QStringList KeyNames(QStringView section) const;

    // Every section with its entries in file order (first of each key only):
    // what a reader of the file sees.
    using TContent = QList<std::pair<QString, QList<std::pair<QString, QString>>>>;
    TContent Content() const;

    static QString EncodeValue(const QString &value);
    static QString DecodeValue(QStringView stored);
    // Names that can be written and read back: not empty, no line break, no
    // space or tab at either end; a section name without "]", a key without
    // "=" that does not start with "[" or ";".
    static bool IsValidSectionName(QStringView name);
    static bool IsValidKeyName(QStringView name);

private:
    struct TLine {
        QString Raw;        // the line as it stands in the file
        QString Key;        // empty when the line is not an entry
        QString FoldedKey;
        QString Value;      // decoded
    };
    struct TSection {
        QString Name;
        QString FoldedName;
        QString Header;
        QList<TLine> Lines;
    };

    TSection *FindSection(QStringView section);
    const TSection *FindSection(QStringView section) const;
    static const TLine *FindLine(const TSection &section, QStringView key);

    QList<TLine> m_preamble;   // lines before the first section
    QList<TSection> m_sections;
};
