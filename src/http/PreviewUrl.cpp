/*
 * Builds preview addresses from project settings as QUrl objects. WithoutScheme takes the scheme
 * off a stored address, BaseUrl splits the rest into host, port and base path, and Joined appends
 * a document path with runs of slashes folded. GetTestingURL picks among these by remote or local
 * document and by server mode. BuiltInServerUrlProblem uses the same parsing to reject addresses
 * the built-in server cannot answer. The parameter helpers form-encode "name=value" entries into a
 * query.
 */
#include "http/PreviewUrl.h"

#include <QDir>

namespace {

// Runs of "/" folded into one.
QString FoldSlashes(QString path)
{
    QString result;
    result.reserve(path.size());
    // "a//b///c" becomes "a/b/c"; a leading "//" becomes "/".
    for (const QChar c : path)
        if (c != u'/' || !result.endsWith(u'/'))
            result += c;
    return result;
}

// "host[:port][/path]" after the scheme, split into a URL with its base path.
QUrl BaseUrl(QString base, const QString &scheme)
{
    QUrl url;
    url.setScheme(scheme);
    QString path;
    // The path starts at the first "/", so "host:81/site" splits into "host:81" and "/site".
    const qsizetype slash = base.indexOf(u'/');
    if (slash >= 0) {
        path = base.mid(slash);
        base.truncate(slash);
    }
    const qsizetype colon = base.lastIndexOf(u':');
    // A text ending in "]" has no port after a bracketed host, so its colons are left alone.
    if (colon >= 0 && !base.endsWith(u']')) {
        bool ok = false;
        const int port = base.mid(colon + 1).toInt(&ok);
        // A non-numeric or out-of-range port is dropped, but the text after the colon is still
        // cut: "host:abc" gives host "host" and no port.
        if (ok && port > 0 && port <= 65535)
            url.setPort(port);
        base.truncate(colon);
    }
    url.setHost(base);
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

// The text after the scheme of an address as the settings store it; the
// scheme itself in scheme ("http" unless the text says "https").
QString WithoutScheme(const QString &address, QString &scheme)
{
    scheme = QStringLiteral("http");
    const QString text = address.trimmed();
    for (const QString &prefix : {QStringLiteral("http://"), QStringLiteral("https://")}) {
        const qsizetype at = text.indexOf(prefix, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            // The prefix without its "://", in lower case.
            scheme = prefix.left(prefix.size() - 3).toLower();
            return text.mid(at + prefix.size());
        }
    }
    return text;
}

// base path + "/" + relative, with runs of "/" folded.
QUrl Joined(QUrl base, const QString &relative)
{
    // Set in decoded mode, so a "#" or "?" in a file name stays part of the path instead of
    // starting a fragment or a query.
    base.setPath(FoldSlashes(base.path(QUrl::FullyDecoded) + u'/' + relative), QUrl::DecodedMode);
    return base;
}

} // namespace

QString BuiltInServerUrlProblem(const QString &localUrl)
{
    QString scheme;
    const QUrl url = BaseUrl(WithoutScheme(localUrl, scheme), scheme);
    if (scheme != QLatin1String("http"))
        return QStringLiteral("The built-in HTTP server answers plain \"http://\" addresses only; "
                              "use \"http://\" in the Base URL, or choose a 3rd party HTTP server.");
    const QString path = url.path(QUrl::FullyDecoded);
    // An empty path or "/" is acceptable; "/site" is refused, and the suggested address is rebuilt
    // from the scheme and authority.
    if (!path.isEmpty() && path != QLatin1String("/"))
        return QStringLiteral("The built-in HTTP server serves the root directory at the top of its address, "
                              "so the path \"%1\" of the Base URL cannot be mapped to it. Leave the path out "
                              "(for example \"%2\"), or choose a 3rd party HTTP server that serves this "
                              "folder at that path.")
            .arg(path, scheme + QStringLiteral("://") + url.authority());
    return QString();
}

namespace {

QString Encoded(const QString &text)
{
    // Form encoding: a space becomes "+", ASCII letters and digits stay, and every other UTF-8
    // byte (including "-", "." and "~") becomes "%XX".
    static const char hex[] = "0123456789ABCDEF";
    QString result;
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            result += u'+';
        else if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9'))
            result += QChar(byte);
        else {
            result += u'%';
            // High nibble, then low: byte 0xC3 gives "C3".
            result += QChar(hex[byte >> 4]);
            result += QChar(hex[byte & 15]);
        }
    }
    return result;
}

} // namespace

QString LocalUrlHost(const QString &localUrl)
{
    QString scheme;
    QString base = WithoutScheme(localUrl, scheme);
    const qsizetype slash = base.indexOf(u'/');
    if (slash >= 0)
        base.truncate(slash);
    // The path is cut first, then the port: "name:81/site" gives "name".
    const qsizetype colon = base.indexOf(u':');
    if (colon >= 0)
        base.truncate(colon);
    return base;
}

QUrl GetTestingURL(const TPreviewSource &source)
{
    QString scheme;
    if (source.Remote) {
        QString path = source.RemoteFile;
        if (!source.RemotePath.isEmpty()) {
            // The first case-insensitive occurrence anywhere in the path is replaced:
            // "/www/site/a.php" with RemotePath "/www/site" gives "//a.php", which Joined folds.
            const qsizetype at = path.indexOf(source.RemotePath, 0, Qt::CaseInsensitive);
            if (at >= 0)
                path.replace(at, source.RemotePath.size(), QStringLiteral("/"));
        }
        return Joined(BaseUrl(WithoutScheme(source.RemoteURL, scheme), scheme), path);
    }
    // The file's path relative to the document root is appended to the base URL's path.
    const QString relative = QDir(source.DocumentRoot).relativeFilePath(source.File);
    switch (source.Mode) {
    case hsmInternal: {
        // The scheme is forced to "http", the host is taken from LocalURL and the port is replaced
        // by the running one; LocalURL's path stays as the base.
        QUrl url = BaseUrl(WithoutScheme(source.LocalURL, scheme), QStringLiteral("http"));
        url.setHost(LocalUrlHost(source.LocalURL));
        url.setPort(source.Port);
        return Joined(url, relative);
    }
    case hsmThirdParty:
        return Joined(BaseUrl(WithoutScheme(source.ServerUrl, scheme), scheme), relative);
    case hsmNone:
        // With no server, the file itself is opened.
        return QUrl::fromLocalFile(source.File);
    }
    // Reached only for a mode that none of the cases handle: an invalid URL.
    return QUrl();
}

QByteArray EncodeRequestParameters(const QStringList &parameters)
{
    QStringList pairs;
    for (const QString &entry : parameters) {
        // The split is at the first "=", so "a=b=c" gives name "a" and value "b=c".
        const qsizetype equals = entry.indexOf(u'=');
        const QString name = equals < 0 ? entry : entry.left(equals);
        const QString value = equals < 0 ? QString() : entry.mid(equals + 1);
        pairs += Encoded(name) + u'=' + Encoded(value);
    }
    // Encoded yields ASCII only, so the conversion to Latin-1 loses nothing.
    return pairs.join(u'&').toLatin1();
}

QUrl WithRequestParameters(QUrl url, const QStringList &parameters)
{
    // The text is already percent-encoded, so strict mode keeps "+" and the escapes as they are.
    if (!parameters.isEmpty())
        url.setQuery(QString::fromLatin1(EncodeRequestParameters(parameters)), QUrl::StrictMode);
    return url;
}
