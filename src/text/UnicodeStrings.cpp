/*
 * Builds the shared behaviour of string lists on a few abstract primitives, so a descendant only
 * has to store items. Bulk edits run inside TUnicodeUpdateScope. BeginUpdate and EndUpdate keep a
 * nesting count so that only the outermost pair reaches SetUpdateState. Text arrives whole through
 * SetTextStr, which splits it at line breaks, or in pieces through the loader from BeginTextLoad,
 * which buffers and calls SetTextStr on Finish. Loading sniffs a byte-order mark; saving first
 * checks that the save format's encoding can carry the text.
 */
#include "text/UnicodeStrings.h"

#include "platform/VeAssert.h"
#include "text/VeError.h"
#include "text/VeTextFile.h"
#include "text/VeUnicode.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Collects a decoded text whole and hands it to SetTextStr.
class TStringTextLoad : public TUnicodeTextLoad
{
public:
    explicit TStringTextLoad(TUnicodeStrings &list) : fList(&list) {}

    // Grows to at least double the buffer: with nothing used, reserving 100 gives 100 units, and
    // reserving 10 after 100 are committed gives max(110, 200) = 200. Returns the write position
    // past the committed units; Commit then counts what was written.
    char16_t *Reserve(qsizetype units) override
    {
        if (fText.size() < fUsed + units)
            fText.resize(std::max(fUsed + units, fText.size() * 2));
        return reinterpret_cast<char16_t *>(fText.data()) + fUsed;
    }

    void Commit(qsizetype units) override { fUsed += units; }

    void AppendUtf8(QByteArrayView bytes) override
    {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                           QStringConverter::Flag::ConvertInitialBom);
        // A UTF-8 byte never yields more than one UTF-16 unit, so one unit per byte is enough.
        // Each call uses a fresh decoder, and a leading byte-order mark is kept as a character.
        char16_t *to = Reserve(bytes.size());
        Commit(reinterpret_cast<char16_t *>(decoder.appendToBuffer(reinterpret_cast<QChar *>(to), bytes)) - to);
    }

    void Finish() override
    {
        // Reserve over-allocates, so the unused tail is cut before the text is split into lines.
        fText.truncate(fUsed);
        fList->SetTextStr(fText);
    }

    void FinishInto(TUnicodeStrings &list) override
    {
        fList = &list;
        Finish();
    }

private:
    TUnicodeStrings *fList;
    QString fText;
    qsizetype fUsed = 0;
};

bool IsListBreak(char16_t c)
{
    // Line feed, vertical tab, form feed, carriage return, and the Unicode line and paragraph
    // separators each end a line.
    return c == u'\n' || c == 0x000B || c == 0x000C || c == u'\r' || c == 0x2028 || c == 0x2029;
}

} // namespace

void TUnicodeStrings::AssignTo(QStringList &dest) const
{
    dest.clear();
    dest.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        dest.append(Get(i));
}

void TUnicodeStrings::AssignTo(TUnicodeStrings &dest) const { dest.Assign(*this); }

void TUnicodeStrings::Assign(const TUnicodeStrings &source)
{
    // Without this check, Clear would empty the source before it is copied.
    if (&source == this)
        return;
    TUnicodeUpdateScope update(*this);
    Clear();
    AddStrings(&source);
}

void TUnicodeStrings::Assign(const QStringList &source)
{
    TUnicodeUpdateScope update(*this);
    Clear();
    AddStrings(source);
}

void TUnicodeStrings::DoConfirmConversion(bool &allowed)
{
    if (OnConfirmConversion)
        OnConfirmConversion(this, allowed);
}

int TUnicodeStrings::GetCapacity() const { return Count(); }

TStringsObject TUnicodeStrings::GetObject(int) const { return nullptr; }

QString TUnicodeStrings::GetTextStr() const { return GetSeparatedText(QStringLiteral("\r\n")); }

void TUnicodeStrings::SetCapacity(int) {}

void TUnicodeStrings::SetUpdateState(bool) {}

int TUnicodeStrings::Add(const QString &s)
{
    const int index = Count();
    Insert(index, s);
    return index;
}

int TUnicodeStrings::AddObject(const QString &s, TStringsObject obj)
{
    const int index = Add(s);
    PutObject(index, obj);
    return index;
}

void TUnicodeStrings::AddStrings(const QStringList &strings)
{
    TUnicodeUpdateScope update(*this);
    for (const QString &s : strings)
        AddObject(s, nullptr);
}

void TUnicodeStrings::AddStrings(const TUnicodeStrings *strings)
{
    VE_ASSERT(strings != nullptr);
    TUnicodeUpdateScope update(*this);
    const int n = strings->Count(); // fixed first: the source may be this list
    for (int i = 0; i < n; ++i)
        AddObject(strings->Get(i), strings->GetObject(i));
}

void TUnicodeStrings::Exchange(int i, int j)
{
    // The update scope brackets the four writes as one change.
    TUnicodeUpdateScope update(*this);
    const QString s = Get(i);
    TStringsObject obj = GetObject(i);
    Put(i, Get(j));
    PutObject(i, GetObject(j));
    Put(j, s);
    PutObject(j, obj);
}

QString TUnicodeStrings::GetSeparatedText(const QString &separator) const
{
    // No separator follows the last string: ["a", "b"] with "\r\n" gives "a\r\nb", and an empty
    // list gives an empty string.
    QString out;
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        if (i)
            out.append(separator);
        out.append(Get(i));
    }
    return out;
}

QChar *TUnicodeStrings::GetText() const
{
    const QString text = GetTextStr();
    return WStrNew(text.constData());
}

