/*
 * Turns a request target into an open file inside a document root. NormalizeRequestPath decodes
 * and resolves the path purely as text. MapRequestPath then opens the path under the root and, for
 * a folder named with its closing slash, opens the first regular index file. Only after that does
 * it apply IsNeverServedPath and check that the resolved location of the open descriptor lies
 * within the resolved root. The descriptor that passed these checks is the one returned in the
 * mapping. ScriptExtensions feeds the single extension list that HoldsScriptExtension checks names
 * against.
 */
#include "http/PathMapping.h"

#include "platform/Functions.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Value of one hexadecimal digit in either case, or -1, so that a malformed escape stays literal
// text.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string RealPath(const std::string &path)
{
    // With a null buffer realpath allocates the result, which unique_ptr releases with std::free;
    // on failure the empty string means unresolvable to every caller.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool LiesWithin(const std::string &path, const std::string &root)
{
    if (path.empty() || root.empty())
        return false;
    // Root "/" contains every path.
    if (path == root || root == "/")
        return true;
    // The prefix must be followed by "/", so "/srvx/a" is not taken as lying inside "/srv".
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

} // namespace

std::optional<std::string> NormalizeRequestPath(std::string_view target)
{
    // The query is cut before decoding, so an encoded "%3F" stays part of the path.
    const std::size_t queryStart = target.find('?');
    const std::string_view raw = target.substr(0, queryStart);
    if (raw.empty() || raw[0] != '/')
        return std::nullopt;

    std::string decoded;
    decoded.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        // Both digits must exist: a "%4" at the end is copied as it is.
        if (c == '%' && i + 2 < raw.size()) {
            const int high = HexValue(raw[i + 1]);
            const int low = HexValue(raw[i + 2]);
            if (high >= 0 && low >= 0) {
                // A decoded "%2e%2e" becomes ".." and is resolved below like a literal one.
                c = char(high * 16 + low);
                i += 2;
            }
        }
        // Checked after decoding, so "%00" and "%5C" are refused as well.
        if (c == '\0' || c == '\\')
            return std::nullopt;
        decoded.push_back(c);
    }

    std::vector<std::string_view> segments;
    // Segments are views into decoded and are only valid while it lives.
    std::string_view rest = decoded;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Empty segments from "//" or a trailing "/" are dropped along with ".", so "/a//./b/"
        // becomes "/a/b".
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            // Nothing left to remove means climbing above the root: "/../x" is refused, while
            // "/a/../x" gives "/x".
            if (segments.empty())
                return std::nullopt;
            segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    // Every segment cancelled, as in "/a/..", leaves the root.
    if (segments.empty())
        return std::string(1, '/');
    std::string normalized;
    normalized.reserve(decoded.size());
    for (std::string_view segment : segments) {
        normalized.push_back('/');
        normalized.append(segment);
    }
    return normalized;
}

std::string_view RequestQuery(std::string_view target)
{
    const std::size_t queryStart = target.find('?');
    return queryStart == std::string_view::npos ? std::string_view() : target.substr(queryStart + 1);
}

// Both sides are decoded as UTF-8, so names outside ASCII are matched as characters, not bytes.
bool MatchesServerFilter(std::string_view name, std::string_view filter)
{
    return MatchesFilter(QString::fromUtf8(name.data(), qsizetype(name.size())),
                         QString::fromUtf8(filter.data(), qsizetype(filter.size())));
}

std::vector<std::string> SplitServerList(std::string_view list, char sep)
{
    std::vector<std::string> pieces;
    // Each pass handles the text up to the next separator; the pass with no separator left
    // returns. For example, " a; ;b ;" gives {"a", "b"}.
    while (true) {
        const std::size_t end = list.find(sep);
        std::string_view piece = list.substr(0, end);
        while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.front())))
            piece.remove_prefix(1);
        while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.back())))
            piece.remove_suffix(1);
        if (!piece.empty())
            pieces.emplace_back(piece);
        if (end == std::string_view::npos)
            return pieces;
        list.remove_prefix(end + 1);
    }
}

TFileHandle &TFileHandle::operator=(TFileHandle &&other) noexcept
{
    // Without the check, a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = other.Release();
    }
    return *this;
}

TFileHandle::~TFileHandle()
{
    if (m_fd >= 0)
        close(m_fd);
}

// The caller now owns the descriptor and must close it.
int TFileHandle::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

