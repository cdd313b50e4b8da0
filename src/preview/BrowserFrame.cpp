#include "preview/BrowserFrame.h"
#include "preview/PixelRuler.h"

#include "editor/CustomVeEdit.h"
#include "highlight/VeMultiSyn.h"
#include "shell/EditorModule.h"
#include "text/VeTextFile.h"
#include "http/HttpModule.h"
#include "http/ServerStrings.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QGridLayout>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <mutex>
#include <unistd.h>
#include <utility>

namespace {

struct TPreviewSize {
    const char16_t *Caption;
    int Width;
    int Height;
};
constexpr TPreviewSize kPreviewSizes[] = {
    {u"1280 x 1024", 1280, 1024},
    {u"1024 x 768", 1024, 768},
    {u"800 x 600", 800, 600},
    {u"640 x 480", 640, 480},
};

QString OriginOf(const QUrl &url)
{
    return url.scheme() + QStringLiteral("://") + url.host().toLower() + u':' +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

} // namespace

// Marks each main-frame request to the built-in server with a number, so
// that the server keeps what it sends for it. Called on the browser's
// request thread.
class TPreviewMarker : public QWebEngineUrlRequestInterceptor
{
public:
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
        info.setHttpHeader(QByteArray(kPreviewRequestHeader), QByteArray::number(qulonglong(mark)));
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

public:
    // A navigation was turned away: its load ends as failed, though the page
    // shown has not changed.
    bool Refused = false;

protected:

