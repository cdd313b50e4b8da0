#pragma once
// Literals of the built-in HTTP server and its CGI runner, as the program shows
// and stores them.

inline constexpr const char *kServerSoftware = "T+HTTP Server";
inline constexpr const char *kCgiTimeOutMsg = "<html><body><h1><center>Process was terminated.</body></html>";
inline constexpr const char *kCgiErrorMsg = "<html><body><h1><center>Internal Server Error</body></html>";
inline constexpr const char *kCgiServerAdmin = "webmaster@localhost";
inline constexpr const char *kNoStoreCacheControl = "no-store, no-cache, must-revalidate";

inline constexpr const char *kAccessDeniedFile = "accessdenied.html";
inline constexpr const char *kNotFoundFile = "notfound.html";

inline constexpr const char *kServerAddress = "127.0.0.1";
inline constexpr int kDefaultServerPort = 8080;
inline constexpr int kDefaultCgiTimeOutMs = 5000;      // the runner's own default
inline constexpr int kDefaultServerTimeOutSeconds = 30; // "HttpServer" "TimeOut"
inline constexpr const char *kDefaultIndexFiles = "index.php,index.phtml,index.html,index.htm";
inline constexpr const char *kDefaultPhpFilter = "*.php;*.php3;*.phtml;*.inc;*.tpl";
