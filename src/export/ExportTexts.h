#pragma once
// The texts the exporters write or report: default title, encoding names,
// file-dialog filters and the unsupported-encoding message.

inline constexpr const char16_t *sExportUntitled = u"Untitled";
// "%1 encoding is not supported by %2-exporter"
inline constexpr const char16_t *sEncodingNotSupported = u"%1 encoding is not supported by %2-exporter";

inline constexpr const char16_t *sEncodingUTF8 = u"UTF-8";
inline constexpr const char16_t *sEncodingUTF16LE = u"UTF-16 Little Endian";
inline constexpr const char16_t *sEncodingUTF16BE = u"UTF-16 Big Endian";
inline constexpr const char16_t *sEncodingAnsi = u"ANSI";

inline constexpr const char16_t *sHTMLFilter = u"HTML Documents (*.htm;*.html)|*.htm;*.html";
inline constexpr const char16_t *sRTFFilter = u"Rich Text Format Documents (*.rtf)|*.rtf";
inline constexpr const char16_t *sTeXFilter = u"TeX Files (*.tex)|*.tex";

inline constexpr const char *sDefaultExportFontName = "Courier New";
