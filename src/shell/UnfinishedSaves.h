#pragma once
// The question, at start-up, about each file whose save in place the program
// did not finish: the old text back, or the file as it is.

// Asks about each such file by name and does what the user answers; the copy
// of the old text goes either way once that is done. A file changed since the
// stop is said to be, and Enter keeps it; putting the old text back keeps
// what the file held aside. Where the name leads elsewhere now (a link,
// another file, none) the old text may go to a new file instead, and what the
// name leads to is never touched. Returns how many files got their old text back.
int OfferUnfinishedSaves();
