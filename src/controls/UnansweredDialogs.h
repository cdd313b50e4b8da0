#pragma once
// Dialogs that nobody may answer: when the program has to end while a modal
// dialog waits for an answer before the main loop runs (a question at the
// start), nothing else would ever end that dialog's loop. Every modal dialog
// on screen is then closed as not answered, and every one that comes up later
// is closed as it comes (it never reaches the screen), until the closing is
// stopped. Whoever asked learns that no answer came, and leaves what the
// question was about as it is.

class QWidget;

// Closes the modal dialogs on screen and every one that comes up from now on.
void CloseDialogsUnanswered();
// Dialogs that come up from now on are shown again.
void StopClosingDialogs();

// Whether the dialog was closed without an answer (a dialog closed so is not
// shown again).
bool ClosedUnanswered(const QWidget &dialog);