TDocumentRoot::TDocumentRoot(std::string root) : Root(std::move(root))
{
    // Closing slashes are dropped so that Root + document never doubles "/": "/srv/www//" becomes
    // "/srv/www", while "/" is kept.
    while (Root.size() > 1 && Root.back() == '/')
        Root.pop_back();
    // A root that does not exist yet leaves RealRoot empty; MapRequestPath then tries to resolve
    // it on each request.
    if (!Root.empty())
        RealRoot = RealPath(Root);
}

namespace {

// Opens without following a FIFO into a wait, and tells what was opened.
TFileHandle OpenAt(int folder, const std::string &name, struct stat &info)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_CLOEXEC keeps the
    // descriptor out of child processes. Symbolic links are followed; containment is checked later
    // on the resolved path. On failure info is left unset, so callers test Get() first.
    TFileHandle file(openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // A file that cannot be examined is closed by the handle's destructor and reported as not
    // opened.
    if (file.Get() >= 0 && fstat(file.Get(), &info) != 0)
        return TFileHandle();
    return file;
}

// Where an open file really is: one look in /proc instead of a look per folder.
std::string ResolvedPath(int fd, const std::string &fileName)
{
    // Large enough for the fixed prefix plus any int.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    // readlink does not add a terminating NUL, so the returned length delimits the text.
    const ssize_t length = readlink(link, target, sizeof target);
    // A result that fills the whole buffer may be cut off, so realpath of the name is used
    // instead.
    if (length > 0 && std::size_t(length) < sizeof target)
        return std::string(target, std::size_t(length));
    return RealPath(fileName);
}

} // namespace

bool IsNeverServedPath(std::string_view path)
{
    std::size_t start = 0;
    // Each segment is checked, folders included; after the last segment start becomes size + 1 and
    // the loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view name = path.substr(start, end - start);
        if (!name.empty()) {
            const std::size_t dot = name.rfind('.');
            // A name ending in "~tmp~" is exempt only from the closing "~" rule.
            const bool tempCopy = name.size() >= 5 && name.substr(name.size() - 5) == "~tmp~";
            if (name.front() == '.' || (name.back() == '~' && !tempCopy) ||
                (dot != std::string_view::npos && dot + 1 < name.size() && name[dot + 1] == '~') ||
                (name.size() >= 2 && name.front() == '#' && name.back() == '#'))
                return true;
            // dot > 0 skips names that start with a dot (already refused), and size - dot <= 9
            // allows extensions of up to 8 characters: "x.kate-swp" gives 10 - 1 = 9.
            if (dot != std::string_view::npos && dot > 0 && name.size() - dot <= 9) {
                std::string extension(name.substr(dot + 1));
                for (char &c : extension)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                // Copies that editors, patch and merge tools, installers and
                // people leave beside a file: they hold the source as it
                // stands. (Script extensions that are not run are refused by
                // HoldsScriptExtension, which knows what the server runs.)
                static constexpr std::string_view kBackups[] = {
                    "bak", "bk",  "bkp", "bac", "backup", "copy", "old", "orig",     "prev", "rej",
                    "save", "sav", "swp", "swo", "swn",   "swx",  "tmp", "temp", "dist", "kate-swp"};
                if (std::find(std::begin(kBackups), std::end(kBackups), extension) != std::end(kBackups))
                    return true;
            }
        }
        // Steps past the "/" just found.
        start = end + 1;
    }
    return false;
}

std::vector<std::string> ScriptExtensions(std::string_view phpFilter)
{
    std::vector<std::string> extensions{"php",  "php3", "php4",  "php5", "php6", "php7",
                                        "php8", "phtml", "pht", "phar", "phps"};
    for (const std::string &mask : SplitServerList(phpFilter, ';')) {
        // Only plain "*.ext" masks count: "*.inc" adds "inc", while "*.php?", "*.tar.gz", "*" and
        // "config.*" are skipped.
        if (mask.size() <= 2 || mask.compare(0, 2, "*.") != 0 || mask.find_first_of("*?[.", 2) != std::string::npos)
            continue;
        std::string extension = mask.substr(2);
        for (char &c : extension)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // Masks are lowered first, so "*.PHP" adds nothing new.
        if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
            extensions.push_back(std::move(extension));
    }
    return extensions;
}