    QWebEnginePage *createWindow(WebWindowType) override
    {
        // A page that only catches where the new window would go.
        auto *catcher = new TPreviewPage(profile(), this, [](const QUrl &) { return false; }, m_external);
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

QString TBrowserFrame::PrepareEngine()
{
    // The engine's sandbox ends the whole process when it finds itself run
    // as root; there the engine runs without it, as other programs built on
    // the same engine do. The setting is read when the engine first starts.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Without its helper program the engine cannot draw a page, and it ends
    // the process when it tries.
    QString helper = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (helper.isEmpty())
        helper = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
    const QFileInfo helperInfo(helper);
    if (!helperInfo.isFile() || !helperInfo.isExecutable())
        return QStringLiteral("The browser engine cannot start: its helper program %1 is missing or cannot be run.")
            .arg(helper);
    return QString();
}

TBrowserFrame::TBrowserFrame(QWidget *parent) : QWidget(parent), m_marker(std::make_unique<TPreviewMarker>())
{
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *titlePanel = new QWidget(this);
    auto *titleLayout = new QHBoxLayout(titlePanel);
    titleLayout->setContentsMargins(6, 2, 2, 2);
    m_title = new QLabel(titlePanel);
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_closeButton = new QToolButton(titlePanel);
    m_closeButton->setText(QStringLiteral("Close"));
    m_closeButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    titleLayout->addWidget(m_title, 1);
    titleLayout->addWidget(m_closeButton);
    layout->addWidget(titlePanel);

    auto *toolBar = new QToolBar(this);
    toolBar->setIconSize(QSize(16, 16));
    auto button = [this, toolBar](const char *icon, QStyle::StandardPixmap fallback, const QString &hint) {
        auto *result = new QToolButton(toolBar);
        result->setIcon(QIcon::fromTheme(QLatin1String(icon), style()->standardIcon(fallback)));
        result->setToolTip(hint);
        result->setAutoRaise(true);
        toolBar->addWidget(result);
        return result;
    };
    m_backward = button("go-previous", QStyle::SP_ArrowBack, QStringLiteral("Backward"));
    m_forward = button("go-next", QStyle::SP_ArrowForward, QStringLiteral("Forward"));
    m_stop = button("process-stop", QStyle::SP_BrowserStop, QStringLiteral("Stop"));
    m_refresh = button("view-refresh", QStyle::SP_BrowserReload, QStringLiteral("Refresh"));
    toolBar->addSeparator();
    m_sizeMenu = new QMenu(this);
    m_sizeGroup = new QActionGroup(this);
    QAction *fit = m_sizeMenu->addAction(QStringLiteral("Fit To Window"));
    fit->setCheckable(true);
    fit->setChecked(true);
    fit->setData(0);
    m_sizeGroup->addAction(fit);
    m_sizeMenu->setDefaultAction(fit);
    m_sizeMenu->addSeparator();
    for (int tag = 1; tag <= 4; ++tag) {
        QAction *item = m_sizeMenu->addAction(QString::fromUtf16(kPreviewSizes[tag - 1].Caption));
        item->setCheckable(true);
        item->setData(tag);
        m_sizeGroup->addAction(item);
    }
    connect(m_sizeGroup, &QActionGroup::triggered, this, [this](QAction *action) { SetPreviewSize(action->data().toInt()); });
    m_sizeButton = button("zoom-fit-best", QStyle::SP_DesktopIcon, QStringLiteral("Fit To Window"));
    m_sizeButton->setMenu(m_sizeMenu);
    m_sizeButton->setPopupMode(QToolButton::MenuButtonPopup);
    connect(m_sizeButton, &QToolButton::clicked, this, [this] { SetPreviewSize(0); });
    toolBar->addSeparator();
    m_urlEdit = new QLineEdit(toolBar);
    toolBar->addWidget(m_urlEdit);
    layout->addWidget(toolBar);

    m_pages = new QStackedWidget(this);
    m_scrollBox = new QScrollArea(m_pages);
    m_scrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollBox->setWidgetResizable(true);
    m_scrollBox->setFrameShape(QFrame::NoFrame);
    // The browser with pixel rulers along its top and left edges.
    m_browserHolder = new QWidget;
    auto *holderLayout = new QGridLayout(m_browserHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);
    m_horizontalRuler = new TPixelRuler(Qt::Horizontal, m_browserHolder);
    m_verticalRuler = new TPixelRuler(Qt::Vertical, m_browserHolder);
    auto *corner = new TPixelRuler(Qt::Horizontal, m_browserHolder);
    corner->setFixedWidth(TPixelRuler::kThickness);
    corner->setEnabled(false);
    holderLayout->addWidget(corner, 0, 0);
    holderLayout->addWidget(m_horizontalRuler, 0, 1);
    holderLayout->addWidget(m_verticalRuler, 1, 0);
    m_scrollBox->setWidget(m_browserHolder);
    m_pages->addWidget(m_scrollBox);

    auto *sourcePage = new QWidget(m_pages);
    auto *sourceLayout = new QVBoxLayout(sourcePage);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    sourceLayout->setSpacing(0);
    m_sourceNote = new QLabel(sourcePage);
    m_sourceNote->setContentsMargins(6, 2, 6, 2);
    m_sourceNote->hide();
    m_source = new TVeEdit(sourcePage);
    m_source->SetReadOnly(true);
    if (EditorModule && EditorModule->PHP_HTML_XML_CSS_JS)
        m_source->SetHighlighter(EditorModule->PHP_HTML_XML_CSS_JS);
    sourceLayout->addWidget(m_sourceNote);
    sourceLayout->addWidget(m_source, 1);
    m_pages->addWidget(sourcePage);
    layout->addWidget(m_pages, 1);

    auto *statusBar = new QWidget(this);
    auto *statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    m_tabBar = new QTabBar(statusBar);
    m_tabBar->setShape(QTabBar::RoundedSouth);
    m_tabBar->addTab(QStringLiteral("Preview"));
    m_tabBar->addTab(QStringLiteral("Source"));
    m_tabBar->setDrawBase(false);
    m_status = new QLabel(statusBar);
    m_status->setTextFormat(Qt::PlainText);
    statusLayout->addWidget(m_tabBar);
    statusLayout->addWidget(m_status, 1);
    layout->addWidget(statusBar);
    connect(m_tabBar, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    // The navigation buttons act on the page shown, when there is one.
    const std::pair<QToolButton *, void (QWebEngineView::*)()> steps[] = {
        {m_backward, &QWebEngineView::back},
        {m_forward, &QWebEngineView::forward},
        {m_stop, &QWebEngineView::stop},
        {m_refresh, &QWebEngineView::reload},
    };
    for (const auto &[button, step] : steps)
        connect(button, &QToolButton::clicked, this, [this, step] {
            if (m_browser)
                (m_browser->*step)();
        });
    connect(m_urlEdit, &QLineEdit::returnPressed, this, [this] {
        const QUrl url = QUrl::fromUserInput(m_urlEdit->text());
        if (url.isValid())
            Navigate(url);
    });
    OnExternalLink = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    UpdateButtons();
}

TBrowserFrame::~TBrowserFrame()
{
    // The page must go before its profile, and the view's own page with it.
    if (m_browser)
        m_browser->setPage(nullptr);
    delete m_page;
    delete m_browser;
    delete m_profile;
}

void TBrowserFrame::CreateBrowser()
{
    if (m_browser)
        return;
    // No storage name: off the record, nothing written to disk.
    m_profile = new QWebEngineProfile(static_cast<QObject *>(nullptr));
    m_profile->setHttpCacheType(QWebEngineProfile::NoCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setUrlRequestInterceptor(m_marker.get());
    m_page = new TPreviewPage(
        m_profile, nullptr, [this](const QUrl &url) { return IsOwnSite(url); },
        [this](const QUrl &url) {
            if (OnExternalLink)
                OnExternalLink(url);
        });
    m_browser = new QWebEngineView(m_browserHolder);
    m_browser->setPage(m_page);
    static_cast<QGridLayout *>(m_browserHolder->layout())->addWidget(m_browser, 1, 1);

    connect(m_page, &QWebEnginePage::titleChanged, m_title, &QLabel::setText);
    connect(m_page, &QWebEnginePage::linkHovered, m_status, &QLabel::setText);
    connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        const QString text = url.toString();
        if (QString::compare(m_urlEdit->text(), text, Qt::CaseInsensitive) != 0)
            m_urlEdit->setText(text);
        UpdateButtons();
    });
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        m_loading = true;
        m_status->setText(QStringLiteral("Opening page ") + m_page->requestedUrl().toString() + QStringLiteral("..."));
        UpdateButtons();
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loading = false;
        if (std::exchange(m_page->Refused, false) && !ok) {
            m_status->setText(QStringLiteral("Done"));
            UpdateButtons();
            return;
        }
        m_status->setText(ok ? QStringLiteral("Done") : QStringLiteral("The page could not be loaded"));
        UpdateButtons();
        ShowSource(ok);
    });
    PlaceBrowser();
}

void TBrowserFrame::SetServerOrigin(const QString &origin)
{
    m_marker->SetOrigin(origin);
}

bool TBrowserFrame::IsOwnSite(const QUrl &url) const
{
    if (url.isLocalFile() || url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("data"))
        return true;
    const QString origin = OriginOf(url);
    return origin == OriginOf(m_home) || origin == m_marker->Origin();
}

void TBrowserFrame::Navigate(const QUrl &address, const QByteArray &postData, bool post)
{
    CreateBrowser();
    m_home = address;
    m_urlEdit->setText(address.toString());
    QWebEngineHttpRequest request(address);
    if (post || !postData.isEmpty()) {
        request.setMethod(QWebEngineHttpRequest::Post);
        request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
        request.setPostData(postData);
    }
    m_browser->load(request);
}

void TBrowserFrame::CloseButtonClick()
{
    if (!m_browser)
        return;
    m_browser->stop();
    m_browser->setUrl(QUrl(QStringLiteral("about:blank")));
    m_source->SetText(QString());
    m_sourceNote->hide();
    m_tabBar->setCurrentIndex(0);
}

void TBrowserFrame::UpdateButtons()
{
    QWebEngineHistory *history = m_browser ? m_browser->history() : nullptr;
    m_backward->setEnabled(history && history->canGoBack());
    m_forward->setEnabled(history && history->canGoForward());
    m_stop->setEnabled(m_loading);
    m_refresh->setEnabled(m_browser != nullptr);
}

void TBrowserFrame::SetPreviewSize(int tag)
{
    tag = std::clamp(tag, 0, 4);
    for (QAction *action : m_sizeGroup->actions())
        action->setChecked(action->data().toInt() == tag);
    m_previewWidth = tag ? kPreviewSizes[tag - 1].Width : 0;
    m_previewHeight = tag ? kPreviewSizes[tag - 1].Height : 0;
    PlaceBrowser();
}

void TBrowserFrame::PlaceBrowser()
{
    if (m_previewHeight == 0) {
        m_browserHolder->setMinimumSize(0, 0);
        m_browserHolder->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_scrollBox->setWidgetResizable(true);
        return;
    }
    // As high as chosen, or as the box less a horizontal scroll bar; as wide
    // as chosen, the box scrolling sideways when it is narrower.
    // The rulers take their thickness beside the browser.
    const int scrollBar = m_scrollBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int ruler = TPixelRuler::kThickness;
    const int height = std::max(1, std::min(m_previewHeight, m_scrollBox->height() - scrollBar - ruler));
    m_scrollBox->setWidgetResizable(false);
    m_browserHolder->setFixedSize(m_previewWidth + ruler, height + ruler);
}

void TBrowserFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_previewHeight > 0)
        PlaceBrowser();
}

