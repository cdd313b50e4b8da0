#pragma once
// The preview pane: a page in the embedded browser with navigation buttons,
// an address box, fixed preview sizes, and a read-only view of the page's
// source. The browser (an off-the-record profile without HTTP cache, from the
// engine's module) is created the first time a page is shown; closing the
// pane loads a blank page.
//
// The source view shows the bytes that the built-in server sent for the
// page's own request: the pane marks each main-frame request to that server,
// and the server keeps what it sent for the latest mark. Pages of another
// server show what the browser holds, with a note saying so.

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class TPixelRuler;
class QStackedWidget;
class QTabBar;
class QToolButton;
class IPreviewBrowser;
class TVeEdit;

class TBrowserFrame : public QWidget
{
public:
    explicit TBrowserFrame(QWidget *parent = nullptr);
    // Loads the browser engine's module and sets up what the engine needs
    // before its first page (its sandbox off when the program runs as root,
    // which the sandbox refuses); says why it cannot start: empty when it can.
    static QString PrepareEngine();
    static bool EngineLoaded();
    ~TBrowserFrame() override;

    // Says, in the page's place and the status bar, that the engine is
    // starting, and paints that at once: loading the engine takes seconds.
    void ShowEngineStarting();
    // The word in the page's place until the browser is there (null after).
    QLabel *StartingNote() const { return m_startingNote; }
    // A message of the server about the page being shown (the interpreter's
    // error): said in the status bar, also once the page has loaded.
    void ShowServerNote(const QString &note);

    // Opens address; with post (or postData), as a POST of a form
    // ("application/x-www-form-urlencoded") with postData as its body.
    void Navigate(const QUrl &address, const QByteArray &postData = QByteArray(), bool post = false);
    // Stops the browser and loads a blank page.
    void CloseButtonClick();

    // The origin of the built-in server ("http://host:port"), whose main-frame
    // requests are marked; empty when previews do not go through it.
    void SetServerOrigin(const QString &origin);

    // Parts the main window and the tests reach.
    // The browser's view (null before the first page).
    QWidget *Browser() const;
    QToolButton *CloseButton() const { return m_closeButton; }
    QToolButton *BackwardButton() const { return m_backward; }
    QToolButton *ForwardButton() const { return m_forward; }
    QToolButton *StopButton() const { return m_stop; }
    QToolButton *RefreshButton() const { return m_refresh; }
    QLineEdit *URLEdit() const { return m_urlEdit; }
    QLabel *TitlePanel() const { return m_title; }
    QLabel *StatusText() const { return m_status; }
    QTabBar *TabBar() const { return m_tabBar; }
    TVeEdit *Editor() const { return m_source; }
    QLabel *SourceNote() const { return m_sourceNote; }
    QMenu *SizeMenu() const { return m_sizeMenu; }
    QScrollArea *ScrollBox() const { return m_scrollBox; }
    TPixelRuler *HorizontalRuler() const { return m_horizontalRuler; }
    TPixelRuler *VerticalRuler() const { return m_verticalRuler; }

    // 0: fit to window; 1 to 4: 1280 x 1024, 1024 x 768, 800 x 600, 640 x 480.
    void SetPreviewSize(int tag);
    int PreviewHeight() const { return m_previewHeight; }

    // Fired when a page has loaded and the source view has been filled.
    std::function<void(bool ok)> OnLoadFinished;
    // Links to other sites go here (the system's browser by default).
    std::function<void(const QUrl &)> OnExternalLink;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool CreateBrowser();
    void UpdateButtons();
    void PlaceBrowser();
    void ShowSource(bool ok);
    void SetSourceText(const QByteArray &bytes, const QString &note);
    bool IsOwnSite(const QUrl &url) const;

    QLabel *m_title = nullptr;
    QToolButton *m_closeButton = nullptr;
    QToolButton *m_backward = nullptr;
    QToolButton *m_forward = nullptr;
    QToolButton *m_stop = nullptr;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_sizeButton = nullptr;
    QMenu *m_sizeMenu = nullptr;
    QActionGroup *m_sizeGroup = nullptr;
    QLineEdit *m_urlEdit = nullptr;
    QStackedWidget *m_pages = nullptr;
    QScrollArea *m_scrollBox = nullptr;
    QWidget *m_browserHolder = nullptr;
    TPixelRuler *m_horizontalRuler = nullptr;
    TPixelRuler *m_verticalRuler = nullptr;
    QLabel *m_sourceNote = nullptr;
    QLabel *m_startingNote = nullptr;
    QString m_serverNote;
    TVeEdit *m_source = nullptr;
    QTabBar *m_tabBar = nullptr;
    QLabel *m_status = nullptr;

    IPreviewBrowser *m_browser = nullptr; // owned by its view, a child of the pane
    QString m_origin; // marked before the browser exists
    int m_previewWidth = 0;
    int m_previewHeight = 0; // the chosen height; 0: fit to window
    bool m_loading = false;
    QUrl m_home; // the address last navigated to by the main window
};
