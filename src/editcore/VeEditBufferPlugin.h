#pragma once
// A plug-in that an editor holds beside its buffer: it hears of every line
// inserted, deleted or replaced and maps buffer positions to display positions
// and back. The word-wrap plug-in is the one there is.

#include "text/VeEditTypes.h"

class IVeEditBufferPlugin
{
public:
    virtual ~IVeEditBufferPlugin() = default;

    // Buffer position (expanded column, line) to display position (column in
    // the row, row) and back.
    virtual TDisplayCoord BufferToDisplayPos(const TBufferCoord &pos) const = 0;
    virtual TBufferCoord DisplayToBufferPos(const TDisplayCoord &pos) const = 0;
    virtual int RowCount() const = 0;
    // The length of a 1-based row.
    virtual int GetRowLength(int row) const = 0;
    // Buffer notifications with 0-based line indexes; each returns the change
    // in the number of rows.
    virtual int LinesInserted(int index, int count) = 0;
    virtual int LinesDeleted(int index, int count) = 0;
    virtual int LinesPutted(int index, int count) = 0;
    // The text area changed size.
    virtual void DisplayChanged() = 0;
    virtual void Reset() = 0;
};
