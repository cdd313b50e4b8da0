#pragma once
// The editor control's option set, status changes and the small enumerations
// of its properties and events.

#include "text/VeEditTypes.h"

#include <cstdint>

// Editor options: one bit each, stored as a 32-bit value.
using TVeEditorOptions = std::uint32_t;
using TVeEditorOption = std::uint32_t;

constexpr TVeEditorOption eoAltSetsColumnMode = 0x1;
constexpr TVeEditorOption eoAutoIndent = 0x2;
constexpr TVeEditorOption eoAutoSizeMaxScrollWidth = 0x4;
constexpr TVeEditorOption eoDisableScrollArrows = 0x8;
constexpr TVeEditorOption eoDragDropEditing = 0x10;
constexpr TVeEditorOption eoDropFiles = 0x20;
constexpr TVeEditorOption eoEnhanceHomeKey = 0x40;
constexpr TVeEditorOption eoEnhanceEndKey = 0x80;
constexpr TVeEditorOption eoGroupUndo = 0x100;
constexpr TVeEditorOption eoHalfPageScroll = 0x200;
constexpr TVeEditorOption eoHideShowScrollbars = 0x400;
constexpr TVeEditorOption eoKeepCaretX = 0x800;
constexpr TVeEditorOption eoNoCaret = 0x1000;
constexpr TVeEditorOption eoNoSelection = 0x2000;
constexpr TVeEditorOption eoRightMouseMovesCursor = 0x4000;
constexpr TVeEditorOption eoScrollByOneLess = 0x8000;
constexpr TVeEditorOption eoScrollHintFollows = 0x10000;
constexpr TVeEditorOption eoScrollPastEof = 0x20000;
constexpr TVeEditorOption eoScrollPastEol = 0x40000;
constexpr TVeEditorOption eoShowScrollHint = 0x80000;
constexpr TVeEditorOption eoShowSpecialChars = 0x100000;
constexpr TVeEditorOption eoSmartTabDelete = 0x200000;
constexpr TVeEditorOption eoSmartTabs = 0x400000;
constexpr TVeEditorOption eoSpecialLineDefaultFg = 0x800000;
constexpr TVeEditorOption eoTabIndent = 0x1000000;
constexpr TVeEditorOption eoTabsToSpaces = 0x2000000;
constexpr TVeEditorOption eoTrimTrailingSpaces = 0x4000000;

constexpr TVeEditorOptions VE_DEFAULT_OPTIONS = 0x026C0192;

// What changed since the last status report; one bit each, 16 bits wide.
using TVeStatusChanges = std::uint16_t;
using TVeStatusChange = std::uint16_t;

constexpr TVeStatusChange scAll = 1;
constexpr TVeStatusChange scCaretX = 2;
constexpr TVeStatusChange scCaretY = 4;
constexpr TVeStatusChange scLeftChar = 8;
constexpr TVeStatusChange scTopLine = 16;
constexpr TVeStatusChange scInsertMode = 32;
constexpr TVeStatusChange scModified = 64;
constexpr TVeStatusChange scSelection = 128;
constexpr TVeStatusChange scReadOnly = 256;

enum TVeEditCaretType : std::uint8_t { ctVerticalLine, ctHorizontalLine, ctHalfBlock, ctBlock };

enum TScrollHintFormat : std::uint8_t { shfTopLineOnly, shfTopToBottom };

// Which scroll bars the control shows.
enum TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

enum TScrollBarKind : std::uint8_t { sbHorizontal, sbVertical };

// Scroll-bar actions, in the order of the window system's scroll codes.
enum TVeScrollCode : std::uint8_t {
    scLineUp = 0, // line left
    scLineDown = 1,
    scPageUp = 2,
    scPageDown = 3,
    scThumbPosition = 4,
    scThumbTrack = 5,
    scTop = 6, // left end
    scBottom = 7,
    scEndScroll = 8,
};

enum TTransientType : std::uint8_t { ttBefore, ttAfter };

// The largest position a scroll bar reports.
constexpr int VE_MAX_SCROLL_POS = 32767;
