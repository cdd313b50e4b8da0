/*
 * Builds the preview pane's widgets: a title row, a toolbar, and a stacked pair of pages (the
 * browser with rulers, and the source view) switched by a tab bar, plus a status line. The browser
 * is made by the engine module on first navigation. CreateBrowser wires the browser's callbacks to
 * the title, the status line, the address box and UpdateButtons. When a page finishes loading,
 * ShowSource fills the source view from the built-in server's capture, a local file, or the
 * browser's own HTML, and then fires OnLoadFinished. SetPreviewSize and PlaceBrowser fix the
 * holder to a chosen size or let it follow the window.
 */
#include "preview/BrowserFrame.h"
#include "preview/PixelRuler.h"
#include "preview/PreviewBrowser.h"
#include "preview/PreviewEngine.h"

#include "editor/CustomVeEdit.h"
#include "highlight/VeMultiSyn.h"
#include "shell/EditorModule.h"
#include "text/VeTextFile.h"
#include "http/HttpModule.h"
#include "http/ServerStrings.h"
#include "platform/ExistingFile.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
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

#include <utility>

namespace {

struct TPreviewSize {
    const char16_t *Caption;
    int Width;
    int Height;
};
// Indexed by tag - 1 for tags 1 to 4; tag 0 means fit to the window and has no entry.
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

// The factory pointer from Load is not kept; only the message matters here, and it is empty on
// success.
QString TBrowserFrame::PrepareEngine()
{
    QString problem;
    TPreviewEngine::Load(problem);
    return problem;
}

bool TBrowserFrame::EngineLoaded()
{
    return TPreviewEngine::Loaded();
}

// The note sits in grid cell 1,1, where CreateBrowser later puts the browser's view and deletes
// this note.
void TBrowserFrame::ShowEngineStarting()
{
    if (m_browser)
        return;
    if (!m_startingNote) {
        m_startingNote = new QLabel(QStringLiteral("Starting the browser engine..."), m_browserHolder);
        m_startingNote->setAlignment(Qt::AlignCenter);
        m_startingNote->setTextFormat(Qt::PlainText);
        static_cast<QGridLayout *>(m_browserHolder->layout())->addWidget(m_startingNote, 1, 1);
    }
    m_status->setText(QStringLiteral("Starting the browser engine..."));
    // Drawn now: the engine holds the event loop while it loads.
    repaint();
    // User input is excluded, so no click can reach the pane while the engine is still loading.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TBrowserFrame::ShowServerNote(const QString &note)
{
    // Kept so that the load-finished handler shows it in place of "Done". Each load start clears
    // it.
    m_serverNote = note;
    m_status->setText(note);
}

TBrowserFrame::TBrowserFrame(QWidget *parent) : QWidget(parent)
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
    // Each action's data is its tag, which the group's trigger passes to SetPreviewSize. Being in
    // an exclusive group keeps one item checked.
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
    // In MenuButtonPopup mode, a click on the button itself goes back to fit; the arrow opens the
    // size menu.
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
    // Vertical scrolling is off because PlaceBrowser caps the height to the box; only a wide fixed
    // size scrolls sideways.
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
    // The tab order, Preview then Source, matches the order the pages were added to the stack.
    connect(m_tabBar, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    // The navigation buttons act on the page shown, when there is one.
    const std::pair<QToolButton *, void (IPreviewBrowser::*)()> steps[] = {
        {m_backward, &IPreviewBrowser::Back},
        {m_forward, &IPreviewBrowser::Forward},
        {m_stop, &IPreviewBrowser::Stop},
        {m_refresh, &IPreviewBrowser::Reload},
    };
    // The buttons exist before the browser, so each click checks m_browser at the moment it
    // happens.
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
    // The browser's handler calls this member at click time, so it can be replaced even after the
    // browser exists.
    OnExternalLink = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    UpdateButtons();
}

TBrowserFrame::~TBrowserFrame()
{
    // The browser goes before the parts it reports to.
    if (m_browser)
        delete m_browser->View();
}

QWidget *TBrowserFrame::Browser() const
{
    return m_browser ? m_browser->View() : nullptr;
}

// Returns true at once on later calls. On failure the engine's reason goes to the status line and
// Navigate loads nothing.
bool TBrowserFrame::CreateBrowser()
{
    if (m_browser)
        return true;
    QString problem;
    IPreviewBrowserFactory *engine = TPreviewEngine::Load(problem);
    if (!engine) {
        m_status->setText(problem);
        return false;
    }
    m_browser = engine->CreateBrowser(m_browserHolder, QByteArray(kPreviewRequestHeader));
    if (m_startingNote) {
        delete m_startingNote;
        m_startingNote = nullptr;
    }
    // The origin may have been set before the browser existed, so it is passed on now.
    m_browser->SetMarkedOrigin(m_origin);
    m_browser->IsOwnSite = [this](const QUrl &url) { return IsOwnSite(url); };
    m_browser->OnExternalLink = [this](const QUrl &url) {
        if (OnExternalLink)
            OnExternalLink(url);
    };
    static_cast<QGridLayout *>(m_browserHolder->layout())->addWidget(m_browser->View(), 1, 1);

    m_browser->OnTitleChanged = [this](const QString &title) { m_title->setText(title); };
    m_browser->OnLinkHovered = [this](const QString &link) { m_status->setText(link); };
    m_browser->OnUrlChanged = [this](const QUrl &url) {
        const QString text = url.toString();
        // A case-only difference does not rewrite the address box, which leaves the user's text
        // alone.
        if (QString::compare(m_urlEdit->text(), text, Qt::CaseInsensitive) != 0)
            m_urlEdit->setText(text);
        UpdateButtons();
    };
    m_browser->OnLoadStarted = [this] {
        m_loading = true;
        m_serverNote.clear();
        m_status->setText(QStringLiteral("Opening page ") + m_browser->RequestedUrl().toString() +
                          QStringLiteral("..."));
        UpdateButtons();
    };
    // A refused load that also failed says "Done" and neither refills the source nor fires
    // OnLoadFinished.
    m_browser->OnLoadFinished = [this](bool ok, bool refused) {
        m_loading = false;
        if (refused && !ok) {
            m_status->setText(QStringLiteral("Done"));
            UpdateButtons();
            return;
        }
        // A server note has priority; otherwise "Done" or the failure message, depending on ok.
        m_status->setText(!m_serverNote.isEmpty() ? m_serverNote
                          : ok                    ? QStringLiteral("Done")
                                                  : QStringLiteral("The page could not be loaded"));
        UpdateButtons();
        ShowSource(ok);
    };
    PlaceBrowser();
    return true;
}

void TBrowserFrame::SetServerOrigin(const QString &origin)
{
    m_origin = origin;
    if (m_browser)
        m_browser->SetMarkedOrigin(origin);
}

bool TBrowserFrame::IsOwnSite(const QUrl &url) const
{
    if (url.isLocalFile() || url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("data"))
        return true;
    const QString origin = OriginOf(url);
    return origin == OriginOf(m_home) || origin == m_origin;
}

void TBrowserFrame::Navigate(const QUrl &address, const QByteArray &postData, bool post)
{
    // Recorded before the browser is created, so it counts for IsOwnSite even when creation fails.
    m_home = address;
    m_urlEdit->setText(address.toString());
    if (!CreateBrowser())
        return;
    m_browser->Load(address, postData, post);
}

void TBrowserFrame::CloseButtonClick()
{
    if (!m_browser)
        return;
    m_browser->Blank();
    m_source->SetText(QString());
    m_sourceNote->hide();
    // Goes back to the Preview tab so the pane does not stay on an emptied source view.
    m_tabBar->setCurrentIndex(0);
}

void TBrowserFrame::UpdateButtons()
{
    m_backward->setEnabled(m_browser && m_browser->CanGoBack());
    m_forward->setEnabled(m_browser && m_browser->CanGoForward());
    // Enabled only between the browser's load-started and load-finished callbacks.
    m_stop->setEnabled(m_loading);
    m_refresh->setEnabled(m_browser != nullptr);
}

void TBrowserFrame::SetPreviewSize(int tag)
{
    // Out-of-range tags are pulled in: 7 acts as 4 (640 x 480), and -1 as 0 (fit).
    tag = std::clamp(tag, 0, 4);
    for (QAction *action : m_sizeGroup->actions())
        action->setChecked(action->data().toInt() == tag);
    m_previewWidth = tag ? kPreviewSizes[tag - 1].Width : 0;
    m_previewHeight = tag ? kPreviewSizes[tag - 1].Height : 0;
    PlaceBrowser();
}

void TBrowserFrame::PlaceBrowser()
{
    // Fit: the limits set by a fixed size are lifted, and the scroll area sizes the holder again.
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
    // The height is the smaller of the chosen height and the box less a scroll bar and a ruler.
    // For example, choosing 768 with 600 pixels left after those gives 600, and the result is
    // never below 1.
    const int height = std::max(1, std::min(m_previewHeight, m_scrollBox->height() - scrollBar - ruler));
    m_scrollBox->setWidgetResizable(false);
    m_browserHolder->setFixedSize(m_previewWidth + ruler, height + ruler);
}

void TBrowserFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only fixed sizes depend on the box height; in fit mode the scroll area follows resizes
    // itself.
    if (m_previewHeight > 0)
        PlaceBrowser();
}

void TBrowserFrame::SetSourceText(const QByteArray &bytes, const QString &note)
{
    // QBuffer needs a non-const array, hence the copy.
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
    const QUrl url = m_browser->Url();
    TPreviewCapture capture;
    // The capture is used only when it exists for the latest mark and the page shown is still on
    // the marked origin. A page redirected elsewhere falls through to the other branches.
    if (HttpModule && m_browser->LastMark() && HttpModule->PreviewCapture(m_browser->LastMark(), capture) &&
        OriginOf(url) == m_browser->MarkedOrigin()) {
        SetSourceText(QByteArray::fromStdString(capture.Body),
                      capture.Truncated ? QStringLiteral("Only the first part of the page is shown.") : QString());
    } else if (url.scheme() == QLatin1String("about")) {
        // The blank page of a closed pane: nothing to show, and no round trip to the browser for it.
        SetSourceText(QByteArray(), QString());
    } else if (url.isLocalFile()) {
        // A page file by its name: a named pipe put there is not waited for.
        QFile file;
        QString reason;
        if (OpenExistingForReading(file, url.toLocalFile(), TFileWhose::Anyone, TFileLinks::Follow, &reason))
            SetSourceText(file.readAll(), QString());
        else
            SetSourceText(QByteArray(), reason);
    } else {
        // Another server: its bytes never pass through us, so the page as the browser holds it.
        QPointer<TBrowserFrame> self(this);
        m_browser->ToHtml([self, ok](const QString &html) {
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
