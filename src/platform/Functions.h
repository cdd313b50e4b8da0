#pragma once
// Small routines that several windows share.

#include "platform/Color.h"

#include <QString>

// The text with every line break (CR LF, a lone LF, a lone CR) replaced by
// CR LF (style 0), LF (style 1) or CR (style 2).
QString AdjustLineBreaksEx(const QString &text, int style);

// The part after the last "\", ":" or "/", and the part up to and including
// it (empty when there is none); for local and remote names alike.
QString ExtractFileNameEx(const QString &name);
QString ExtractFilePathEx(const QString &name);

// "#RRGGBB" (upper case) of the colour, system colours resolved.
QString ColorToHTMLColor(TColor color);

// Changes the case of the ASCII letters of tag and attribute names in markup.
// Attribute values, text, comments, declarations, server-side blocks ("<?",
// "<%": PHP with its strings and heredocs) and the bodies of script, style,
// textarea and title are left as they are.
QString ConvertTagCase(const QString &text, bool lowerCase);

// Replaces each run of "/" by one "/".
QString TrimSlashes(const QString &text);

// Whether the name matches one of the ";"-separated masks of the filter ("*"
// any run of characters, "?" one character, "[...]" one of a set, with
// ranges "a-z" and "!" in front for the characters outside it; letters
// compared without regard to case).
bool MatchesFilter(const QString &fileName, const QString &filter);

// Ends the running processes of the given program (by executable name or
// full path, without regard to case) that descend from this process. Returns
// whether the last attempt succeeded; false when there was none.
bool KillTask(const QString &fileName);

// The processors this thread may run on (its affinity mask, which a
// `taskset` or a container narrows), at least 1: what threads for
// background work are counted from.
int UsableProcessorCount();
// Gives the calling thread the lowest share of the processors, so that the
// user-interface thread (and every other program) wins each wake-up against
// it: for threads that work through a text in the background.
void LowerThisThreadPriority();
