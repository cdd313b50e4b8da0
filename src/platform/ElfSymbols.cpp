/*
 * Finds function names for addresses in an ELF file's symbol tables without loading the file as a
 * program. The constructor maps the file, while FromBytes uses a byte array the object owns; both
 * point m_data at the bytes and call Parse. Parse checks the header against this machine's word
 * size, records where the program headers lie, and picks a symbol table together with its string
 * table. AddressOfFileOffset turns a file offset into a link-time address through the loadable
 * segments, and FunctionAt scans the chosen table for the function holding that address. Every
 * read goes through ReadAt, so an offset past the data gives no value rather than a read beyond
 * it.
 */
#include "platform/ElfSymbols.h"

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elf.h>
#include <link.h>

namespace {

// The bytes of a T at offset, if the file holds them all.
template <typename T> std::optional<T> ReadAt(QByteArrayView bytes, quint64 offset)
{
    // The size test is written as a subtraction, so offset plus size cannot overflow; a 100-byte
    // buffer and an 8-byte T accept offsets 0 to 92.
    if (offset > quint64(bytes.size()) || quint64(bytes.size()) - offset < sizeof(T))
        return std::nullopt;
    // Copied with memcpy because an offset inside the file need not be aligned for T.
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return value;
}

QString Demangled(const char *name)
{
    // __cxa_demangle sets status to 0 only on success and returns a malloc'd buffer, freed below;
    // a plain C name or any failure falls back to the raw name.
    int status = -1;
    char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString text = QString::fromUtf8(status == 0 && readable ? readable : name);
    std::free(readable);
    return text;
}

} // namespace

TElfSymbols::TElfSymbols(const QString &path)
{
    m_file = std::make_unique<QFile>(path);
    if (!m_file->open(QIODevice::ReadOnly))
        return;
    // A file that cannot be opened or mapped leaves m_data empty and the object invalid. The QFile
    // is kept in a member because a QFile mapping lasts only as long as the file object.
    const uchar *mapped = m_file->map(0, m_file->size());
    if (!mapped)
        return;
    m_data = QByteArrayView(mapped, m_file->size());
    Parse();
}

TElfSymbols::~TElfSymbols() = default;
TElfSymbols::TElfSymbols(TElfSymbols &&) noexcept = default;
TElfSymbols &TElfSymbols::operator=(TElfSymbols &&) noexcept = default;

TElfSymbols TElfSymbols::FromBytes(QByteArray bytes)
{
    TElfSymbols symbols;
    symbols.m_bytes = std::move(bytes);
    // The view points into this object's own bytes, so it lives as long as the object.
    symbols.m_data = symbols.m_bytes;
    symbols.Parse();
    return symbols;
}

void TElfSymbols::Parse()
{
    const auto header = ReadAt<ElfW(Ehdr)>(m_data, 0);
    // Rejects data that is not ELF, has the other word size, or whose header entry sizes differ
    // from this build's structures, since every later read steps by those structure sizes.
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_ident[EI_CLASS] != (sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header->e_phentsize != sizeof(ElfW(Phdr)) || header->e_shentsize != sizeof(ElfW(Shdr)))
        return;
    m_programHeaders = header->e_phoff;
    m_programHeaderCount = header->e_phnum;

    // The full symbol table where there is one, else the dynamic one.
    std::optional<ElfW(Shdr)> chosen;
    // A SHT_SYMTAB replaces any earlier choice, while a dynamic table is taken only when nothing
    // is chosen yet, so a full table wins in either order. A section header past the end of the
    // data ends the scan.
    for (quint64 i = 0; i < header->e_shnum; ++i) {
        const auto section = ReadAt<ElfW(Shdr)>(m_data, header->e_shoff + i * sizeof(ElfW(Shdr)));
        if (!section)
            break;
        if (section->sh_type == SHT_SYMTAB || (section->sh_type == SHT_DYNSYM && !chosen))
            chosen = section;
    }
    // sh_link names the section of strings that holds the symbol names.
    if (chosen && chosen->sh_link < header->e_shnum) {
        const auto strings = ReadAt<ElfW(Shdr)>(m_data, header->e_shoff + chosen->sh_link * sizeof(ElfW(Shdr)));
        if (strings && strings->sh_offset <= quint64(m_data.size()) &&
            strings->sh_size <= quint64(m_data.size()) - strings->sh_offset &&
            chosen->sh_offset <= quint64(m_data.size())) {
            m_symbols = chosen->sh_offset;
            // The symbol count is clipped to what the data holds, so a truncated file still gives
            // the symbols it has.
            m_symbolCount = std::min<quint64>(chosen->sh_size, quint64(m_data.size()) - chosen->sh_offset) /
                            sizeof(ElfW(Sym));
            m_strings = strings->sh_offset;
            m_stringsSize = strings->sh_size;
        }
    }
    // Valid even when no usable symbol table was found; FunctionAt then has nothing to scan and
    // finds nothing.
    m_valid = true;
}

std::optional<quint64> TElfSymbols::AddressOfFileOffset(quint64 offset) const
{
    for (quint64 i = 0; m_valid && i < m_programHeaderCount; ++i) {
        const auto segment = ReadAt<ElfW(Phdr)>(m_data, m_programHeaders + i * sizeof(ElfW(Phdr)));
        if (!segment)
            break;
        // Only the file-backed part of a loadable segment counts: with p_offset 0x1000 and p_vaddr
        // 0x401000, offset 0x1234 gives 0x401234.
        if (segment->p_type == PT_LOAD && offset >= segment->p_offset &&
            offset - segment->p_offset < segment->p_filesz)
            return offset - segment->p_offset + segment->p_vaddr;
    }
    return std::nullopt;
}

QString TElfSymbols::FunctionAt(quint64 address) const
{
    // The function whose extent holds the address; of several (aliases),
    // the first in the table.
    quint64 nameOffset = 0;
    bool found = false;
    for (quint64 i = 0; i < m_symbolCount; ++i) {
        const auto symbol = ReadAt<ElfW(Sym)>(m_data, m_symbols + i * sizeof(ElfW(Sym)));
        if (!symbol)
            break;
        const int type = ELF64_ST_TYPE(symbol->st_info);
        if ((type != STT_FUNC && type != STT_GNU_IFUNC) || symbol->st_shndx == SHN_UNDEF || symbol->st_name == 0)
            continue;
        // A size of zero counts as one byte, so such a symbol matches only its own start address;
        // the subtraction avoids overflow near the top of the address range.
        if (address >= symbol->st_value && address - symbol->st_value < std::max<quint64>(symbol->st_size, 1)) {
            nameOffset = symbol->st_name;
            found = true;
            break;
        }
    }
    if (!found || nameOffset >= m_stringsSize)
        return {};
    const char *name = m_data.constData() + m_strings + nameOffset;
    // The name must end with a NUL inside the string table; a name that runs to the table's end
    // gives no result.
    const std::size_t length = ::strnlen(name, m_stringsSize - nameOffset);
    if (length == m_stringsSize - nameOffset)
        return {};
    return Demangled(name);
}
