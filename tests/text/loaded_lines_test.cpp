// Lines as loaded against a plain model: edits, inserts and deletes anywhere
// in a loaded text (its ends and the edges of its blocks included) keep every
// line's text, the break each line came with and the longest line's width, in
// UTF-8 and UTF-16 blocks alike.

#include "common/LoadedText.h"
#include "text/VeEditStringList.h"
#include "text/VeTextFile.h"
#include "text/VeTextSnapshot.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace loaded_lines_test {

namespace {

const QString kBreaks[] = {u"\n"_qs,       u"\r"_qs,       u"\r\n"_qs,      u"\u2028"_qs,
                           u"\u2028\n"_qs, u"\u2028\r"_qs, u"\u2028\r\n"_qs};

// The lines of a text and the break after each ("" after the last one, and
// for a line that takes the file's break).
struct Model {
    QStringList lines;
    QStringList breaks;

    static Model Of(const QString &text)
    {
        Model model;
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size();) {
            const QChar c = text[i];
            if (c != u'\u2028' && c != u'\r' && c != u'\n') {
                ++i;
                continue;
            }
            qsizetype j = i;
            for (const char16_t part : {u'\u2028', u'\r', u'\n'})
                if (j < text.size() && text[j] == part)
                    ++j;
            model.lines << text.mid(start, i - start);
            model.breaks << text.mid(i, j - i);
            start = i = j;
        }
        model.lines << text.mid(start);
        model.breaks << QString();
        return model;
    }

    QString FileText(const QString &fileBreak) const
    {
        QString text;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            text += lines[i];
            if (i + 1 < lines.size())
                text += breaks[i].isEmpty() ? fileBreak : breaks[i];
        }
        return text;
    }

    int Longest() const
    {
        int longest = 0;
        for (const QString &line : lines) {
            int col = 0;
            for (const QChar c : line)
                col = c == u'\t' ? col + 8 - col % 8 : col + 1;
            longest = std::max(longest, col);
        }
        return longest;
    }
};

QString RandomLine(std::mt19937 &rng, int maxLength)
{
    static const QString alphabet = QStringLiteral("ab \t\u00e9\u20ac\u4e00") + QString::fromUcs4(U"\U0001F600");
    QString line;
    const int length = int(rng() % std::uint32_t(maxLength + 1));
    for (int i = 0; i < length; ++i) {
        const qsizetype at = qsizetype(rng() % std::uint32_t(alphabet.size()));
        if (alphabet[at].isHighSurrogate() || alphabet[at].isLowSurrogate())
            line += QString::fromUcs4(U"\U0001F600");
        else
            line += alphabet[at];
    }
    return line;
}

// Lines of every kind of break, empty lines among them; no break after the last.
QString RandomText(std::mt19937 &rng, int lines, int maxLength = 12)
{
    QString text;
    for (int i = 0; i < lines; ++i) {
        text += rng() % 5 == 0 ? QString() : RandomLine(rng, maxLength);
        if (i + 1 < lines)
            text += kBreaks[rng() % 7];
    }
    return text;
}

QString FormatBreak(TVeEditFileFormat format)
{
    switch (format) {
    case ffLF:
        return u"\n"_qs;
    case ffCR:
        return u"\r"_qs;
    case ffLineSeparator:
        return u"\u2028"_qs;
    default:
        return u"\r\n"_qs;
    }
}

void ExpectSame(TVeEditStringList &list, const Model &model, const char *when)
{
    ASSERT_EQ(list.Count(), model.lines.size()) << when;
    for (int i = 0; i < list.Count(); ++i) {
        ASSERT_EQ(list.Get(i), model.lines[i]) << when << ": line " << i;
        // Read without a decoded copy, whatever form the line is kept in.
        ASSERT_EQ(list.LineUnits(i), model.lines[i].size()) << when << ": line " << i;
    }
    EXPECT_EQ(FileText(list), model.FileText(FormatBreak(list.FileFormat()))) << when;
    EXPECT_EQ(list.LengthOfLongestLine(), model.Longest()) << when;
}

