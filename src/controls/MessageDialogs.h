#pragma once
// Shows the message boxes (settings/MessageBoxes.h) as modal dialogs of the
// application. A question one of whose answers loses work (CanLoseWork) is
// answered against the work only by a click or by Alt with the button's
// letter: typed text (letters, digits, Tab, Shift+Tab, Space, Enter, arrows)
// either does nothing or presses the button that keeps the work.

// Installs the dialog presenter.
void InstallMessageDialogs();
