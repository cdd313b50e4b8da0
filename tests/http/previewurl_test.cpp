// Preview addresses by project mode, and the parameters they carry.

#include "http/PreviewUrl.h"

#include <gtest/gtest.h>

namespace previewurl_test {

namespace {

// Each mode builds its address differently. The internal server keeps the local URL's host and
// path, strips DocumentRoot from the file and uses its own port. A third-party server takes the
// file's path under its URL. No server gives a file URL, and a remote project swaps the remote
// path prefix, compared without case, for the remote URL, keeping other paths whole. Blanks, "#",
// "?", "%" and non-ASCII are percent-encoded as UTF-8.
TEST(PreviewUrl, AddressesByModeAndName)
{
    TPreviewSource internal;
    internal.Mode = hsmInternal;
    internal.DocumentRoot = "/www/";
    internal.Port = 8081;
    internal.LocalURL = "http://127.0.0.1/site";

    TPreviewSource third = internal;
    third.Mode = hsmThirdParty;
    third.ServerUrl = "http://127.0.0.1:80/";

    TPreviewSource none = internal;
    none.Mode = hsmNone;

    TPreviewSource remote;
    remote.Remote = true;
    remote.RemoteURL = "http://www.example.org";
    remote.RemotePath = "/public_html/";

    const struct {
        TPreviewSource Source;
        QString File;
        const char *Expected;
    } cases[] = {
        {internal, "/www/a/b.php", "http://127.0.0.1:8081/site/a/b.php"},
        {internal, "/www/a/b~tmp~.php", "http://127.0.0.1:8081/site/a/b~tmp~.php"},
        {internal, "/www/my page.php", "http://127.0.0.1:8081/site/my%20page.php"},
        {internal, "/www/a#b?c.php", "http://127.0.0.1:8081/site/a%23b%3Fc.php"},
        {internal, "/www/caf\u00e9/\u65e5\u672c.php", "http://127.0.0.1:8081/site/caf%C3%A9/%E6%97%A5%E6%9C%AC.php"},
        {internal, "/www/100%.php", "http://127.0.0.1:8081/site/100%25.php"},
        {third, "/www/a/b.php", "http://127.0.0.1:80/a/b.php"},
        {third, "/www/x y.php", "http://127.0.0.1:80/x%20y.php"},
        {none, "/www/x y#1.php", "file:///www/x%20y%231.php"},
        {remote, "/public_html/shop/index.php", "http://www.example.org/shop/index.php"},
        {remote, "/PUBLIC_HTML/shop/a b.php", "http://www.example.org/shop/a%20b.php"},
        {remote, "/other/x.php", "http://www.example.org/other/x.php"},
    };
    for (const auto &test : cases) {
        TPreviewSource source = test.Source;
        // Remote sources read RemoteFile and local ones read File, so the row's file goes into
        // whichever field its source uses.
        if (source.Remote)
            source.RemoteFile = test.File;
        else
            source.File = test.File;
        const QUrl url = GetTestingURL(source);
        EXPECT_EQ(url.toEncoded().toStdString(), test.Expected) << test.File.toStdString();
        // The path reaches the server as the file's own name.
        if (!source.Remote && source.Mode == hsmNone) {
            // For no server, the file URL decodes back to exactly the file name, escapes included.
            EXPECT_EQ(url.toLocalFile(), test.File);
        }
    }

    // The local URL's host, port and path: the port is always the server's.
    internal.LocalURL = "http://mysite.test:99/";
    internal.File = "/www/i.php";
    // The port 99 in the local URL is replaced by the server's 8081, and the host and path are
    // kept.
    EXPECT_EQ(GetTestingURL(internal).toString(), "http://mysite.test:8081/i.php");
    internal.LocalURL = "127.0.0.1";
    // A bare host without a scheme still yields an http address with the server's port.
    EXPECT_EQ(GetTestingURL(internal).toString(), "http://127.0.0.1:8081/i.php");
    // Scheme, port and path are stripped, and a bare name is returned as it is.
    EXPECT_EQ(LocalUrlHost("http://mysite.test:99/a/b"), "mysite.test");
    EXPECT_EQ(LocalUrlHost("localhost"), "localhost");
    TPreviewSource unknown;
    // A mode value outside the enumeration gives an invalid URL rather than some default address.
    unknown.Mode = THttpServerMode(7);
    EXPECT_FALSE(GetTestingURL(unknown).isValid());
}

TEST(PreviewUrl, ParametersAreFormEncodedFromUtf8)
{
    EXPECT_EQ(EncodeRequestParameters({}), QByteArray());
    // Each parameter is split at its first "=", and its name and value are encoded separately as
    // UTF-8 form data. A later "=" becomes %3D, "." becomes %2E, a blank becomes "+", a literal
    // "+" becomes %2B, and a parameter without "=" gets an empty value. A character outside the
    // BMP becomes its four UTF-8 bytes.
    EXPECT_EQ(EncodeRequestParameters({"a=1", "b=x y"}), "a=1&b=x+y");
    EXPECT_EQ(EncodeRequestParameters({"q=\u00e9&", "n.m=a=b", "flag"}), "q=%C3%A9%26&n%2Em=a%3Db&flag=");
    EXPECT_EQ(EncodeRequestParameters({"e=\u20ac\U0001F600"}), "e=%E2%82%AC%F0%9F%98%80");
    const QUrl url = WithRequestParameters(QUrl("http://127.0.0.1:8080/a.php"), {"name=J\u00fcrgen", "x=a+b"});
    EXPECT_EQ(url.toEncoded(), "http://127.0.0.1:8080/a.php?name=J%C3%BCrgen&x=a%2Bb");
    // An empty parameter list leaves the URL without a "?".
    EXPECT_EQ(WithRequestParameters(QUrl("http://h/a.php"), {}).toEncoded(), "http://h/a.php");
}

} // namespace

} // namespace previewurl_test