// Random edits at random places, at the text's ends and at the first lines of
// its blocks; the buffer and the model must agree all along.
// Without exchanges, lines that follow each other stay so longer (an exchange
// makes the buffer look for their ends in the text).
void EditAndCompare(TVeEditStringList &list, Model &model, std::mt19937 &rng, int steps, int checkEvery,
                    bool exchanges = true)
{
    std::vector<int> edges{0};
    if (const auto snapshot = list.LoadedTextSnapshot())
        for (const TVeTextSnapshot::TPiece &piece : snapshot->Pieces())
            edges.push_back(piece.FirstLine);
    ExpectSame(list, model, "as loaded");
    for (int step = 0; step < steps; ++step) {
        const int count = list.Count();
        int at = int(rng() % std::uint32_t(count));
        switch (rng() % 3) {
        case 0:
            at = edges[rng() % edges.size()] + int(rng() % 3) - 1; // a block's edge
            break;
        case 1:
            at = rng() % 2 ? 0 : count - 1;
            break;
        default:
            break;
        }
        at = std::clamp(at, 0, count - 1);
        switch (rng() % 8) {
        case 0:
        case 1: {
            const QString text = rng() % 4 == 0 ? QString() : RandomLine(rng, 20);
            list.Put(at, text); // keeps the line's break
            model.lines[at] = text;
            break;
        }
        case 2: {
            const QString text = rng() % 4 == 0 ? QString() : RandomLine(rng, 30);
            const int where = std::min(count, at + int(rng() % 2));
            list.Insert(where, text);
            model.lines.insert(where, text);
            // A new line takes the file's break; one inserted at the end gives
            // the line before it a break where it had none.
            model.breaks.insert(where, QString());
            break;
        }
        case 3:
            if (count > 1) {
                list.Delete(at);
                model.lines.removeAt(at);
                model.breaks.removeAt(at);
            }
            break;
        case 4:
            if (count > 6) {
                const int n = std::min(1 + int(rng() % 5), count - at - 1);
                list.DeleteLines(at, n);
                model.lines.remove(at, n);
                model.breaks.remove(at, n);
            }
            break;
        case 5: {
            const int n = 1 + int(rng() % 3);
            list.InsertLines(at, n);
            for (int i = 0; i < n; ++i) {
                model.lines.insert(at, QString());
                model.breaks.insert(at, QString());
            }
            break;
        }
        case 6: {
            if (!exchanges) {
                if (count > 1) {
                    list.Delete(at);
                    model.lines.removeAt(at);
                    model.breaks.removeAt(at);
                }
                break;
            }
            const int other = int(rng() % std::uint32_t(count));
            list.Exchange(at, other);
            model.lines.swapItemsAt(at, other);
            model.breaks.swapItemsAt(at, other);
            break;
        }
        default:
            // A view of a line as loaded gives it a buffer of its own.
            ASSERT_EQ(list.GetView(at).toString(), model.lines[at]) << "step " << step;
            break;
        }
        for (int i = std::max(0, at - 2); i < std::min(list.Count(), at + 3); ++i)
            ASSERT_EQ(list.Get(i), model.lines[i]) << "step " << step << ", line " << i;
        if (step % checkEvery == 0)
            ExpectSame(list, model, "during the edits");
    }
    ExpectSame(list, model, "after the edits");
}

} // namespace

TEST(LoadedLines, EditsEverywhereKeepTextsBreaksAndWidths)
{
    enum How { kUtf8File, kUtf16File, kString };
    for (const How how : {kUtf8File, kUtf16File, kString}) {
        SCOPED_TRACE(how == kUtf8File ? "UTF-8 file" : how == kUtf16File ? "UTF-16 file" : "string");
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            std::mt19937 rng(seed);
            const QString text = RandomText(rng, 400);
            TVeEditStringList list;
            if (how == kUtf8File)
                LoadBytes(list, text.toUtf8());
            else if (how == kUtf16File)
                LoadBytes(list, QByteArray("\xFF\xFE", 2) +
                               QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
            else
                list.SetTextStr(text);
            Model model = Model::Of(text);
            EditAndCompare(list, model, rng, 400, 1, seed % 2 == 0);
            // From now on every line takes the file's break.
            list.SetFileFormat(ffLF);
            for (QString &kind : model.breaks)
                kind.clear();
            EXPECT_EQ(FileText(list), model.FileText(u"\n"_qs));
            list.Put(0, u"x"_qs);
            model.lines[0] = u"x"_qs;
            EXPECT_EQ(FileText(list), model.FileText(u"\n"_qs));
        }
    }
}

