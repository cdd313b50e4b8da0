#pragma once
// Unsaved documents when the program loses its terminal or its display: their
// text is kept aside unasked (nobody could answer a question), and the next
// start offers it back.

#include <QList>

class TCustomMainForm;
class TEditorForm;

// Keeps the text of every changed document; returns how many were kept.
int KeepUnsavedTexts(const QList<TEditorForm *> &forms);
// Asks about each kept text; Yes opens it in the window of its file (or a new
// document), changed and not yet saved; No leaves it for the next start, as
// does a question closed unanswered. The file is compared with what the text
// was based on when the answer comes and when the window takes the text: a
// change made while the question was on screen is not written over unasked.
void OfferKeptTexts(TCustomMainForm &form);
