#pragma once
// Literals of the built-in HTTP server and its CGI runner, as the program shows
// and stores them.

#include <cstddef>

inline constexpr const char *kServerSoftware = "T+HTTP Server";
inline constexpr const char *kCgiTimeOutMsg = "<html><body><h1><center>Process was terminated.</body></html>";
inline constexpr const char *kCgiErrorMsg = "<html><body><h1><center>Internal Server Error</body></html>";
inline constexpr const char *kCgiServerAdmin = "webmaster@localhost"; // default of "HttpServer" "ServerAdmin"
inline constexpr const char *kNoStoreCacheControl = "no-store, no-cache, must-revalidate";

inline constexpr const char *kAccessDeniedFile = "accessdenied.html";
inline constexpr const char *kNotFoundFile = "notfound.html";

inline constexpr const char *kServerAddress = "127.0.0.1";
inline constexpr int kDefaultServerPort = 8080;
inline constexpr int kDefaultCgiTimeOutMs = 5000;      // the runner's own default
inline constexpr int kDefaultServerTimeOutSeconds = 30; // "HttpServer" "TimeOut"
inline constexpr const char *kDefaultIndexFiles = "index.php,index.phtml,index.html,index.htm";
inline constexpr const char *kDefaultPhpFilter = "*.php;*.php3;*.phtml;*.inc;*.tpl";

// Settings read when the module is created, and for each settings copy.
inline constexpr const char *kHttpServerSection = "HttpServer";
inline constexpr const char *kPortKey = "Port";
inline constexpr const char *kTimeOutKey = "TimeOut";
inline constexpr const char *kIndexFilesKey = "IndexFiles";
inline constexpr const char *kServerAdminKey = "ServerAdmin";
inline constexpr const char *kEnvironmentSection = "Environment";
inline constexpr const char *kPhpIniKey = "INI";

// Marks the preview's own main-frame requests; the value is a decimal number.
inline constexpr const char *kPreviewRequestHeader = "X-Preview-Request";
inline constexpr std::size_t kMaxPreviewCapture = 32u << 20;
