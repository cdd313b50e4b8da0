#pragma once
// From a request target to a file inside the document root.
//
// The path is decoded first and checked after decoding: NUL and backslash are
// refused, "." and ".." are resolved and may not climb above the root, and the
// file finally found must still lie inside the root once every symbolic link
// is resolved. Names compare case-sensitively, as the file system does.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The path part of a target (up to the first "?"), percent-decoded ("+" stays
// "+"; a "%" without two hexadecimal digits stays as it is), with "." and ".."
// resolved and repeated "/" folded. Empty when refused: no leading "/", a NUL
// or backslash after decoding, or ".." above the top.
std::optional<std::string> NormalizeRequestPath(std::string_view target);

// True for a path with a name that is never served: a dot file or folder
// (".htaccess", ".git/config"), or an editor backup ("page.~php", "page.php~",
// "page.php.bak", "#page.php#"). Temporary preview copies ("page~tmp~.php")
// are served.
bool IsNeverServedPath(std::string_view path);

// The extensions of scripts, in lower case: the interpreter's own ("php",
// "php3" to "php8", "phtml", "pht", "phar", "phps") and that of every "*.ext"
// mask of phpFilter. The one list that every rule about script names uses.
std::vector<std::string> ScriptExtensions(std::string_view phpFilter);

// True for a file name (the last segment of path) that phpFilter does not
// hand to the interpreter and that has, after one of its dots, a script
// extension (ScriptExtensions), alone or with more glued to it:
// "config.php.txt", "config.php-", "config.php_old", "config.php.1",
// "config.pht", "config.php5", "config.phpbak", "config.PHPorig",
// "config.phtbak", "lib.incold". Such a file is a copy or a variant of a
// script and holds its source; served as a file it would show it.
bool HoldsScriptExtension(std::string_view path, std::string_view phpFilter);

// The query of a target: everything after the first "?", undecoded.
std::string_view RequestQuery(std::string_view target);

// True when name matches one of the ";"-separated wildcard masks of filter:
// "*" any run of characters, "?" one character, "[a-z]" or "[!abc]" a set;
// letters compare without regard to case.
bool MatchesServerFilter(std::string_view name, std::string_view filter);

// Splits a list at sep, trimming blanks and dropping empty pieces.
std::vector<std::string> SplitServerList(std::string_view list, char sep);

// An open file descriptor, closed with its holder.
class TFileHandle
{
public:
    TFileHandle() = default;
    explicit TFileHandle(int fd) : m_fd(fd) {}
    TFileHandle(TFileHandle &&other) noexcept : m_fd(other.Release()) {}
    TFileHandle &operator=(TFileHandle &&other) noexcept;
    ~TFileHandle();
    int Get() const { return m_fd; }
    int Release();

private:
    int m_fd = -1;
};

// A document root, with its symbolic links resolved once (or at each mapping
// while the folder does not exist).
struct TDocumentRoot {
    explicit TDocumentRoot(std::string root = std::string());
    std::string Root;     // as given, without a closing "/" (unless it is "/"); empty: nothing is served
    std::string RealRoot; // resolved; empty while unresolvable
};

struct TPathMapping {
    enum class EKind {
        pmRefused, // outside the root, or a path that is never served
        pmMissing, // no such file, or a folder without an index file
        pmFile,    // a regular file inside the root
        pmFolder,  // a folder inside the root named without its closing "/": Document is its address with it
    };
    EKind Kind = EKind::pmRefused;
    std::string Document; // the normalized request path; for a folder, its index file's
    std::string FileName; // the file in the root
    long long Size = 0;
    TFileHandle File;     // the file, open for reading
};

// indexFiles: the names tried, in order, when the path names a folder.
TPathMapping MapRequestPath(const TDocumentRoot &root, std::string_view target,
                            const std::vector<std::string> &indexFiles);
inline TPathMapping MapRequestPath(const std::string &root, std::string_view target,
                                   const std::vector<std::string> &indexFiles)
{
    return MapRequestPath(TDocumentRoot(root), target, indexFiles);
}
