/*
 * Loads each side into File[0] and File[1], compares their line keys through Diff, and turns the
 * stored changes into two panes of aligned rows whose Kind, Filler, LineNo, Position and Hidden
 * fields carry everything later steps use. Navigation and block copy read only row kinds;
 * PaneBytes rebuilds a file by interleaving each row's hidden file lines with the non-filler rows
 * and encoding them in the loaded file's form; Report pairs each row of the first pane with the
 * second pane's row of the same index. DisplayDiffs indexes the loaded files with the stored
 * change positions, so it relies on Compare having run on those same files.
 */
#include "compare/CompareModel.h"

#include "compare/LineIds.h"

#include <QLocale>

bool TCompareModel::Load(int Side, const QString &FileName, QString *Error)
{
    // Loading into a temporary leaves the side as it was when the load fails.
    TCompareFile file;
    if (!LoadCompareFile(FileName, file, Error))
        return false;
    File[Side] = std::move(file);
    return true;
}

void TCompareModel::FillPane(int Side, TCodeEditCore &Pane) const
{
    const TCompareFile &file = File[Side];
    TLines &lines = Pane.Lines();
    // The bracket makes the whole fill one OnChange; the undo list is cleared afterwards because
    // the rows it refers to are gone.
    lines.BeginUpdate();
    lines.Clear();
    lines.DefaultBreak = file.DefaultBreak;
    for (qsizetype i = 0; i < file.Lines.size(); ++i) {
        TLineObj obj;
        obj.BackClr = lines.Color;
        // LineNo is 1-based; a pane filled this way has no filler rows and no hidden lines.
        obj.LineNo = qint32(i + 1);
        obj.Break = file.Breaks[std::size_t(i)];
        lines.InsertWithObj(int(i), file.Lines[i], obj);
    }
    lines.SetModified(false);
    lines.EndUpdate();
    Pane.UndoList().Clear();
}

bool TCompareModel::Compare(bool IgnoreCase, bool IgnoreBlanks)
{
    m_changes.clear();
    QList<qint32> ids1, ids2;
    // The engine sees only integer id sequences made from the UTF-8 keys under the case and blank
    // options.
    MakeLineIds(File[0].Keys, File[1].Keys, IgnoreCase, IgnoreBlanks, ids1, ids2);
    // An empty file is an empty sequence, not a missing one.
    static const qint32 none = 0;
    // Execute rejects a null pointer as missing input, so an empty side passes the address of a
    // dummy together with length 0.
    if (!Diff.Execute(ids1.isEmpty() ? &none : ids1.constData(), ids2.isEmpty() ? &none : ids2.constData(),
                      qint32(ids1.size()), qint32(ids2.size())))
        return false;
    for (qint32 i = 0; i < Diff.GetChangeCount(); ++i)
        m_changes.push_back(Diff.GetChanges(i));
    return true;
}

