#pragma once
// Dialogs that nobody may answer: when the program has to end while a modal
// dialog waits for an answer before the main loop runs (a question at the
// start), nothing else would ever end that dialog's loop. Every modal dialog
// on screen is then closed as not answered, and every one that comes up later
// is closed as it comes (it never reaches the screen), until the closing is
// stopped. Whoever asked learns that no answer came, and leaves what the
// question was about as it is. Long work cancelled and a hang-up in the main
// loop close them so too.
//
// Several may close them at once (cancelled long work, a hang-up that holds
// until the program ends): each stops its own closing, and dialogs show again
// once the last has stopped.

class QWidget;

// Closes the modal dialogs on screen and every one that comes up from now on.
void CloseDialogsUnanswered();
// Ends one CloseDialogsUnanswered: once none is left, dialogs that come up
// are shown again.
void StopClosingDialogs();

// Whether the dialog was closed without an answer (a dialog closed so is not
// shown again).
bool ClosedUnanswered(const QWidget &dialog);
