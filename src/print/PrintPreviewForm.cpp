/*
 * Shows print pages in a TVeEditPrintPreview panel under a toolbar of print, page, zoom, page
 * setup and close actions, with the current page in a status bar. Printing, page setup and closing
 * are handed to the OnPrint, OnPageSetup and OnCloseRequest callbacks when they are set. The panel
 * reports page changes and mouse clicks back through its own callbacks. The most recently built
 * form is kept in a file-wide guarded pointer, so other code can reach and refresh it through
 * Current(). The form deletes itself when closed.
 */
#include "print/PrintPreviewForm.h"

#include "print/VeEditPrint.h"
#include "print/VeEditPrintPreview.h"

#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPrinterInfo>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// QPointer turns null by itself when the form is deleted, so Current() never returns a deleted
// form.
QPointer<TPrintPreviewForm> gCurrent;
} // namespace

TPrintPreviewForm *TPrintPreviewForm::Current() { return gCurrent.data(); }

TPrintPreviewForm::TPrintPreviewForm(TVeEditPrint *print, QWidget *parent) : QWidget(parent)
{
    // A newer form replaces an older one as current.
    gCurrent = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("PrintPreviewForm"));
    setWindowTitle(QStringLiteral("Print Preview"));
    // Shown over the document area of the main window: paint all of it, or the
    // document shows through the bars.
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new QToolBar(this);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_preview = new TVeEditPrintPreview(this);
    auto *status = new QStatusBar(this);
    m_status = new QLabel(status);
    status->addWidget(m_status, 1);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_preview, 1);
    layout->addWidget(status);

    // The preview is rebuilt after printing whether or not a handler ran.
    acPrint = AddAction(QStringLiteral("Print"), QStringLiteral("Print"), QKeySequence(Qt::CTRL | Qt::Key_P),
                        "document-print", [this] {
                            if (OnPrint)
                                OnPrint();
                            m_preview->UpdatePreview();
                        });
    m_toolbar->addSeparator();
    acFirstPage = AddAction(QStringLiteral("First Page"), QStringLiteral("First Page"), QKeySequence(Qt::ALT | Qt::Key_F),
                            "go-first", [this] { m_preview->FirstPage(); });
    acPreviousPage = AddAction(QStringLiteral("Previous Page"), QStringLiteral("Previous Page"),
                               QKeySequence(Qt::ALT | Qt::Key_P), "go-previous", [this] { m_preview->PreviousPage(); });
    acNextPage = AddAction(QStringLiteral("Next Page"), QStringLiteral("Next Page"), QKeySequence(Qt::ALT | Qt::Key_N),
                           "go-next", [this] { m_preview->NextPage(); });
    acLastPage = AddAction(QStringLiteral("Last Page"), QStringLiteral("Last Page"), QKeySequence(Qt::ALT | Qt::Key_L),
                           "go-last", [this] { m_preview->LastPage(); });
    m_toolbar->addSeparator();
    acWholePage = AddAction(QStringLiteral("Whole Page"), QStringLiteral("Whole Page"), {}, "zoom-fit-best",
                            [this] { m_preview->SetScaleMode(pscWholePage); });
    acPageWidth = AddAction(QStringLiteral("Page Width"), QStringLiteral("Page Width"), {}, "zoom-fit-width",
                            [this] { m_preview->SetScaleMode(pscPageWidth); });
    acZoom = AddAction(QStringLiteral("Zoom"), QStringLiteral("Zoom"), QKeySequence(Qt::ALT | Qt::Key_Z), "zoom-in",
                       [this] { m_preview->SetScalePercent(100); });
    m_zoomMenu = new QMenu(this);
    for (int percent : {25, 50, 100, 200, 400}) {
        QAction *item = m_zoomMenu->addAction(QStringLiteral("%1%").arg(percent));
        connect(item, &QAction::triggered, this, [this, percent] { m_preview->SetScalePercent(percent); });
    }
    if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(acZoom))) {
        button->setMenu(m_zoomMenu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    m_toolbar->addSeparator();
    acPageSetup = AddAction(QStringLiteral("Page Setup"), QStringLiteral("Page Setup"), {}, "document-page-setup", [this] {
        if (OnPageSetup)
            OnPageSetup();
    });
    m_toolbar->addSeparator();
    acClose = AddAction(QStringLiteral("Close"), QStringLiteral("Close"), QKeySequence(Qt::ALT | Qt::Key_C),
                        "window-close", [this] {
                            if (OnCloseRequest)
                                OnCloseRequest();
                            close();
                        });

    m_preview->OnPreviewPage = [this](int page) { PreviewPanelPreviewPage(page); };
    m_preview->OnMouseDown = [this](Qt::MouseButton button) { PreviewPanelMouseDown(button); };
    m_preview->SetVeEditPrint(print);
    m_preview->SetScaleMode(pscWholePage);
}

TPrintPreviewForm::~TPrintPreviewForm()
{
    // Clears only its own entry, so a newer current form keeps its place.
    if (gCurrent == this)
        gCurrent = nullptr;
}

QAction *TPrintPreviewForm::AddAction(const QString &text, const QString &hint, const QKeySequence &key,
                                      const char *icon, std::function<void()> handler)
{
    auto *action = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), text, this);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    // Actions without a key get no shortcut; the WidgetWithChildrenShortcut context limits keys
    // such as Alt+P to times when focus is inside this form.
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    connect(action, &QAction::triggered, this, std::move(handler));
    m_toolbar->addAction(action);
    addAction(action);
    return action;
}

void TPrintPreviewForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show renders the preview and goes to page 1; later shows keep the page and
    // zoom.
    if (m_shown)
        return;
    m_shown = true;
    m_preview->UpdatePreview();
    m_preview->FirstPage();
    const QString printer = QPrinterInfo::defaultPrinterName();
    if (!printer.isEmpty())
        acPrint->setToolTip(QStringLiteral("Print (%1)").arg(printer));
}

QString TPrintPreviewForm::StatusText() const { return m_status->text(); }

void TPrintPreviewForm::PreviewPanelPreviewPage(int pageNumber)
{
    // Page 3 of 10 reads "Page: 3 / 10".
    m_status->setText(QStringLiteral("Page: %1 / %2").arg(pageNumber).arg(m_preview->GetPageCount()));
}

void TPrintPreviewForm::PreviewPanelMouseDown(Qt::MouseButton button)
{
    // In whole-page mode a left click goes to 100%; otherwise it doubles up to 400, so 300 gives
    // 400. Right or middle clicks halve with integer division, not below 25: 75 gives 37, and 30
    // gives 25.
    if (button == Qt::LeftButton) {
        if (m_preview->ScaleMode() == pscWholePage)
            m_preview->SetScalePercent(100);
        else
            m_preview->SetScalePercent(std::min(m_preview->ScalePercent() * 2, 400));
    } else if (button == Qt::RightButton || button == Qt::MiddleButton) {
        m_preview->SetScalePercent(std::max(m_preview->ScalePercent() / 2, 25));
    }
}
