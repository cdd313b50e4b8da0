#pragma once
// Section "Print" of the settings file: the print engine's options, margins,
// header and footer, read at start-up and written by the page setup dialog.

class TIniFileEx;
class TVeEditPrint;

// Reads the section into the engine; a missing key keeps the engine's value
// except where the section has its own default (frames with a line, syntax
// highlighting and word wrap on, colours and line numbers off).
void LoadPrintOptions(const TIniFileEx &ini, TVeEditPrint &print);

// Writes every key of the section from the engine; false when the file could
// not be written.
bool SavePrintOptions(TIniFileEx &ini, TVeEditPrint &print);
