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
// document), changed and not yet saved; No leaves it for the next start.
void OfferKeptTexts(TCustomMainForm &form);