void TCompareModel::DisplayDiffs(TCodeEditCore &Pane1, TCodeEditCore &Pane2, bool DiffsOnly,
                                 const TCompareColors &Colors) const
{
    TLines &l1 = Pane1.Lines();
    TLines &l2 = Pane2.Lines();
    const TCompareFile &f1 = File[0];
    const TCompareFile &f2 = File[1];
    l1.BeginUpdate();
    l2.BeginUpdate();
    l1.Clear();
    l2.Clear();
    l1.DefaultBreak = f1.DefaultBreak;
    l2.DefaultBreak = f2.DefaultBreak;
    // In a differences-only view the unchanged lines are not shown; each row
    // keeps the ones that stand before it, so that a save writes them all.
    std::vector<qint32> hidden[2];
    // Appends one row to either pane, told apart by address; the hidden lines gathered for that
    // pane since its last row move into the new row, and the source is cleared because a
    // moved-from vector's contents are unspecified. An index below 0 makes an empty filler row
    // with the file's usual break.
    const auto add = [&hidden, &l1](TLines &lines, const TCompareFile &file, int index, TRowKind kind, TColor color,
                                    int position) {
        TLineObj obj;
        obj.Hidden = std::move(hidden[&lines == &l1 ? 0 : 1]);
        hidden[&lines == &l1 ? 0 : 1].clear();
        obj.Kind = kind;
        obj.BackClr = color;
        if (index < 0) {
            obj.Filler = true;
            obj.Position = position;
            obj.Break = file.DefaultBreak;
            lines.InsertWithObj(lines.Count(), QString(), obj);
        } else {
            obj.LineNo = index + 1;
            obj.Break = file.Breaks[std::size_t(index)];
            lines.InsertWithObj(lines.Count(), file.Lines[index], obj);
        }
    };
    int i1 = 0, i2 = 0;
    // Walks both files together until i1 reaches end1; an unchanged stretch is equally long on
    // both sides, so i2 advances in step. In a differences-only view the pairs are only recorded
    // as hidden.
    const auto unchangedUpTo = [&](int end1) {
        if (DiffsOnly) {
            for (; i1 < end1; ++i1, ++i2) {
                hidden[0].push_back(i1);
                hidden[1].push_back(i2);
            }
            return;
        }
        for (; i1 < end1; ++i1, ++i2) {
            add(l1, f1, i1, rkNormal, l1.Color, 0);
            add(l2, f2, i2, rkNormal, l2.Color, 0);
        }
    };
    for (const TDiffChange &change : m_changes) {
        unchangedUpTo(change.Index1);
        switch (change.Kind) {
        case dckAdd:
            for (int k = 0; k < change.Count; ++k) {
                add(l1, f1, -1, rkAdded, Colors.Add, change.Index1);
                add(l2, f2, change.Index2 + k, rkAdded, Colors.Add, 0);
            }
            i1 = change.Index1;
            i2 = change.Index2 + change.Count;
            break;
        case dckDelete:
            for (int k = 0; k < change.Count; ++k) {
                add(l1, f1, change.Index1 + k, rkDeleted, Colors.Del, 0);
                // The filler opposite a deleted line keeps Position 0.
                add(l2, f2, -1, rkDeleted, Colors.Del, 0);
            }
            i1 = change.Index1 + change.Count;
            break;
        case dckModify:
            for (int k = 0; k < change.Count; ++k) {
                add(l1, f1, change.Index1 + k, rkModified, Colors.Mod, 0);
                add(l2, f2, change.Index2 + k, rkModified, Colors.Mod, 0);
            }
            i1 = change.Index1 + change.Count;
            i2 = change.Index2 + change.Count;
            break;
        }
    }
    // The last stretch runs to the end of the first file; being unchanged, it also ends the
    // second.
    unchangedUpTo(int(f1.Lines.size()));
    // Unchanged lines after the last change belong to no row, so they go to HiddenAfter and a save
    // still writes them.
    l1.HiddenAfter = std::move(hidden[0]);
    l2.HiddenAfter = std::move(hidden[1]);
    l1.SetModified(false);
    l2.SetModified(false);
    l1.EndUpdate();
    l2.EndUpdate();
    Pane1.UndoList().Clear();
    Pane2.UndoList().Clear();
}

namespace {

// From Row by step (1 or -1): past the rows of Row's kind, then past the
// unchanged rows; the row reached, or -1 when the text ends first.
int PastBlockAndSame(const TLines &Lines, int Row, int step)
{
    // Example: kinds N N A A N M and Row 2 going forward: past the A rows to 4, past the N row to
    // 5, which is returned. From an unchanged row the first loop already skips the unchanged run,
    // so the next changed row is found.
    const int n = Lines.Count();
    if (Row < 0 || Row >= n)
        return -1;
    const TRowKind kind = Lines.GetLineObj(Row).Kind;
    int r = Row;
    while (r >= 0 && r < n && Lines.GetLineObj(r).Kind == kind)
        r += step;
    while (r >= 0 && r < n && Lines.GetLineObj(r).Kind == rkNormal)
        r += step;
    return r >= 0 && r < n ? r : -1;
}

} // namespace

int TCompareModel::NextDiff(const TLines &Lines, int Row)
{
    return PastBlockAndSame(Lines, Row, 1);
}

int TCompareModel::PrevDiff(const TLines &Lines, int Row)
{
    // Going backward lands on the last row of the previous block, so the walk below moves to its
    // first row. Example: N M M N A A from Row 4 reaches row 2, then 1.
    int r = PastBlockAndSame(Lines, Row, -1);
    if (r < 0)
        return -1;
    const TRowKind found = Lines.GetLineObj(r).Kind;
    while (r > 0 && Lines.GetLineObj(r - 1).Kind == found)
        --r;
    return r;
}

void TCompareModel::BlockAt(const TLines &Lines, int Row, int &First, int &Last)
{
    // Row is not checked here; GetLineObj throws when it is out of range.
    const TRowKind kind = Lines.GetLineObj(Row).Kind;
    First = Last = Row;
    while (First > 0 && Lines.GetLineObj(First - 1).Kind == kind)
        --First;
    while (Last + 1 < Lines.Count() && Lines.GetLineObj(Last + 1).Kind == kind)
        ++Last;
}

