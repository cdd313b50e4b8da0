#pragma once
// Function names from a program file's own symbol tables: the full table
// where the file still has it, else the dynamic one (which holds every
// function of a program linked to export its names). This needs no debug
// information and no running copy of the file, so it serves addresses that
// a process which has since ended recorded.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QFile;

class TElfSymbols
{
public:
    // Reads the file; a file that is no ELF object of this machine's word
    // size gives an empty table.
    explicit TElfSymbols(const QString &path);
    ~TElfSymbols();
    TElfSymbols(TElfSymbols &&) noexcept;
    TElfSymbols &operator=(TElfSymbols &&) noexcept;
    // The same from bytes in memory.
    static TElfSymbols FromBytes(QByteArray bytes);

    bool IsValid() const { return m_valid; }
    // The address, as the file's own symbols count it, of a byte at this
    // offset in the file (the offsets that a memory map records).
    std::optional<quint64> AddressOfFileOffset(quint64 offset) const;
    // The demangled name of the function holding the address, or empty.
    QString FunctionAt(quint64 address) const;

private:
    TElfSymbols() = default;
    void Parse();

    // The file is mapped, not read: a program with debug information may be
    // hundreds of megabytes, of which only the tables are touched.
    std::unique_ptr<QFile> m_file;
    QByteArray m_bytes;
    QByteArrayView m_data;
    bool m_valid = false;
    quint64 m_programHeaders = 0;
    quint64 m_programHeaderCount = 0;
    quint64 m_symbols = 0;
    quint64 m_symbolCount = 0;
    quint64 m_strings = 0;
    quint64 m_stringsSize = 0;
};
