// A kept text written straight from the lines of a document (in large
// blocks, never gathered whole) is the file the text gathered whole makes,
// byte for byte, and reads back as the lines' text: UTF-8, ANSI and UTF-16
// documents larger than a block, characters of every length across the
// blocks' edges, edited lines, unpaired surrogates and an empty document.

#include "common/LoadedText.h"
#include "text/VeKeptText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace kept_text_file_test {

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Lines of characters one to four bytes long in UTF-8, shifted by one on
// each line, so that every kind of character meets every block edge, up to
// `bytes` of UTF-8 text.
QString VariedText(qsizetype bytes, const QString &lineBreak)
{
    const QString units[] = {u"a"_qs, u"\u00E9"_qs, u"\u20AC"_qs, u"\U0001F600"_qs, u"<?php"_qs, u" "_qs};
    QString text;
    qsizetype size = 0;
    for (int line = 0; size < bytes; ++line) {
        QString row;
        for (int i = 0; i < 97; ++i)
            row += units[(i + line) % 6];
        row += lineBreak;
        size += row.toUtf8().size();
        text += row;
    }
    return text;
}

struct Case {
    const char *What;
    std::function<void(TVeEditStringList &)> Make;
};

} // namespace

TEST(KeptTextFile, WrittenFromTheLinesAsTheWholeTextWouldBe)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fromLines = folder.filePath(QStringLiteral("lines"));
    const QString fromText = folder.filePath(QStringLiteral("text"));

    const Case cases[] = {
        {"UTF-8 over several blocks",
         [](TVeEditStringList &lines) { LoadBytes(lines, VariedText(qsizetype(9) << 20, u"\r\n"_qs).toUtf8()); }},
        {"UTF-8 edited: lines of its own among the loaded ones, an unpaired surrogate",
         [](TVeEditStringList &lines) {
             LoadBytes(lines, VariedText(qsizetype(5) << 20, u"\n"_qs).toUtf8());
             lines.Put(1, QStringLiteral("changed ") + QChar(0xD800) + u"\u20AC"_qs);
             lines.Insert(lines.Count() / 2, QString(3 << 20, u'\u00E9')); // a line longer than a block
             lines.Delete(lines.Count() / 3);
             lines.Put(lines.Count() - 1, QString(QChar(0xDC00)));
         }},
        {"ANSI",
         [](TVeEditStringList &lines) {
             QByteArray bytes;
             while (bytes.size() < (qsizetype(5) << 20))
                 bytes += "caf\xE9 \x80 \xFF <?php echo 1; ?>\r\n";
             LoadBytes(lines, bytes);
         }},
        {"UTF-16 with its mark",
         [](TVeEditStringList &lines) {
             const QString text = VariedText(qsizetype(3) << 20, u"\r"_qs);
             QByteArray bytes("\xFF\xFE", 2);
             bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
             LoadBytes(lines, bytes);
         }},
        {"empty", [](TVeEditStringList &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TVeEditStringList lines;
        c.Make(lines);
        TVeKeptText kept;
        kept.FileName = QStringLiteral("/srv/www/page.php");
        kept.Caption = QStringLiteral("page.php");
        kept.Highlighter = QStringLiteral("VePHPSyn");

        SetKeptTextFolders({fromLines});
        QString failure;
        const QString written = KeepLinesText(lines, kept, &failure);
        ASSERT_FALSE(written.isEmpty()) << failure.toStdString();
        SetKeptTextFolders({fromText});
        TVeKeptText whole = kept;
        TakeKeptText(lines, whole);
        const QString reference = KeepText(whole);
        ASSERT_FALSE(reference.isEmpty());

        const QByteArray bytes = ReadAll(written);
        EXPECT_EQ(bytes.size(), ReadAll(reference).size());
        EXPECT_TRUE(bytes == ReadAll(reference)) << "the files differ";
        // The body is the text as the file would hold it, every unit low byte first.
        const QString text = FileText(lines);
        const QByteArray body = bytes.mid(bytes.indexOf("\nend\n") + 5);
        ASSERT_EQ(body.size(), text.size() * 2);
        qsizetype wrong = -1;
        for (qsizetype i = 0; i < text.size() && wrong < 0; ++i)
            if (quint8(body[2 * i]) != (text[i].unicode() & 0xFF) || quint8(body[2 * i + 1]) != text[i].unicode() >> 8)
                wrong = i;
        EXPECT_EQ(wrong, -1) << "first wrong unit";

        SetKeptTextFolders({fromLines});
        const std::vector<TVeKeptText> found = FindKeptTexts();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].Text == text);
        EXPECT_TRUE(found[0].HasForm);
        EXPECT_EQ(found[0].Form.Encoding, lines.StoredForm().Encoding);
        EXPECT_EQ(found[0].Form.WithBOM, lines.StoredForm().WithBOM);
        EXPECT_EQ(found[0].Form.FileFormat, lines.StoredForm().FileFormat);
        EXPECT_EQ(found[0].Highlighter, kept.Highlighter);
        DropKeptText(found[0]);
        QFile::remove(reference);
    }
    SetKeptTextFolders({});
}

} // namespace kept_text_file_test