TEST(LoadedLines, LargeTextInSeveralBlocks)
{
    // Over 4 MB: read into 16 MB blocks, whose edges get edited too.
    std::mt19937 rng(7);
    QString text;
    QByteArray bytes;
    while (bytes.size() < (qsizetype(17) << 20)) { // two blocks
        const QString part = RandomText(rng, 2000, 60) + u"\r\n"_qs;
        text += part;
        bytes += part.toUtf8();
    }
    TVeEditStringList list;
    LoadBytes(list, bytes);
    const auto snapshot = list.LoadedTextSnapshot();
    ASSERT_TRUE(snapshot);
    ASSERT_GE(snapshot->Pieces().size(), 2u);
    Model model = Model::Of(text);
    ASSERT_EQ(list.Count(), model.lines.size());
    EditAndCompare(list, model, rng, 300, 1000);
}

TEST(LoadedLines, TheLongestLineFollowsEdits)
{
    TVeEditStringList list;
    list.SetTextStr(u"a\n\tlongest\nbb\nccc"_qs);
    EXPECT_EQ(list.LengthOfLongestLine(), 15);
    list.Put(1, u"x"_qs); // the longest line got shorter: measured anew
    EXPECT_EQ(list.LengthOfLongestLine(), 3);
    list.Insert(0, u"0123456789"_qs); // a longer line comes
    EXPECT_EQ(list.LengthOfLongestLine(), 10);
    list.Exchange(0, 4);
    list.Delete(0);
    EXPECT_EQ(list.LengthOfLongestLine(), 10) << "the longest line moved, another one went";
    list.DeleteLines(3, 1);
    EXPECT_EQ(list.LengthOfLongestLine(), 2);
    list.SetTabWidth(2);
    list.Put(0, u"\t\t\t"_qs);
    EXPECT_EQ(list.LengthOfLongestLine(), 6);
}

TEST(LoadedLines, LinesWhoseNeighboursGoOrMove)
{
    // A loaded line's end is where the next line of its block starts, as long
    // as that one follows it: each change of neighbours must end that.
    const QString text = u"one\ntwo\r\nthree\u2028four\n\rfive\r\nsix"_qs;
    const QStringList lines{u"one"_qs, u"two"_qs, u"three"_qs, u"four"_qs, QString(), u"five"_qs, u"six"_qs};
    struct Step {
        const char *name;
        std::function<void(TVeEditStringList &, QStringList &)> change;
    };
    const Step steps[] = {
        {"a line goes", [](TVeEditStringList &l, QStringList &m) { l.Delete(1), m.removeAt(1); }},
        {"lines go", [](TVeEditStringList &l, QStringList &m) { l.DeleteLines(1, 2), m.remove(1, 2); }},
        {"an empty line goes", [](TVeEditStringList &l, QStringList &m) { l.Delete(4), m.removeAt(4); }},
        {"lines change places", [](TVeEditStringList &l, QStringList &m) { l.Exchange(1, 4), m.swapItemsAt(1, 4); }},
        {"neighbours change places",
         [](TVeEditStringList &l, QStringList &m) { l.Exchange(2, 3), m.swapItemsAt(2, 3); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        for (const QByteArray &file :
             {text.toUtf8(),
              QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)}) {
            TVeEditStringList list;
            LoadBytes(list, file);
            QStringList model = lines;
            step.change(list, model);
            QStringList got;
            for (int i = 0; i < list.Count(); ++i)
                got << list.Get(i);
            EXPECT_EQ(got, model);
        }
    }
}

} // namespace loaded_lines_test
