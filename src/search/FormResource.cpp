/*
 * Converts a binary form stream into its indented text form. It reads input piece by piece through
 * the caller's read callback and hands text to the write callback. TReader buffers input 4096
 * bytes at a time and throws the invalid-form error whenever data runs out in the middle of a
 * value. TConverter walks the object tree recursively: objects, their properties, then values,
 * with collections and binary blocks as nested shapes. Output is gathered in a buffer that is
 * flushed at 16 KiB, at the end, and before a fault is rethrown. One depth counter, shared by
 * objects, values and collection items, bounds the recursion.
 */
#include "search/FormResource.h"

#include <QString>
#include <cmath>
#include <cstring>

namespace {

// Value tags of the binary form stream.
enum TValueTag : unsigned char {
    vtEndOfList = 0,
    vtList = 1,
    vtInt8 = 2,
    vtInt16 = 3,
    vtInt32 = 4,
    vtExtended = 5,
    vtString = 6,
    vtIdent = 7,
    vtFalse = 8,
    vtTrue = 9,
    vtBinary = 10,
    vtSet = 11,
    vtLString = 12,
    vtNil = 13,
    vtCollection = 14,
    vtSingle = 15,
    vtCurrency = 16,
    vtDate = 17,
    vtWString = 18,
    vtInt64 = 19,
    vtUtf8String = 20,
    vtDouble = 21,
};

// Object flags in the optional prefix byte (0xF0 | flags).
constexpr unsigned kInherited = 1;
constexpr unsigned kChildPos = 2;
constexpr unsigned kInline = 4;

// Depth counts every Enter. An object (1) whose property value is a list (2) holding a list (3)
// already uses three levels. Going past 64 makes the data invalid, which keeps crafted input from
// exhausting the stack.
constexpr int kMaxNesting = 64;  // objects, lists and collections inside each other
constexpr int kStringLineLength = 64;
constexpr int kBinaryBytesPerLine = 32;
constexpr qint64 kFlushSize = 16 * 1024;

[[noreturn]] void Invalid()
{
    throw EFormResourceError(kInvalidFormResource);
}

class TReader
{
public:
    explicit TReader(const TFormRead &read) : m_read(read) {}

    // Refills only when the buffer is used up. Running out of data is malformed at any point the
    // converter reads, so it throws instead of returning a sentinel.
    unsigned char Peek()
    {
        if (m_pos == m_len && !Fill())
            Invalid();
        return static_cast<unsigned char>(m_buf[m_pos]);
    }
    unsigned char Byte()
    {
        const unsigned char b = Peek();
        ++m_pos;
        return b;
    }
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    quint64 Unsigned(int bytes)
    {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= quint64(Byte()) << (8 * i);
        return v;
    }
    // Sign-extends by shifting the value to the top and back. For one byte 0xFF, the shift of 56
    // followed by an arithmetic right shift gives -1. With 8 bytes the shift is 0.
    qint64 Signed(int bytes)
    {
        const quint64 v = Unsigned(bytes);
        const int shift = 64 - 8 * bytes;
        return qint64(v << shift) >> shift;
    }
    // A length-prefixed name of up to 255 bytes.
    QByteArray ShortString()
    {
        // A length byte of 0 yields an empty name; the set reader relies on that to end.
        const int n = Byte();
        QByteArray s(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            s[i] = char(Byte());
        return s;
    }
    // `n` bytes; memory grows only as data actually arrives, so a bogus length
    // ends at the end of the data.
    QByteArray Bytes(quint64 n)
    {
        QByteArray s;
        while (n > 0) {
            if (m_pos == m_len && !Fill())
                Invalid();
            // Takes no more than is buffered, so memory follows the bytes actually read.
            const qint64 take = qint64(std::min<quint64>(n, quint64(m_len - m_pos)));
            s.append(m_buf + m_pos, take);
            m_pos += take;
            n -= quint64(take);
        }
        return s;
    }

private:
    // A negative count is treated like the end of data, so the caller's next read throws.
    bool Fill()
    {
        m_pos = 0;
        m_len = m_read(m_buf, sizeof m_buf);
        if (m_len < 0)
            m_len = 0;
        return m_len > 0;
    }

    const TFormRead &m_read;
    char m_buf[4096];
    qint64 m_pos = 0;
    qint64 m_len = 0;
};

class TConverter
{
public:
    TConverter(const TFormRead &read, const TFormWrite &write) : m_in(read), m_write(write) {}

