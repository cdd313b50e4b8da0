#pragma once
// The user-visible texts of the editor components, in one place.

#include <QLatin1String>

// Export file filters (description|masks).
inline constexpr QLatin1String SVeFilterRTF("Rich Text Format Documents (*.rtf)|*.rtf");
inline constexpr QLatin1String SVeFilterTeX("TeX Files (*.tex)|*.tex");

// Export format names.
inline constexpr QLatin1String SVeExportFormatHTML("HTML");
inline constexpr QLatin1String SVeExportFormatRTF("RTF");
inline constexpr QLatin1String SVeExportFormatTeX("TeX");

// Scroll and page hints (printf-style).
inline constexpr QLatin1String SVeScrollInfoTopLine("Top Line: %d");
inline constexpr QLatin1String SVeScrollInfo("%d - %d");
inline constexpr QLatin1String SVePreviewScrollInfo("Page: %d");

// Key map.
inline constexpr QLatin1String SVeDuplicateShortcut("Shortcut already exists");

// Exporter title.
inline constexpr QLatin1String SVeUntitled("Untitled");
