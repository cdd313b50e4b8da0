/*
 * Tests the request-path helpers and the MIME lookup as pure functions, plus one mapping run
 * against a real temporary folder tree. Normalizing turns a raw request target into a decoded
 * absolute path with no dot segments, or into nothing. Matching and splitting handle the server's
 * semicolon and comma lists. Mapping joins a root, a target and a list of index names into a kind,
 * a document path, a file name and a size. The last two tests fix which script copies and backup
 * names are kept from clients, and each table row streams its input after the check so that a
 * failure names the row.
 */
#include "http/MimeTypes.h"
#include "http/PathMapping.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>
#include <string>

namespace pathmapping_test {

namespace {

void WriteFile(const QString &path, const QByteArray &content)
{
    // Missing parent folders are created first, because the fixture tree writes files several
    // levels deep under a root that does not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // ASSERT_TRUE in a void helper returns only from the helper, so the calling test keeps running
    // after a failed open and fails later on the missing file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

} // namespace

// Decoding comes before dot segments are resolved, so "%2e%2e" counts as ".." and an encoded slash
// or backslash becomes a separator. Any climb above "/" gives nullopt instead of stopping at the
// root. For example "/a/.%2E/.%2e/.." decodes to "/a/../../..": the first ".." leaves "/", and the
// second would climb above it. Malformed escapes such as "%zz" or a trailing "%" are kept
// literally, "+" stays a plus in a path, and a target that does not start with "/" is refused.
TEST(PathMapping, NormalizesAfterDecodingAndRefusesEscapes)
{
    struct Case {
        const char *target;
        std::optional<std::string> want;
    } cases[] = {
        {"/", "/"},
        {"/a/b.php?x=1&y=%2e%2e", "/a/b.php"},
        {"/a%20b/c%2Bd+e.php", "/a b/c+d+e.php"},
        {"//a///./b/", "/a/b"},
        {"/a/../b", "/b"},
        {"/a/%2e%2e/b", "/b"},
        {"/a/.%2E/.%2e/..", std::nullopt},
        {"/..", std::nullopt},
        {"/../etc/passwd", std::nullopt},
        {"/%2e%2e/etc/passwd", std::nullopt},
        {"/a%2f..%2f..%2fetc", std::nullopt}, // %2f decodes to a separator
        {"/index.php%00.txt", std::nullopt},
        {"/a\\..\\..\\etc", std::nullopt},
        {"/a%5c..%5cetc", std::nullopt},
        {"/100%", "/100%"},
        {"/%zz%4", "/%zz%4"},
        {"relative.php", std::nullopt},
        {"", std::nullopt},
        {"http://evil/x", std::nullopt},
        {"*", std::nullopt},
        {"/caf%C3%A9.php", "/caf\xC3\xA9.php"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NormalizeRequestPath(c.target), c.want) << c.target;
    // The query is everything after the first "?", left undecoded, so later "?" characters stay in
    // it; a target with no "?" gives an empty string.
    EXPECT_EQ(RequestQuery("/a.php?x=%41&y=1?z"), "x=%41&y=1?z");
    EXPECT_EQ(RequestQuery("/a.php"), "");
}

TEST(PathMapping, FilterMasks)
{
    // Masks are separated by ";" and matched without regard to case, as the ".PHP" rows show, and
    // a mask must cover the whole name, so ".php.bak" and ".php4" miss. "?" matches one character
    // rather than one byte, "[...]" and "[!...]" are sets, blanks around each mask are trimmed,
    // and an empty filter matches nothing. The 200-letter row with a mask ending in "b" must fail
    // in bounded time.
    const char *php = "*.php;*.php3;*.phtml;*.inc;*.tpl";
    struct Case {
        std::string name;
        const char *filter;
        bool want;
    } cases[] = {
        {"/index.php", php, true},
        {"/index.PHP", php, true},
        {"/sub/page.tpl", php, true},
        {"/index.php.bak", php, false},
        {"/index.php3", php, true},
        {"/index.php4", php, false},
        {"/a.html", php, false},
        {"a1.txt", "a?.txt", true},
        {"a.txt", "a?.txt", false},
        {"b7.txt", "[a-c][0-9].txt", true},
        {"d7.txt", "[a-c][0-9].txt", false},
        {"d7.txt", "[!a-c]7.txt", true},
        {"x[1.txt", "x[1.txt", true}, // unclosed set is a literal
        {"abc", " *.x ; abc ", true},
        {"abc", "", false},
        {"/caf\xC3\xA9.php", "/caf?.php", true}, // one character, two bytes
        {"/\xC3\x89T\xC3\x89.PHP", "*\xC3\xA9t\xC3\xa9.php", true},
        {std::string(200, 'a'), "*a*a*a*a*a*a*a*a*a*a*a*a*b", false}, // no runaway backtracking
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesServerFilter(c.name, c.filter), c.want) << c.name << " ~ " << c.filter;
}

TEST(PathMapping, SplitsLists)
{
    // Blanks around items are trimmed, and empty items, from ",," or from an empty string, are
    // dropped.
    EXPECT_EQ(SplitServerList("index.php, index.html,,index.htm ", ','),
              (std::vector<std::string>{"index.php", "index.html", "index.htm"}));
    EXPECT_TRUE(SplitServerList("", ',').empty());
}

TEST(PathMapping, MapsIntoTheRootWithIndexFilesAndWithoutLeavingIt)
{
    // A secret file sits beside the root, so any escape from the root would reach a real file; the
    // three links check that a resolved place outside the root is refused and one inside is
    // served.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The root folder does not exist until the first WriteFile under it creates it.
    const QString root = dir.filePath("site");
    WriteFile(dir.filePath("secret.txt"), "secret");
    WriteFile(root + "/page.html", "12345");
    WriteFile(root + "/sub/index.html", "sub index");
    WriteFile(root + "/both/index.php", "<?php");
    WriteFile(root + "/both/index.html", "html");
    // An empty folder maps as a folder without a trailing slash, and as missing with one, since it
    // holds no index file.
    QDir(root).mkpath("empty");
    QFile::link(dir.path(), root + "/up");                     // a folder link out of the root
    QFile::link(dir.filePath("secret.txt"), root + "/s.txt");   // a file link out of the root
    QFile::link(root + "/page.html", root + "/inside.html");    // a link that stays inside
    const std::string rootPath = root.toStdString();
    // Index names are tried in this order, so a folder holding both files gives index.php.
    const std::vector<std::string> index{"index.php", "index.html"};

    using K = TPathMapping::EKind;
    struct Case {
        const char *target;
        K kind;
        const char *document;
    } cases[] = {
        {"/page.html", K::pmFile, "/page.html"},
        {"/sub/../page.html?x", K::pmFile, "/page.html"},
        {"/inside.html", K::pmFile, "/inside.html"},
        {"/sub", K::pmFolder, "/sub/"}, // its page's relative links need the "/"
        {"/empty", K::pmFolder, "/empty/"},
        {"/up", K::pmRefused, ""},
        {"/sub/", K::pmFile, "/sub/index.html"},
        {"/both/", K::pmFile, "/both/index.php"}, // first index name wins
        {"/empty/", K::pmMissing, ""},
        {"/missing.html", K::pmMissing, ""},
        {"/PAGE.html", K::pmMissing, ""}, // case-sensitive
        {"/../secret.txt", K::pmRefused, ""},
        {"/up/secret.txt", K::pmRefused, ""},
        {"/s.txt", K::pmRefused, ""},
        {"/page.html%00.php", K::pmRefused, ""},
    };
    for (const Case &c : cases) {
        // A folder requested without its slash comes back with "/" added to Document. Targets that
        // fail normalization, such as the "%00" row, map as refused rather than missing.
        const TPathMapping mapping = MapRequestPath(rootPath, c.target, index);
        EXPECT_EQ(mapping.Kind, c.kind) << c.target;
        EXPECT_EQ(mapping.Document, c.document) << c.target;
    }
    // A root with a trailing slash gives the same file name without a doubled separator, and Size
    // is the file's byte count: 5 for "12345".
    const TPathMapping page = MapRequestPath(rootPath + "/", "/page.html", index);
    EXPECT_EQ(page.FileName, rootPath + "/page.html");
    EXPECT_EQ(page.Size, 5);
    // An empty root and a root that does not exist are both refused rather than reported as
    // missing.
    EXPECT_EQ(MapRequestPath("", "/page.html", index).Kind, K::pmRefused);
    EXPECT_EQ(MapRequestPath(rootPath + "/nope", "/page.html", index).Kind, K::pmRefused);
}

TEST(MimeTypes, ByExtensionWithoutRegardToCase)
{
    // The type comes from the last segment's extension, compared without case. A dot only in a
    // folder name, as in "dir.d/README", gives no extension, and an unknown or absent extension
    // falls back to application/octet-stream.
    EXPECT_EQ(MimeTypeOf("/a/b.HTML"), "text/html");
    EXPECT_EQ(MimeTypeOf("x.css"), "text/css");
    EXPECT_EQ(MimeTypeOf("x.png"), "image/png");
    EXPECT_EQ(MimeTypeOf("x.woff2"), "font/woff2");
    EXPECT_EQ(MimeTypeOf("x.7z"), "application/x-7z-compressed");
    EXPECT_EQ(MimeTypeOf("x.zip"), "application/zip");
    EXPECT_EQ(MimeTypeOf("x.unknown"), "application/octet-stream");
    EXPECT_EQ(MimeTypeOf("dir.d/README"), "application/octet-stream");
}

// A name with a script's extension before its end is a copy of that script,
// whatever the tool that made it; only names the interpreter runs are served.
TEST(PathMapping, NamesHoldingAScriptExtensionAreCopiesOfScripts)
{
    // A name counts as a script copy when a script-like extension appears before its end, whether
    // dotted, glued to a suffix or one the filter does not run (".pht", ".phar", ".php5"). It does
    // not count when the final extension is one the filter runs, compared without case, or when
    // "php" is only a folder name or a word not after a dot.
    const std::string filter = "*.php;*.php3;*.phtml;*.inc;*.tpl";
    for (const char *suffix : {".save.1", "___jb_tmp___", "___jb_old___", ".dpkg-old", ".dpkg-dist", ".ucf-old", ".1",
                               ".bak.1", ".orig.1", ".txt", ".new", "_", "_old", "-", ".default", ".sample",
                               ".example", ".in", ".gz", ".zip", ".tar", ".html", ".PHP.txt"})
        EXPECT_TRUE(HoldsScriptExtension("/sub/config.php" + std::string(suffix), filter)) << suffix;
    for (const char *path : {"/config.pht", "/config.phar", "/config.php5", "/config.php7.bak", "/lib.inc.old",
                             "/page.TPL.html", "/x.phtml~1", "/config.phps", "/config.php4", "/config.php8"})
        EXPECT_TRUE(HoldsScriptExtension(path, filter)) << path;
    // A run extension glued to a suffix ("sed -ibak" leaves "config.phpbak").
    for (const char *path : {"/config.phpbak", "/config.phporig", "/config.phpold", "/config.PHPBAK", "/config.phpx",
                             "/config.php3~", "/config.phtmlold", "/lib.incold", "/page.Tpl2", "/my.phpbb.html",
                             "/config.phtbak", "/config.PharBak", "/config.phpsold"})
        EXPECT_TRUE(HoldsScriptExtension(path, filter)) << path;
    // Run by the interpreter, or no script at all.
    for (const char *path : {"/config.php", "/config.inc.php", "/a.old.php", "/page.phtml", "/lib.inc", "/style.css",
                             "/phpinfo.html", "/php/readme.txt", "/phpbak", "/x.php3", "/x.PHP", "/archive.tar.gz"})
        EXPECT_FALSE(HoldsScriptExtension(path, filter)) << path;
    // A mask of the filter adds its extension; without "*.php" a ".php" file is a copy as well.
    EXPECT_TRUE(HoldsScriptExtension("/view.twig.bak", "*.php;*.twig"));
    EXPECT_TRUE(HoldsScriptExtension("/index.php", "*.phtml"));
    // The glued form also works for an extension that only the filter supplies: "twigold" begins
    // with "twig".
    EXPECT_TRUE(HoldsScriptExtension("/view.twigold", "*.php;*.twig"));
    // An extension that the filter runs is run, whatever list it is also on.
    EXPECT_FALSE(HoldsScriptExtension("/config.php5", "*.php;*.php5"));
}

// Backups and editors' temporary copies hold a script's source: refused by
// their common names, in any case; the program's own "~tmp~" copy and names
// that merely contain such a word are served.
TEST(PathMapping, BackupAndTemporaryCopiesAreNeverServed)
{
    // The refused names are fixed backup suffixes compared without case, editor marks such as a
    // trailing "~", a "~" before the extension, a leading "." with ".swp", or a name wrapped in
    // "#". No filter is taken, so these hold for any file type.
    for (const char *path : {"/config.php.bak", "/config.php.BAK", "/config.php.orig", "/config.php.save",
                             "/config.php.old", "/config.php.rej", "/config.php.tmp", "/config.php.dist",
                             "/config.php.swp", "/config.php.swo", "/config.php.sav",
                             "/config.php.copy", "/config.php.backup", "/config.php.bkp", "/config.php.temp",
                             "/config.php.kate-swp", "/sub/config.inc.Orig",
                             "/config.php~", "/config.~php", "/.config.php.swp", "/#config.php#"})
        EXPECT_TRUE(IsNeverServedPath(path)) << path;
    // Words like old, backup, dist, tmp and save are refused only as a suffix of a file name. As a
    // folder name, a bare name, or the start of a name, they pass.
    for (const char *path : {"/index.php", "/page~tmp~.php", "/old.php", "/backup/index.php", "/dist/app.js",
                             "/a.old.php", "/notes.txt", "/style.css", "/tmp", "/save"})
        EXPECT_FALSE(IsNeverServedPath(path)) << path;
}

} // namespace pathmapping_test
