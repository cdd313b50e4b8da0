#pragma once
// The PHP structure scanner: one forward pass over a document's lines that finds
// classes, functions and methods, class variables and include statements. It
// knows just enough PHP to skip strings and comments and to find the PHP blocks
// inside HTML; it accepts any text.

#include "insight/PhpModel.h"

#include <QStringList>

#include <atomic>
#include <memory>

// Scans Lines (UTF-16, one entry per line, without line breaks) and returns a new
// page. When OldPage is given, top-level items whose name is unchanged keep their
// Expanded flag, and the page takes OldPage's scroll offset. Neither argument is
// changed; the caller keeps OldPage. Uses no shared state, so it may run on any
// thread given its own copy of the lines. Once Stop is set (from any thread)
// the scan ends at the next line and returns null.
std::unique_ptr<TPhpPage> _PhpParse(const QStringList &Lines, const TPhpPage *OldPage = nullptr,
                                    const std::atomic<bool> *Stop = nullptr);