    // The optional header comes first, then the four signature bytes, then exactly one root
    // object. The signature check stops at the first byte that differs.
    void Run()
    {
        try {
            if (m_in.Peek() == 0xFF)
                ResourceHeader();
            if (m_in.Byte() != 'T' || m_in.Byte() != 'P' || m_in.Byte() != 'F' || m_in.Byte() != '0')
                Invalid();
            Object(0);
            Put('\n');
        } catch (const EFormResourceError &) {
            Flush(); // what was converted before the fault
            throw;
        }
        Flush();
    }

private:
    // Every header field is read and discarded. The name is either 0xFF plus a 2-byte number or a
    // zero-terminated string, and the string is cut off as invalid after 255 bytes.
    void ResourceHeader()
    {
        m_in.Byte();        // 0xFF: the type is a number
        m_in.Unsigned(2);   // the resource type
        if (m_in.Peek() == 0xFF) {
            m_in.Byte();
            m_in.Unsigned(2);
        } else {
            int n = 0;
            while (m_in.Byte() != 0) {
                if (++n > 255)
                    Invalid();
            }
        }
        m_in.Unsigned(2); // memory flags
        m_in.Unsigned(4); // data size
    }

    void Enter()
    {
        if (++m_depth > kMaxNesting)
            Invalid();
    }
    void Leave() { --m_depth; }

    bool EndOfList() { return m_in.Peek() == vtEndOfList; }

    // A prefix byte whose high four bits are all set carries flags, and only kChildPos adds a
    // position. Flags kInherited, name "A", class "B" and position 2 give "inherited A: B [2]".
    // Properties follow until an end marker, then child objects until a second one.
    void Object(int level)
    {
        Enter();
        unsigned flags = 0;
        qint64 position = -1;
        if ((m_in.Peek() & 0xF0) == 0xF0) {
            flags = m_in.Byte() & 0x0F;
            if (flags & kChildPos)
                position = Integer();
        }
        const QByteArray className = m_in.ShortString();
        const QByteArray objectName = m_in.ShortString();
        Line(level);
        // When both flags are set, inherited wins over inline.
        Put((flags & kInherited) ? "inherited " : (flags & kInline) ? "inline " : "object ");
        if (!objectName.isEmpty()) {
            Put(objectName);
            Put(": ");
        }
        Put(className);
        if (position >= 0) {
            Put(" [");
            Put(QByteArray::number(position));
            Put("]");
        }
        while (!EndOfList())
            Property(level + 1);
        // Consumes the zero byte that ended the property list.
        m_in.Byte();
        while (!EndOfList())
            Object(level + 1);
        m_in.Byte();
        Line(level);
        Put("end");
        Leave();
    }

    void Property(int level)
    {
        const QByteArray name = m_in.ShortString();
        Line(level);
        Put(name);
        Put(" = ");
        Value(level);
    }

    // Only the three small integer tags are accepted here; any other tag makes the data invalid.
    qint64 Integer()
    {
        switch (m_in.Byte()) {
        case vtInt8:
            return m_in.Signed(1);
        case vtInt16:
            return m_in.Signed(2);
        case vtInt32:
            return m_in.Signed(4);
        default:
            Invalid();
        }
    }