void TBrowserFrame::SetSourceText(const QByteArray &bytes, const QString &note)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    bool withBOM = false;
    // Decoded as a file would be: UTF-8 when it is valid, else the code page.
    LoadFromStream(*m_source->Lines(), buffer, withBOM);
    m_sourceNote->setText(note);
    m_sourceNote->setVisible(!note.isEmpty());
}

void TBrowserFrame::ShowSource(bool ok)
{
    const QUrl url = m_page->url();
    TPreviewCapture capture;
    if (HttpModule && m_marker->Last() && HttpModule->PreviewCapture(m_marker->Last(), capture) &&
        OriginOf(url) == m_marker->Origin()) {
        SetSourceText(QByteArray::fromStdString(capture.Body),
                      capture.Truncated ? QStringLiteral("Only the first part of the page is shown.") : QString());
    } else if (url.scheme() == QLatin1String("about")) {
        // The blank page of a closed pane: nothing to show, and no round trip to the browser for it.
        SetSourceText(QByteArray(), QString());
    } else if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        SetSourceText(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), QString());
    } else {
        // Another server: its bytes never pass through us, so the page as the browser holds it.
        QPointer<TBrowserFrame> self(this);
        m_page->toHtml([self, ok](const QString &html) {
            if (!self)
                return;
            self->SetSourceText(html.toUtf8(),
                                QStringLiteral("This page did not come from the built-in server: the source shown is "
                                               "the page as the browser holds it, not the bytes that were sent."));
            if (self->OnLoadFinished)
                self->OnLoadFinished(ok);
        });
        return;
    }
    if (OnLoadFinished)
        OnLoadFinished(ok);
}
