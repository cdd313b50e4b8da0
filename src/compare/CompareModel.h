#pragma once
// What the compare window does apart from showing it: the two files as
// loaded, the comparison, the aligned rows of both panes, moving from one
// difference to the next, copying a block from one pane to the other, saving a
// pane and the difference report. Rows are told apart by their kind (added,
// deleted, modified or unchanged), never by their colour.

#include "compare/CodeEditCore.h"
#include "compare/CompareFile.h"
#include "compare/Diff.h"

#include <QDateTime>
#include <QStringList>
#include <vector>

struct TCompareColors {
    TColor Add = TColor(0xF0CCA8);
    TColor Mod = TColor(0x6FFB8A);
    TColor Del = TColor(0xBB77FF);
};

class TCompareModel
{
public:
    TCompareFile File[2];

    // Loads a file into one side (0 the first, 1 the second).
    bool Load(int Side, const QString &FileName, QString *Error = nullptr);
    // Fills a pane with a side's lines as loaded.
    void FillPane(int Side, TCodeEditCore &Pane) const;

    // Compares the two files as loaded. False when cancelled (Diff.Cancel) or
    // when no result was found.
    bool Compare(bool IgnoreCase, bool IgnoreBlanks);
    const std::vector<TDiffChange> &Changes() const { return m_changes; }
    TDiff Diff;

    // Rebuilds both panes as aligned rows of the last comparison.
    void DisplayDiffs(TCodeEditCore &Pane1, TCodeEditCore &Pane2, bool DiffsOnly, const TCompareColors &Colors) const;

    // The first row of the next (previous) block of changed rows from Row on; -1
    // when there is none.
    static int NextDiff(const TLines &Lines, int Row);
    static int PrevDiff(const TLines &Lines, int Row);
    // The run of rows of Row's kind around it.
    static void BlockAt(const TLines &Lines, int Row, int &First, int &Last);
    // Copies the changed block at Row of From over the same rows of To, as one
    // undo step of To; filler rows copy as filler rows. False when Row is not
    // in a changed block or the other pane's rows do not line up.
    static bool CopyBlock(const TCodeEditCore &From, TCodeEditCore &To, int Row);

    // The lines a pane's file is saved with: the rows that are lines of the
    // file (fillers left out unless edited), with their breaks.
    static QByteArray PaneBytes(const TCompareFile &Form, const TLines &Lines);
    // False when the file's encoding cannot hold every character of the
    // pane's lines (the lines the compare did not show come from the file).
    static bool PaneFits(const TCompareFile &Form, const TLines &Lines);

    // The difference report of the rows shown, dated Now.
    QStringList Report(const TLines &Lines1, const TLines &Lines2, const QDateTime &Now) const;

private:
    std::vector<TDiffChange> m_changes;
};
