// The browser of the preview pane on the browser engine: the module that the
// pane loads at its first page. It links the engine and Qt, nothing of the
// program's own; the pane reaches it through preview/PreviewBrowser.h.

#include "preview/PreviewBrowser.h"

#include <QObject>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <atomic>
#include <mutex>
#include <utility>

namespace {

QString OriginOf(const QUrl &url)
{
    return url.scheme() + QStringLiteral("://") + url.host().toLower() + u':' +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

// Marks each main-frame request to one origin with a number. Called on the
// browser's request thread.
class TPreviewMarker : public QWebEngineUrlRequestInterceptor
{
public:
    explicit TPreviewMarker(QByteArray header) : m_header(std::move(header)) {}

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            return;
        {
            std::lock_guard lock(m_lock);
            if (m_origin.isEmpty() || OriginOf(info.requestUrl()) != m_origin)
                return;
        }
        const std::uint64_t mark = ++m_next;
        m_last = mark;
        info.setHttpHeader(m_header, QByteArray::number(qulonglong(mark)));
    }

    void SetOrigin(const QString &origin)
    {
        std::lock_guard lock(m_lock);
        m_origin = origin;
    }
    QString Origin() const
    {
        std::lock_guard lock(m_lock);
        return m_origin;
    }
    std::uint64_t Last() const { return m_last; }

private:
    const QByteArray m_header;
    mutable std::mutex m_lock;
    QString m_origin;
    std::atomic<std::uint64_t> m_next{0};
    std::atomic<std::uint64_t> m_last{0};
};

// The preview's page: links to other sites leave the preview for the
// system's browser, and so do pages that a link wants in a new window.
class TPreviewPage : public QWebEnginePage
{
public:
    TPreviewPage(QWebEngineProfile *profile, QObject *parent, std::function<bool(const QUrl &)> ownSite,
                 std::function<void(const QUrl &)> external)
        : QWebEnginePage(profile, parent), m_ownSite(std::move(ownSite)), m_external(std::move(external))
    {
    }

    // A navigation was turned away: its load ends as failed, though the page
    // shown has not changed.
    bool Refused = false;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeLinkClicked && isMainFrame && !m_ownSite(url)) {
            m_external(url);
            Refused = true;
            return false;
        }
        return true;
    }

    QWebEnginePage *createWindow(WebWindowType) override
    {
        // A page that only catches where the new window would go.
        auto *catcher = new TPreviewPage(
            profile(), this, [](const QUrl &) { return false; }, m_external);
        QObject::connect(catcher, &QWebEnginePage::urlChanged, catcher, [catcher, this](const QUrl &url) {
            if (m_ownSite(url))
                setUrl(url);
            else
                m_external(url);
            catcher->deleteLater();
        });
        return catcher;
    }

private:
    std::function<bool(const QUrl &)> m_ownSite;
    std::function<void(const QUrl &)> m_external;
};

class TEngineBrowser : public QWebEngineView, public IPreviewBrowser
{
public:
    TEngineBrowser(QWidget *parent, const QByteArray &markHeader)
        : QWebEngineView(parent), m_marker(std::make_unique<TPreviewMarker>(markHeader))
    {
        // No storage name: off the record, nothing written to disk.
        m_profile = new QWebEngineProfile(static_cast<QObject *>(nullptr));
        m_profile->setHttpCacheType(QWebEngineProfile::NoCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_profile->setUrlRequestInterceptor(m_marker.get());
        m_page = new TPreviewPage(
            m_profile, nullptr, [this](const QUrl &url) { return IsOwnSite && IsOwnSite(url); },
            [this](const QUrl &url) {
                if (OnExternalLink)
                    OnExternalLink(url);
            });
        setPage(m_page);
        connect(m_page, &QWebEnginePage::titleChanged, this, [this](const QString &title) {
            if (OnTitleChanged)
                OnTitleChanged(title);
        });
        connect(m_page, &QWebEnginePage::linkHovered, this, [this](const QString &link) {
            if (OnLinkHovered)
                OnLinkHovered(link);
        });
        connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
            if (OnUrlChanged)
                OnUrlChanged(url);
        });
        connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
            if (OnLoadStarted)
                OnLoadStarted();
        });
        connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            const bool refused = std::exchange(m_page->Refused, false);
            if (OnLoadFinished)
                OnLoadFinished(ok, refused);
        });
    }

    ~TEngineBrowser() override
    {
        // Nothing more is reported while the view goes; the page must go
        // before its profile.
        disconnect(m_page, nullptr, this, nullptr);
        setPage(nullptr);
        delete m_page;
        delete m_profile;
    }

    QWidget *View() override { return this; }

    void Load(const QUrl &address, const QByteArray &postData, bool post) override
    {
        QWebEngineHttpRequest request(address);
        if (post || !postData.isEmpty()) {
            request.setMethod(QWebEngineHttpRequest::Post);
            request.setHeader(QByteArrayLiteral("Content-Type"),
                              QByteArrayLiteral("application/x-www-form-urlencoded"));
            request.setPostData(postData);
        }
        load(request);
    }
    void Blank() override
    {
        stop();
        setUrl(QUrl(QStringLiteral("about:blank")));
    }
    void Back() override { back(); }
    void Forward() override { forward(); }
    void Stop() override { stop(); }
    void Reload() override { reload(); }
    bool CanGoBack() const override { return history()->canGoBack(); }
    bool CanGoForward() const override { return history()->canGoForward(); }
    QUrl Url() const override { return m_page->url(); }
    QUrl RequestedUrl() const override { return m_page->requestedUrl(); }
    void ToHtml(std::function<void(const QString &)> done) override { m_page->toHtml(std::move(done)); }

    void SetMarkedOrigin(const QString &origin) override { m_marker->SetOrigin(origin); }
    QString MarkedOrigin() const override { return m_marker->Origin(); }
    std::uint64_t LastMark() const override { return m_marker->Last(); }

private:
    std::unique_ptr<TPreviewMarker> m_marker;
    QWebEngineProfile *m_profile = nullptr;
    TPreviewPage *m_page = nullptr;
};

} // namespace

class TPreviewBrowserFactory : public QObject, public IPreviewBrowserFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VANTORA_PREVIEW_BROWSER_IID)
    Q_INTERFACES(IPreviewBrowserFactory)

public:
    IPreviewBrowser *CreateBrowser(QWidget *parent, const QByteArray &markHeader) override
    {
        return new TEngineBrowser(parent, markHeader);
    }
};

#include "EngineBrowser.moc"
