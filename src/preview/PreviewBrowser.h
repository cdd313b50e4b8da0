#pragma once
// The browser of the preview pane, as the pane sees it. The browser engine
// lives in a module of its own (engine/), loaded at the first preview: the
// program itself does not link the engine, which would otherwise set up its
// graphics (and load their drivers) when the program starts.
//
// Only this header passes between the two sides, so it holds plain abstract
// classes: the module links nothing of the program's own.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <cstdint>
#include <functional>

class QWidget;

class IPreviewBrowser
{
public:
    virtual ~IPreviewBrowser() = default;

    // The view itself; its parent owns it, and this object goes with it.
    virtual QWidget *View() = 0;

    // Opens address; with post, as a POST of a form with postData as its body.
    virtual void Load(const QUrl &address, const QByteArray &postData, bool post) = 0;
    // Stops loading and shows a blank page.
    virtual void Blank() = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual void Stop() = 0;
    virtual void Reload() = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    virtual QUrl Url() const = 0;
    virtual QUrl RequestedUrl() const = 0;
    // The page's markup as the browser holds it, handed over later.
    virtual void ToHtml(std::function<void(const QString &)> done) = 0;

    // Main-frame requests to origin ("http://host:port") carry a header with
    // a number that rises with each one; empty: no request is marked.
    virtual void SetMarkedOrigin(const QString &origin) = 0;
    virtual QString MarkedOrigin() const = 0;
    virtual std::uint64_t LastMark() const = 0;

    // Set by the pane before the first page.
    // Whether a link leads to a page of the site under preview; links to
    // other sites, followed by a click or opening a new window, go to
    // OnExternalLink instead.
    std::function<bool(const QUrl &)> IsOwnSite;
    std::function<void(const QUrl &)> OnExternalLink;
    std::function<void(const QString &)> OnTitleChanged;
    std::function<void(const QString &)> OnLinkHovered;
    std::function<void(const QUrl &)> OnUrlChanged;
    std::function<void()> OnLoadStarted;
    // refused: the load ended because a link was sent elsewhere, and the page
    // shown has not changed.
    std::function<void(bool ok, bool refused)> OnLoadFinished;
};

// The module's one object, reached through the plug-in loader.
class IPreviewBrowserFactory
{
public:
    virtual ~IPreviewBrowserFactory() = default;
    // A browser in an off-the-record profile without HTTP cache, whose marks
    // go in the request header markHeader.
    virtual IPreviewBrowser *CreateBrowser(QWidget *parent, const QByteArray &markHeader) = 0;
};

#define VANTORA_PREVIEW_BROWSER_IID "org.vantora.PreviewBrowserFactory/1"
Q_DECLARE_INTERFACE(IPreviewBrowserFactory, VANTORA_PREVIEW_BROWSER_IID)
