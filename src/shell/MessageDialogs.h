#pragma once
// Shows the four message boxes (platform/MessageBoxes.h) as modal dialogs of
// the application.

// Installs the dialog presenter.
void InstallMessageDialogs();
