#pragma once
// The print preview window: the preview control with a tool bar (print, page
// moves, whole page, page width, zoom, page setup, close) and a status line
// "Page: n / m". The main window creates it as a child that fills its client
// area while it is in full-window mode; closing it frees it.

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QToolBar;
class TVeEditPrint;
class TVeEditPrintPreview;

class TPrintPreviewForm : public QWidget
{
    Q_OBJECT
public:
    TPrintPreviewForm(TVeEditPrint *print, QWidget *parent = nullptr);
    ~TPrintPreviewForm() override;

    // The one preview window while it lives.
    static TPrintPreviewForm *Current();

    TVeEditPrintPreview *PreviewPanel() const { return m_preview; }
    QString StatusText() const;

    // Set by the main window: leaving full-window mode, the page setup
    // dialog, and printing all pages to the current printer.
    std::function<void()> OnCloseRequest;
    std::function<void()> OnPageSetup;
    std::function<void()> OnPrint;

    QAction *acFirstPage = nullptr;
    QAction *acPreviousPage = nullptr;
    QAction *acNextPage = nullptr;
    QAction *acLastPage = nullptr;
    QAction *acZoom = nullptr;
    QAction *acPrint = nullptr;
    QAction *acClose = nullptr;
    QAction *acPageSetup = nullptr;
    QAction *acWholePage = nullptr;
    QAction *acPageWidth = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void PreviewPanelPreviewPage(int pageNumber);
    void PreviewPanelMouseDown(Qt::MouseButton button);
    QAction *AddAction(const QString &text, const QString &hint, const QKeySequence &key, const char *icon,
                       std::function<void()> handler);

    TVeEditPrintPreview *m_preview = nullptr;
    QToolBar *m_toolbar = nullptr;
    QLabel *m_status = nullptr;
    QMenu *m_zoomMenu = nullptr;
    bool m_shown = false;
};
