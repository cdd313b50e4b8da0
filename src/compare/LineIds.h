#pragma once
// Exact line identities for the file compare: every distinct line, as
// NormaliseLine sees it, gets one id, the same in both files. The difference
// engine compares these ids, so two lines compare equal exactly when their
// normalised texts are equal (a shared hash value never joins them).

#include <QByteArray>
#include <QList>

// Ids start at 0 and are given in order of first appearance, Lines1 first.
void MakeLineIds(const QList<QByteArray> &Lines1, const QList<QByteArray> &Lines2, bool IgnoreCase, bool IgnoreBlanks,
                 QList<qint32> &Ids1, QList<qint32> &Ids2);