bool TCompareModel::CopyBlock(const TCodeEditCore &From, TCodeEditCore &To, int Row)
{
    const TLines &src = From.Lines();
    const TLines &dst = To.Lines();
    if (Row < 0 || Row >= src.Count() || src.GetLineObj(Row).Kind == rkNormal || To.ReadOnly)
        return false;
    int first, last;
    BlockAt(src, Row, first, last);
    // Only the two ends are checked: last must be a row of To, and To's rows at first and last
    // must share a kind.
    if (last >= dst.Count() || dst.GetLineObj(first).Kind != dst.GetLineObj(last).Kind)
        return false;
    std::vector<TUndoRow> rows;
    for (int r = first; r <= last; ++r) {
        // Each row starts from To's own attributes, so kind, colour, hidden lines and line number
        // stay; text, filler flag and modified flag come from From, and Len is recomputed from the
        // text.
        TUndoRow row{QString(), dst.GetLineObj(r)};
        const TLineObj &from = src.GetLineObj(r);
        row.Obj.Modified = true;
        row.Obj.Filler = from.Filler;
        if (!from.Filler)
            row.Text = src.Get(r);
        else
            row.Obj.LineNo = 0; // a filler is no line of the file: it shows no number
        row.Obj.Len = qint32(row.Text.size());
        rows.push_back(row);
    }
    To.ReplaceRows(first, last - first + 1, rows);
    // Marking every row and then clearing the rows outside the block leaves the pane modified with
    // only the copied rows flagged.
    To.Lines().SetModified(true);
    for (int r = 0; r < To.Lines().Count(); ++r)
        if (r < first || r > last)
            To.Lines().GetLineObj(r).Modified = false;
    return true;
}

QByteArray TCompareModel::PaneBytes(const TCompareFile &Form, const TLines &Lines)
{
    QStringList lines;
    std::vector<TLineBreak> breaks;
    // Hidden lines are written from the file as loaded, with their own breaks; an index outside
    // its lines is skipped.
    const auto addHidden = [&](const std::vector<qint32> &hidden) {
        for (const qint32 index : hidden)
            if (index >= 0 && index < Form.Lines.size()) {
                lines.append(Form.Lines[index]);
                breaks.push_back(Form.Breaks[std::size_t(index)]);
            }
    };
    for (int r = 0; r < Lines.Count(); ++r) {
        const TLineObj &obj = Lines.GetLineObj(r);
        addHidden(obj.Hidden);
        // Put clears Filler on an edited row, so only fillers left untouched are dropped here.
        if (obj.Filler)
            continue;
        lines.append(Lines.Get(r));
        breaks.push_back(obj.Break);
    }
    addHidden(Lines.HiddenAfter);
    return EncodeCompareLines(Form, lines, breaks);
}

bool TCompareModel::PaneFits(const TCompareFile &Form, const TLines &Lines)
{
    // Only shown, non-filler rows are checked; the hidden lines are the loaded file's own text.
    for (int r = 0; r < Lines.Count(); ++r)
        if (!Lines.GetLineObj(r).Filler && !CompareTextFits(Form.Encoding, Lines.Get(r)))
            return false;
    return true;
}

QStringList TCompareModel::Report(const TLines &Lines1, const TLines &Lines2, const QDateTime &Now) const
{
    const QLocale locale = QLocale::system();
    const QString format =
        locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(", ") + locale.timeFormat(QLocale::ShortFormat);
    const QString rule(80, u'=');
    QStringList out;
    out << QStringLiteral("Difference Report - ") + Now.toString(format) << rule << QString();
    out << QStringLiteral("File 1: \"%1\"").arg(File[0].FileName);
    out << QStringLiteral("        Last modified on ") + File[0].Age.toString(format);
    out << QStringLiteral("File 2: \"%1\"").arg(File[1].FileName);
    out << QStringLiteral("        Last modified on ") + File[1].Age.toString(format);
    out << QString();
    TRowKind previous = rkNormal;
    // The highest first-file line number seen so far; filler rows carry 0 and leave it alone, so
    // at the first row of a modified or deleted block it is that row's own line.
    int lastNo = 0;
    for (int r = 0; r < Lines1.Count(); ++r) {
        const TLineObj &obj = Lines1.GetLineObj(r);
        lastNo = std::max(lastNo, int(obj.LineNo));
        // A heading opens each run of a changed kind, so two different changed blocks side by side
        // get one each. Example: added rows with Position 4 are headed "Lines added at 5".
        if (obj.Kind != previous && obj.Kind != rkNormal) {
            out << rule;
            switch (obj.Kind) {
            case rkAdded:
                out << QStringLiteral("Lines added at %1").arg(obj.Position + 1);
                break;
            case rkModified:
                out << QStringLiteral("Lines modified at %1").arg(lastNo);
                break;
            case rkDeleted:
                out << QStringLiteral("Lines deleted at %1").arg(lastNo);
                break;
            case rkNormal:
                break;
            }
            out << rule;
        }
        // Rows line up by index because DisplayDiffs builds both panes in step; a shorter second
        // pane gives empty text.
        const QString right = r < Lines2.Count() ? Lines2.Get(r) : QString();
        switch (obj.Kind) {
        case rkAdded:
            out << QStringLiteral("+ ") + right;
            break;
        case rkModified:
            out << QStringLiteral("- ") + Lines1.Get(r) << QStringLiteral("+ ") + right;
            break;
        case rkDeleted:
            out << QStringLiteral("- ") + Lines1.Get(r);
            break;
        case rkNormal:
            break;
        }
        previous = obj.Kind;
    }
    return out;
}