int TUnicodeStrings::IndexOf(const QString &s) const
{
    // A linear scan that returns the first case-insensitive match, or -1.
    for (int i = 0; i < Count(); ++i)
        if (QString::compare(Get(i), s, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TUnicodeStrings::LoadFromFile(const QString &fileName)
{
    QFile file;
    OpenForReading(file, fileName);
    LoadFromStream(file);
}

void TUnicodeStrings::LoadFromStream(QIODevice &stream)
{
    // Only a byte-order mark tells the encoding; anything else is ANSI.
    const QByteArray probe = stream.peek(3);
    TVeEncoding encoding = seAnsi;
    // peek does not consume, so the stream is handed on from its first byte.
    if (probe.startsWith("\xFF\xFE"))
        encoding = seUTF16LE;
    else if (probe.startsWith("\xFE\xFF"))
        encoding = seUTF16BE;
    else if (probe.startsWith("\xEF\xBB\xBF"))
        encoding = seUTF8;
    bool withBOM = false;
    ::LoadFromStream(*this, stream, encoding, withBOM, TVeOddLength::Fail);
}

void TUnicodeStrings::Move(int from, int to)
{
    if (from == to)
        return;
    TUnicodeUpdateScope update(*this);
    // The string and object are read before Delete shifts the items, and to indexes the shortened
    // list. Example: Move(0, 2) on [a, b, c] deletes a, giving [b, c], then inserts at 2, giving
    // [b, c, a].
    const QString s = Get(from);
    TStringsObject obj = GetObject(from);
    Delete(from);
    InsertObject(to, s, obj);
}

bool TUnicodeStrings::SaveToFile(const QString &fileName)
{
    // Files are always written with withBOM set to true.
    return WriteFile(fileName, [this](QIODevice &out) { return SaveToStream(out, true); });
}

bool TUnicodeStrings::SaveToStream(QIODevice &stream, bool withBOM)
{
    const TVeEncoding encoding = SaveFormatToEncoding(SaveFormat());
    if (!CanSaveInEncoding(*this, encoding)) {
        if (!OnConfirmConversion)
            throw EVeEncoding(LossyEncodingMessage(encoding));
        // A handler that leaves allowed untouched lets the lossy save go ahead. One that clears it
        // makes the save return false before anything is written. Without a handler the save
        // throws.
        bool allowed = true;
        DoConfirmConversion(allowed);
        if (!allowed)
            return false;
    }
    ::SaveToStream(*this, stream, encoding, withBOM, true);
    return true;
}

void TUnicodeStrings::SetTextStr(const QString &text)
{
    TUnicodeUpdateScope update(*this);
    Clear();
    const qsizetype n = text.size();
    qsizetype start = 0;
    // Each break ends a line, and a CR directly followed by LF counts as one break; a final break
    // adds no empty line. "a\r\nb\n" gives [a, b], "a\n\nb" gives [a, "", b], and an empty text
    // leaves the list empty.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (!IsListBreak(c))
            continue;
        Add(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        Add(text.mid(start));
}

void TUnicodeStrings::ForEachTextPiece(const TVePieceSink &put) const
{
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        // Uses the same separator and order as GetTextStr, so joining the pieces yields that text.
        if (i)
            put(QLatin1StringView("\r\n"));
        const QString s = Get(i);
        put(s);
    }
}

void TUnicodeStrings::ForEachFileTextPiece(const TVePieceSink &put) const
{
    ForEachTextPiece(put);
}

std::unique_ptr<TUnicodeTextLoad> TUnicodeStrings::BeginTextLoad() { return std::make_unique<TStringTextLoad>(*this); }

void TUnicodeStrings::BeginUpdate()
{
    // Only the outermost BeginUpdate reaches SetUpdateState, and it does so while the count is
    // still zero.
    if (fUpdateCount == 0)
        SetUpdateState(true);
    ++fUpdateCount;
}

void TUnicodeStrings::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored.
    if (fUpdateCount <= 0)
        return;
    --fUpdateCount;
    if (fUpdateCount == 0)
        SetUpdateState(false);
}

void TUnicodeStrings::InsertObject(int index, const QString &s, TStringsObject obj)
{
    Insert(index, s);
    PutObject(index, obj);
}

bool TUnicodeStrings::Equals(const TUnicodeStrings *other) const
{
    VE_ASSERT(other != nullptr);
    const int n = Count();
    // Objects are not compared.
    if (n != other->Count())
        return false;
    for (int i = 0; i < n; ++i)
        if (Get(i) != other->Get(i))
            return false;
    return true;
}

void TUnicodeStrings::SetCommaText(const QString &text)
{
    TUnicodeUpdateScope update(*this);
    Clear();
    // The text's own zero ends it; constData() is zero-terminated.
    const QChar *p = text.constData();
    const auto skipBlanks = [&p]() {
        // Blanks are units 1 through 0x20, so the terminating zero stops the skip.
        while (p->unicode() >= 1 && p->unicode() <= 0x20)
            ++p;
    };
    skipBlanks();
    while (p->unicode() != 0) {
        QString item;
        if (*p == u'"') {
            item = WideExtractQuotedStr(p, QChar(u'"'));
        } else {
            const QChar *start = p;
            // An unquoted item ends at a blank or a comma, so blanks split items too: "a b,c"
            // gives [a, b, c]. Two commas in a row give an empty item ("a,,b" gives [a, "", b]),
            // and a trailing comma adds nothing.
            while (p->unicode() > 0x20 && *p != u',')
                ++p;
            item = QString(start, p - start);
        }
        Add(item);
        skipBlanks();
        if (*p == u',') {
            ++p;
            skipBlanks();
        }
    }
}
