/*
 * Checks the conversion of binary form streams, marked "TPF0" and optionally behind a resource
 * header, into their text form, and checks that broken streams are refused. TFormBuilder appends
 * tags, little-endian numbers and length-prefixed strings byte by byte. SampleForm uses it to
 * write one form that uses many value kinds, and kSampleText is the exact text
 * ObjectResourceToText must return for it. Later tests cut or alter that stream, expect
 * EFormResourceError, and check how TSearcher treats such bytes depending on the file's extension.
 */
#include "search/FormResource.h"
#include "search/Searcher.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace form_resource_test {

namespace {

// Writes a binary form stream, tag by tag.
class TFormBuilder
{
public:
    TFormBuilder &Header()
    {
        // Resource header: numeric type 10, name "TFORM1", flags, size; then the signature.
        m_data += QByteArray("\xFF\x0A\x00", 3) + "TFORM1" + QByteArray("\x00\x30\x10", 3) +
                  QByteArray("\x00\x00\x00\x00", 4) + "TPF0";
        return *this;
    }
    // Only the low 8 bits of b are kept.
    TFormBuilder &Byte(int b)
    {
        m_data += char(b);
        return *this;
    }
    TFormBuilder &Raw(const QByteArray &bytes)
    {
        m_data += bytes;
        return *this;
    }
    // The length prefix is a single byte, so strings of 0 to 255 bytes can be written.
    TFormBuilder &Str(const QByteArray &s)
    {
        m_data += char(s.size()) + s;
        return *this;
    }
    // Writes the lowest byte first. For example, Le(192, 2) appends C0 00.
    TFormBuilder &Le(quint64 v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            m_data += char((v >> (8 * i)) & 0xFF);
        return *this;
    }
    TFormBuilder &Prop(const QByteArray &name) { return Str(name); }
    // A zero byte closes a property list, a list value or a list of child objects.
    TFormBuilder &End() { return Byte(0); }
    QByteArray Data() const { return m_data; }

private:
    QByteArray m_data;
};

QByteArray SampleForm()
{
    TFormBuilder b;
    // Class name, then object name, then the properties. Each property is a name, a value tag and
    // the value.
    b.Header().Str("TForm1").Str("Form1");
    b.Prop("Left").Byte(3).Le(192, 2);                             // int16
    b.Prop("Caption").Byte(6).Str("Hello World");                   // string
    b.Prop("Font.Style").Byte(11).Str("fsBold").Str("fsItalic").Str(""); // set
    // A list holds tagged values and is closed by End. The quote in "it's" comes out doubled in
    // the text.
    b.Prop("Lines.Strings").Byte(1).Byte(6).Str("a").Byte(6).Str("it's").End(); // list
    b.Prop("Visible").Byte(9);
    b.Prop("Data").Byte(10).Le(3, 4).Raw("\x01\x02\xFF");          // binary
    b.Prop("Columns").Byte(14)                                      // collection
        .Byte(1).Prop("Width").Byte(2).Byte(64).End()
        .Byte(2).Byte(3).Byte(1).End()
        .End();
    // Six UTF-16 units are written after a 4-byte count. The text form shows the non-ASCII
    // character and the CR LF as #-codes.
    const char16_t title[] = u"Gr\u00FCn\r\n";
    b.Prop("Title").Byte(18).Le(6, 4);                               // wide string
    for (int i = 0; i < 6; ++i)
        b.Le(title[i], 2);
    b.Prop("Big").Byte(19).Le(1234567890123ull, 8);                // int64
    b.Prop("Ratio").Byte(5).Le(0xC000000000000000ull, 8).Le(0x3FFF, 2); // extended 1.5
    b.Prop("Action").Byte(7).Str("actOpen");                         // identifier
    b.Prop("Empty").Byte(6).Str("");
    // This End closes Form1's properties. Each child then closes its own properties and its own
    // children with two End bytes, and the final End closes Form1's children.
    b.End();
    b.Byte(0xF2).Byte(2).Byte(2).Str("TButton").Str("Button1");    // child with a position
    b.Prop("Tag").Byte(2).Byte(0xFB).End().End();
    b.Byte(0xF1).Str("TPanel").Str("Panel1").End().End();           // inherited
    b.End();
    return b.Data();
}

// Each nesting level adds two blanks of indent. Binary data is shown as hex inside braces, and
// collection items appear between angle brackets.
const char kSampleText[] = "object Form1: TForm1\n"
                           "  Left = 192\n"
                           "  Caption = 'Hello World'\n"
                           "  Font.Style = [fsBold, fsItalic]\n"
                           "  Lines.Strings = (\n"
                           "    'a'\n"
                           "    'it''s')\n"
                           "  Visible = True\n"
                           "  Data = {\n"
                           "    0102FF}\n"
                           "  Columns = <\n"
                           "    item\n"
                           "      Width = 64\n"
                           "    end\n"
                           "    item [3]\n"
                           "    end>\n"
                           "  Title = 'Gr'#252'n'#13#10\n"
                           "  Big = 1234567890123\n"
                           "  Ratio = 1.5\n"
                           "  Action = actOpen\n"
                           "  Empty = ''\n"
                           "  object Button1: TButton [2]\n"
                           "    Tag = -5\n"
                           "  end\n"
                           "  inherited Panel1: TPanel\n"
                           "  end\n"
                           "end\n";

TEST(FormResource, BinaryFormToText)
{
    EXPECT_EQ(ObjectResourceToText(SampleForm()).toStdString(), std::string(kSampleText));
    // Without the resource header the stream reads the same.
    const QByteArray bare = SampleForm().mid(SampleForm().indexOf("TPF0"));
    EXPECT_TRUE(IsBinaryFormResource(bare));
    EXPECT_EQ(ObjectResourceToText(bare).toStdString(), std::string(kSampleText));
    EXPECT_FALSE(IsBinaryFormResource("object Form1: TForm1"));
}

TEST(FormResource, LongStringsAreContinued)
{
    TFormBuilder b;
    // The object name is empty, so the text shows only "object TLabel". The 70-character caption
    // is split into 64 characters, " +", and the rest on a deeper-indented line.
    b.Raw("TPF0").Str("TLabel").Str("").Prop("Caption").Byte(6).Str(QByteArray(70, 'x')).End().End();
    EXPECT_EQ(ObjectResourceToText(b.Data()),
              "object TLabel\n  Caption = '" + QByteArray(64, 'x') + "' +\n    'xxxxxx'\nend\n");
}

TEST(FormResource, MalformedDataIsRefused)
{
    const QByteArray good = SampleForm();
    // Each case must throw: a wrong signature, a stream one byte short, an unknown value tag, or a
    // run of prefix bytes.
    const QByteArray cases[] = {
        QByteArray("TPF1"),
        good.left(good.size() - 1),            // cut short
        QByteArray("TPF0\x06TLabel\x00\x04Left\x63", 18), // unknown value tag
        QByteArray("TPF0") + QByteArray(200, '\xF0'), // endless prefixes
    };
    for (const QByteArray &bytes : cases)
        EXPECT_THROW(ObjectResourceToText(bytes), EFormResourceError) << bytes.toHex().constData();

    // Nesting is bounded.
    TFormBuilder deep;
    deep.Raw("TPF0").Str("T").Str("").Prop("L");
    // A thousand list-opening tags nest deeper than the allowed depth, so the conversion must
    // throw rather than keep descending.
    for (int i = 0; i < 1000; ++i)
        deep.Byte(1);
    EXPECT_THROW(ObjectResourceToText(deep.Data()), EFormResourceError);
}

TEST(FormResource, FindInFilesSearchesTheTextForm)
{
    QTemporaryDir dir;
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    TSearcher searcher;
    // The default search is not case-sensitive, so "hello" finds "Hello World".
    searcher.SetBufSize(16); // the converted text reaches the matcher in pieces
    searcher.SetPattern("hello");
    std::vector<std::pair<qint64, QByteArray>> hits;
    searcher.OnFound = [&](TSearcher *, qint64 lineNo, QByteArrayView line, qint64, qint64) {
        hits.emplace_back(lineNo, line.toByteArray());
    };

    // The upper-case ".DFM" extension is still taken as a form.
    searcher.SetFileName(write("Unit1.DFM", SampleForm()));
    EXPECT_TRUE(searcher.Execute());
    EXPECT_EQ(hits, (std::vector<std::pair<qint64, QByteArray>>{{3, "  Caption = 'Hello World'"}}));

    // The same bytes under another extension are a binary file.
    hits.clear();
    searcher.SetFileName(write("Unit1.bin", SampleForm()));
    EXPECT_FALSE(searcher.Execute());
    EXPECT_EQ(searcher.ErrorText(), kBinaryFile);

    // A form saved as text is searched as stored.
    hits.clear();
    searcher.SetFileName(write("Unit2.dfm", "object Form2: TForm2\r\n  Caption = 'Hello'\r\nend\r\n"));
    EXPECT_TRUE(searcher.Execute());
    EXPECT_EQ(hits, (std::vector<std::pair<qint64, QByteArray>>{{2, "  Caption = 'Hello'"}}));

    // A damaged binary form is reported; what was read before the damage stays.
    hits.clear();
    // The cut falls 20 bytes after the start of "Lines.Strings", inside the list value. The
    // Caption line was already converted before it, so its one hit is kept while Execute reports
    // the error.
    const QByteArray damaged = SampleForm().left(SampleForm().indexOf("Lines.Strings") + 20);
    searcher.SetFileName(write("Unit3.dfm", damaged));
    EXPECT_FALSE(searcher.Execute());
    EXPECT_TRUE(searcher.ErrorText().contains(kInvalidFormResource)) << searcher.ErrorText().toStdString();
    EXPECT_EQ(hits.size(), 1u);
}

} // namespace

} // namespace form_resource_test