    void Value(int level)
    {
        // Counted here as well, so lists nested in lists add to the depth.
        Enter();
        const unsigned char tag = m_in.Byte();
        switch (tag) {
        case vtList:
            Put("(");
            while (!EndOfList()) {
                Line(level + 1);
                Value(level + 1);
            }
            m_in.Byte();
            Put(")");
            break;
        case vtInt8:
            Put(QByteArray::number(m_in.Signed(1)));
            break;
        case vtInt16:
            Put(QByteArray::number(m_in.Signed(2)));
            break;
        case vtInt32:
            Put(QByteArray::number(m_in.Signed(4)));
            break;
        case vtInt64:
            Put(QByteArray::number(m_in.Signed(8)));
            break;
        case vtExtended:
            Put(Number(Extended()));
            break;
        case vtSingle: {
            const quint32 bits = quint32(m_in.Unsigned(4));
            float f;
            std::memcpy(&f, &bits, sizeof f);
            // A single gets the suffix 's', so 1.5 is written "1.5s".
            Put(Number(double(f)) + 's');
            break;
        }
        case vtDouble:
        case vtDate: {
            const quint64 bits = m_in.Unsigned(8);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            Put(Number(d));
            if (tag == vtDate)
                Put("d");
            break;
        }
        case vtCurrency:
            // Currency is fixed point scaled by 10000: a stored 15000 becomes "1.5c".
            Put(Number(double(m_in.Signed(8)) / 10000.0) + 'c');
            break;
        case vtString:
            String8(m_in.Bytes(m_in.Byte()), level);
            break;
        case vtLString:
            String8(m_in.Bytes(m_in.Unsigned(4)), level);
            break;
        case vtWString: {
            // The length counts 16-bit units, so it is doubled for bytes. Each unit is
            // little-endian.
            const QByteArray bytes = m_in.Bytes(m_in.Unsigned(4) * 2);
            QString s(bytes.size() / 2, Qt::Uninitialized);
            for (qsizetype i = 0; i < s.size(); ++i)
                s[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
            StringWide(s, level);
            break;
        }
        case vtUtf8String:
            StringWide(QString::fromUtf8(m_in.Bytes(m_in.Unsigned(4))), level);
            break;
        case vtIdent:
            Put(m_in.ShortString());
            break;
        case vtFalse:
            Put("False");
            break;
        case vtTrue:
            Put("True");
            break;
        case vtNil:
            Put("nil");
            break;
        // A zero tag where a value is expected is written as Null; it does not end a list here.
        case vtEndOfList:
            Put("Null");
            break;
        case vtSet: {
            Put("[");
            bool first = true;
            // The set's names continue until an empty one.
            for (QByteArray name = m_in.ShortString(); !name.isEmpty(); name = m_in.ShortString()) {
                if (!first)
                    Put(", ");
                Put(name);
                first = false;
            }
            Put("]");
            break;
        }
        case vtBinary:
            Binary(m_in.Unsigned(4), level);
            break;
        case vtCollection:
            Collection(level);
            break;
        default:
            Invalid();
        }
        Leave();
    }

    // Each item may carry an index in brackets, then must open a list of properties. An item with
    // index 3 is written as "item [3]", its properties two levels deeper, then "end", all inside
    // "<" and ">".
    void Collection(int level)
    {
        Put("<");
        while (!EndOfList()) {
            Line(level + 1);
            Put("item");
            const unsigned char next = m_in.Peek();
            if (next == vtInt8 || next == vtInt16 || next == vtInt32) {
                Put(" [");
                Put(QByteArray::number(Integer()));
                Put("]");
            }
            if (m_in.Byte() != vtList)
                Invalid();
            // Each item's properties count one level toward the depth limit.
            Enter();
            while (!EndOfList())
                Property(level + 2);
            m_in.Byte();
            Leave();
            Line(level + 1);
            Put("end");
        }
        m_in.Byte();
        Put(">");
    }

    // Writes 32 bytes per line as two upper-case hex digits each. A size of 0 gives "{}".
    void Binary(quint64 size, int level)
    {
        static const char hex[] = "0123456789ABCDEF";
        Put("{");
        for (quint64 i = 0; i < size; ++i) {
            if (i % kBinaryBytesPerLine == 0)
                Line(level + 1);
            const unsigned char b = m_in.Byte();
            const char pair[2] = {hex[b >> 4], hex[b & 15]};
            Put(QByteArrayView(pair, 2));
        }
        Put("}");
    }

    // 80-bit extended precision to double.
    double Extended()
    {
        // The mantissa keeps its integer bit explicitly, and the exponent is biased by 16383. The
        // value 1.0 is stored as mantissa 2^63 with exponent 16383, giving 2^63 *
        // 2^(16383-16383-63) = 1.
        const quint64 mantissa = m_in.Unsigned(8);
        const unsigned se = unsigned(m_in.Unsigned(2));
        const int exponent = int(se & 0x7FFF);
        const double sign = (se & 0x8000) ? -1.0 : 1.0;
        if (exponent == 0x7FFF)
            return (mantissa << 1) ? std::nan("") : sign * HUGE_VAL;
        if (exponent == 0 && mantissa == 0)
            return sign * 0.0;
        return sign * std::ldexp(double(mantissa), exponent - 16383 - 63);
    }

    static QByteArray Number(double v)
    {
        // Fifteen significant digits.
        QByteArray s = QByteArray::number(v, 'g', 15);
        return s.toUpper(); // 1E20, INF, NAN
    }

    // A string as quoted runs (a quote doubled) and #code characters, continued
    // with " +" on a new line every 64 characters. `isRaw` says whether a unit
    // may stand inside quotes.
    template <class Units, class IsRaw> void Quoted(const Units &units, qsizetype count, IsRaw isRaw, int level)
    {
        // An empty string is written as two quotes.
        if (count == 0) {
            Put("''");
            return;
        }
        bool open = false;
        int onLine = 0;
        for (qsizetype i = 0; i < count; ++i) {
            if (onLine == kStringLineLength) {
                if (open)
                    Put("'");
                open = false;
                Put(" +");
                Line(level + 1);
                onLine = 0;
            }
            const unsigned code = units(i);
            if (isRaw(code)) {
                if (!open)
                    Put("'");
                open = true;
                if (code == '\'')
                    Put("''");
                else
                    Put(char(code));
            } else {
                if (open)
                    Put("'");
                open = false;
                Put("#");
                Put(QByteArray::number(code));
            }
            ++onLine;
        }
        if (open)
            Put("'");
    }

    // 8-bit text: every byte from the space up stands as it is.
    void String8(const QByteArray &s, int level)
    {
        Quoted([&](qsizetype i) { return unsigned(uchar(s[i])); }, s.size(),
               [](unsigned c) { return c >= 32; }, level);
    }

    // Wide text: printable ASCII stands as it is, everything else as #code.
    void StringWide(const QString &s, int level)
    {
        Quoted([&](qsizetype i) { return unsigned(s[i].unicode()); }, s.size(),
               [](unsigned c) { return c >= 32 && c < 127; }, level);
    }

    // A newline goes before every line but the first, so the text never starts with a blank line.
    // Indentation is two spaces per level.
    void Line(int level)
    {
        if (m_started)
            Put('\n');
        m_started = true;
        for (int i = 0; i < level; ++i)
            Put("  ");
    }

    void Put(char c)
    {
        m_out.append(c);
        if (m_out.size() >= kFlushSize)
            Flush();
    }
    void Put(QByteArrayView s)
    {
        m_out.append(s);
        if (m_out.size() >= kFlushSize)
            Flush();
    }
    // Called whenever the buffer reaches kFlushSize, at the end, and before a fault is rethrown.
    // Nothing is written for an empty buffer.
    void Flush()
    {
        if (!m_out.isEmpty())
            m_write(m_out.constData(), m_out.size());
        m_out.resize(0);
    }

    TReader m_in;
    const TFormWrite &m_write;
    QByteArray m_out;
    bool m_started = false;
    int m_depth = 0;
};

} // namespace

bool IsBinaryFormResource(QByteArrayView head)
{
    // Two starts are accepted. Fewer than 3 bytes are never taken as binary.
    if (head.size() >= 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0x0A && uchar(head[2]) == 0x00)
        return true;
    return head.size() >= 4 && std::memcmp(head.data(), "TPF0", 4) == 0;
}

void ObjectResourceToText(const TFormRead &read, const TFormWrite &write)
{
    // The converter and its buffers live only for this call.
    TConverter(read, write).Run();
}

QByteArray ObjectResourceToText(QByteArrayView binary)
{
    qint64 pos = 0;
    // Hands out the view in pieces and returns 0 once it is used up. If conversion is not done by
    // then, TReader throws.
    const TFormRead read = [&](char *data, qint64 size) {
        const qint64 n = std::min(size, binary.size() - pos);
        if (n > 0)
            std::memcpy(data, binary.data() + pos, size_t(n));
        pos += n;
        return n;
    };
    QByteArray text;
    // The text grows in memory. If conversion throws, the exception propagates and this text is
    // dropped.
    const TFormWrite write = [&](const char *data, qint64 size) { text.append(data, size); };
    ObjectResourceToText(read, write);
    return text;
}