bool HoldsScriptExtension(std::string_view path, std::string_view phpFilter)
{
    // When there is no "/", npos + 1 wraps to 0 and the whole path is the name.
    const std::string_view name = path.substr(path.rfind('/') + 1);
    // Names the filter hands to the interpreter are run, not shown; a path ending in "/" has no
    // name.
    if (name.empty() || MatchesServerFilter(name, phpFilter))
        return false;
    // Every part after a dot is looked at in the same way against the one
    // list: a script extension there ("config.php.txt", "config.pht"), or one
    // with more glued to it ("config.phpbak" as "sed -ibak" leaves it,
    // "config.phtbak", "lib.incold"), makes the file a copy of a script.
    const std::vector<std::string> extensions = ScriptExtensions(phpFilter);
    // Every dot is looked at, not only the last one, so "config.php.txt" is caught at its first
    // dot.
    for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', dot + 1)) {
        std::size_t end = dot + 1;
        // The token is the run of letters and digits after the dot: "php_old" gives "php".
        while (end < name.size() && std::isalnum(static_cast<unsigned char>(name[end])))
            ++end;
        std::string token(name.substr(dot + 1, end - dot - 1));
        for (char &c : token)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // A token counts when it starts with an extension, so "phpbak" matches "php", while "p"
        // matches nothing.
        for (const std::string &extension : extensions)
            if (!token.empty() && token.compare(0, extension.size(), extension) == 0)
                return true;
    }
    return false;
}

TPathMapping MapRequestPath(const TDocumentRoot &root, std::string_view target,
                            const std::vector<std::string> &indexFiles)
{
    // A mapping starts as pmRefused, so each early return refuses.
    TPathMapping mapping;
    std::optional<std::string> document = NormalizeRequestPath(target);
    // A refused target or an empty root serves nothing.
    if (!document || root.Root.empty())
        return mapping;
    // A root still unresolvable at request time refuses too.
    const std::string realRoot = root.RealRoot.empty() ? RealPath(root.Root) : root.RealRoot;
    if (realRoot.empty())
        return mapping;

    // A root of "/" is not prefixed, so that the name does not start with "//".
    std::string fileName = root.Root == "/" ? *document : root.Root + *document;
    struct stat info;
    // Relative to the current directory when the root is a relative path.
    TFileHandle file = OpenAt(AT_FDCWD, fileName, info);
    // Only a regular file is served; devices and sockets end as pmMissing.
    bool found = file.Get() >= 0 && S_ISREG(info.st_mode);
    if (file.Get() >= 0 && S_ISDIR(info.st_mode)) {
        // Whether the address names the folder with its closing "/" (the
        // normalized path has lost it).
        const std::string_view rawPath = target.substr(0, target.find('?'));
        // "/docs?x" has the raw path "/docs", so it is not closed and becomes pmFolder "/docs/".
        const bool closed = *document == "/" || (!rawPath.empty() && rawPath.back() == '/');
        // The folder passes the name rules and the containment check before the client is told
        // about it, so the redirect reveals no hidden folder and none outside the root.
        if (!closed) {
            // Its page's relative links resolve against the folder only when
            // the address ends with "/": the client is sent there.
            if (IsNeverServedPath(*document) || !LiesWithin(ResolvedPath(file.Get(), fileName), realRoot))
                return mapping;
            mapping.Kind = TPathMapping::EKind::pmFolder;
            mapping.Document = std::move(*document) + '/';
            return mapping;
        }
        for (const std::string &index : indexFiles) {
            // Opened relative to the folder's own descriptor, so the index belongs to the folder
            // that was just opened.
            TFileHandle candidate = OpenAt(file.Get(), index, info);
            if (candidate.Get() >= 0 && S_ISREG(info.st_mode)) {
                // The "/" is added only when absent: root "/srv" with document "/" already gives
                // "/srv/", hence "/srv/index.html".
                fileName += (fileName.back() == '/' ? "" : "/") + index;
                document->append(document->back() == '/' ? "" : "/").append(index);
                // The move closes the folder's descriptor; info now describes the index file and
                // supplies Size below.
                file = std::move(candidate);
                found = true;
                break;
            }
        }
    }
    // Covers a folder with no regular index file, a path that cannot be opened, and a type that is
    // not a regular file.
    if (!found) {
        mapping.Kind = TPathMapping::EKind::pmMissing;
        return mapping;
    }
    // Checked on the path as found (an index file included): backups and dot
    // files hold source and secrets.
    if (IsNeverServedPath(*document))
        return mapping;
    // Symbolic links (of the file, of a folder on the way, or an index name with
    // a path in it) must not lead out of the root.
    if (!LiesWithin(ResolvedPath(file.Get(), fileName), realRoot))
        return mapping;
    mapping.Kind = TPathMapping::EKind::pmFile;
    mapping.Document = std::move(*document);
    mapping.FileName = std::move(fileName);
    // info is from the last successful OpenAt: the file itself or its index.
    mapping.Size = info.st_size;
    mapping.File = std::move(file);
    return mapping;
}
