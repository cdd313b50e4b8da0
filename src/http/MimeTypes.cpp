/*
 * Maps a file name to a MIME type by looking up its last extension in a fixed table with a binary
 * search. The extension is the text after the last dot of the final path segment, lowered to ASCII
 * lower case and compared byte by byte with the table keys. A name with no dot in its last
 * segment, or an extension that is not in the table, gives "application/octet-stream".
 */
#include "http/MimeTypes.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

// One table row; both pointers refer to string literals, so the constexpr table needs no
// construction at run time.
struct TMimeEntry {
    const char *Extension;
    const char *Type;
};

// Sorted by extension for the binary search below.
constexpr TMimeEntry kMimeTable[] = {
    {"7z", "application/x-7z-compressed"},
    {"avi", "video/x-msvideo"},
    {"bmp", "image/bmp"},
    {"css", "text/css"},
    {"csv", "text/csv"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"dtd", "application/xml-dtd"},
    {"eot", "application/vnd.ms-fontobject"},
    {"flv", "video/x-flv"},
    {"gif", "image/gif"},
    {"gz", "application/gzip"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ico", "image/x-icon"},
    {"jpe", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"mid", "audio/midi"},
    {"midi", "audio/midi"},
    {"mjs", "text/javascript"},
    {"mov", "video/quicktime"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"mpeg", "video/mpeg"},
    {"mpg", "video/mpeg"},
    {"oga", "audio/ogg"},
    {"ogg", "audio/ogg"},
    {"ogv", "video/ogg"},
    {"otf", "font/otf"},
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"rar", "application/vnd.rar"},
    {"rss", "application/rss+xml"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"swf", "application/x-shockwave-flash"},
    {"tar", "application/x-tar"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain"},
    {"wasm", "application/wasm"},
    {"wav", "audio/wav"},
    {"webm", "video/webm"},
    {"webp", "image/webp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"xhtml", "application/xhtml+xml"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xml", "text/xml"},
    {"xsl", "text/xml"},
    {"zip", "application/zip"},
};

} // namespace

std::string MimeTypeOf(std::string_view fileName)
{
    // Only the last "/" and last "." matter: a dot before the slash belongs to a folder, so
    // "a.d/readme" (dot 1, slash 3) has no extension.
    const std::size_t slash = fileName.rfind('/');
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    // Possibly empty: "file." gives "", which matches no entry.
    std::string extension(fileName.substr(dot + 1));
    for (char &c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // The comparison turns the const char* into std::string and compares by content, so the table
    // must be sorted in that byte order ("7z" before "avi", "woff" before "woff2") or lookups
    // miss.
    const auto entry = std::lower_bound(std::begin(kMimeTable), std::end(kMimeTable), extension,
                                        [](const TMimeEntry &e, const std::string &ext) { return e.Extension < ext; });
    // lower_bound gives the first entry not less than the key, so equality is still checked:
    // "woff3" lands on "xhtml" and falls through.
    if (entry != std::end(kMimeTable) && entry->Extension == extension)
        return entry->Type;
    return "application/octet-stream";
}
