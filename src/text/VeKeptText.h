#pragma once
// Unsaved text kept aside when the program has to end without a chance to ask
// (the terminal or the display connection it ran in was lost): one private
// file (0600, in a private folder of the user's cache folder) per document,
// which the next start offers back.

#include <QString>

#include <vector>

struct TVeKeptText {
    QString FileName; // the document's file; empty for a new or remote document
    QString Caption;  // what the window was called
    QString Text;
    QString Path; // the file that keeps it
};

// The folder of the kept texts; empty means "unsaved" in the user's cache
// folder. Tests set their own.
void SetKeptTextFolder(const QString &folder);
QString KeptTextFolder();

// Writes the text to a new file of its own; returns its name, empty when it
// could not be written whole (a part is removed).
QString KeepText(const QString &fileName, const QString &caption, const QString &text);
// The kept texts, oldest first; a file that cannot be read as one is passed by.
std::vector<TVeKeptText> FindKeptTexts();
void DropKeptText(const TVeKeptText &kept);
