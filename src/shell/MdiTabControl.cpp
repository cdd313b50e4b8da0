/*
 * Keeps a QTabBar in step with the document windows of a QMdiArea: each tab stores its TEditorForm
 * as tab data, and its text is taken from the form's caption. Changes made by the code itself set
 * m_updating around the QTabBar call, so the currentChanged handler skips them and only a tab
 * chosen by the user reaches Change, which activates the window and then calls OnChange. A tab
 * goes away through RemoveTab or when its form is destroyed, and the bar hides itself once no tab
 * is left. A middle-button press closes the pressed tab's window.
 */
#include "shell/MdiTabControl.h"

#include "shell/EditorForm.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>

TMdiTabControl::TMdiTabControl(QMdiArea *area, QWidget *parent) : QTabBar(parent), m_area(area)
{
    setObjectName(QStringLiteral("FileTabs"));
    setShape(QTabBar::RoundedNorth);
    setDocumentMode(true);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    hide();
    // Without the m_updating test, every programmatic setCurrentIndex or removeTab would
    // re-activate a window and fire OnChange.
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_updating)
            Change(index);
    });
}

QString TMdiTabControl::TabText(const QString &caption)
{
    // For example "C:\site\index.php" gives "index.php"; a caption with no separator leaves cut at
    // -1, so mid(0) returns the whole caption.
    qsizetype cut = -1;
    for (QChar c : {QChar(u'\\'), QChar(u':'), QChar(u'/')})
        cut = std::max(cut, caption.lastIndexOf(c));
    return caption.mid(cut + 1);
}

int TMdiTabControl::IndexOfForm(const TEditorForm *form) const
{
    // Linear search by pointer identity in the tab data; -1 when the form has no tab.
    for (int i = 0; i < count(); ++i)
        if (tabData(i).value<QObject *>() == form)
            return i;
    return -1;
}

TEditorForm *TMdiTabControl::FormAt(int index) const
{
    // Out-of-range indexes, including the -1 of tabAt, give null instead of a cast of an empty
    // variant.
    return index >= 0 && index < count() ? static_cast<TEditorForm *>(tabData(index).value<QObject *>()) : nullptr;
}

void TMdiTabControl::AddTab(TEditorForm *form)
{
    // A null form, or one that already has a tab, adds nothing, so a form never gets two tabs.
    if (!form || IndexOfForm(form) >= 0)
        return;
    m_updating = true;
    const int index = addTab(TabText(form->Caption()));
    setTabData(index, QVariant::fromValue<QObject *>(form));
    setCurrentIndex(index);
    m_updating = false;
    // A window destroyed without closing (the program ends) leaves no tab behind.
    connect(form, &QObject::destroyed, this, [this](QObject *object) {
        for (int i = 0; i < count(); ++i)
            if (tabData(i).value<QObject *>() == object) {
                m_updating = true;
                removeTab(i);
                m_updating = false;
                break;
            }
        // This also hides the bar when the destroyed form's tab was the last one.
        setVisible(count() > 0);
    });
    if (isHidden())
        show();
}

void TMdiTabControl::RemoveTab(TEditorForm *form)
{
    const int index = IndexOfForm(form);
    if (index < 0)
        return;
    m_updating = true;
    removeTab(index);
    m_updating = false;
    // Once the tab is removed here, the destroyed handler is dropped, so the form's later
    // destruction does not search the tabs again.
    disconnect(form, &QObject::destroyed, this, nullptr);
    if (count() == 0)
        hide();
}

void TMdiTabControl::UpdateTab(TEditorForm *form)
{
    const int index = IndexOfForm(form);
    if (index < 0)
        return;
    setTabText(index, TabText(form->Caption()));
    update();
}

void TMdiTabControl::ChildActivated(TEditorForm *form)
{
    const int index = IndexOfForm(form);
    // The tab is already right, or the form has none; m_updating then stops the selection from
    // re-activating the window that was just activated.
    if (index < 0 || index == currentIndex())
        return;
    m_updating = true;
    setCurrentIndex(index);
    m_updating = false;
}

void TMdiTabControl::ActivateForm(TEditorForm *form)
{
    if (!form)
        return;
    // A form inside an area's subwindow is activated through that area; a subwindow without an
    // area only gets focus; a form without a subwindow is raised as a window of its own.
    if (auto *window = qobject_cast<QMdiSubWindow *>(form->parentWidget())) {
        if (QMdiArea *area = window->mdiArea())
            area->setActiveSubWindow(window);
        else
            window->setFocus();
    } else {
        form->activateWindow();
        form->raise();
    }
}

void TMdiTabControl::Change(int index)
{
    ActivateForm(FormAt(index));
    if (OnChange)
        OnChange(this);
}

void TMdiTabControl::CloseTabOnMouseDown(QMouseEvent *event)
{
    const int index = tabAt(event->position().toPoint());
    TEditorForm *form = FormAt(index);
    if (!form)
        return;
    // m_updating is not set, so this goes through Change: the clicked window is activated and
    // OnChange runs before the window is closed.
    setCurrentIndex(index);
    // The window after the clicked one (in the area's order) becomes active.
    auto *clicked = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (clicked && m_area) {
        // For example, with three windows in creation order and the second clicked, the third
        // becomes active; clicking the last wraps round to the first. With only one window nothing
        // is activated before the close.
        const QList<QMdiSubWindow *> windows = m_area->subWindowList(QMdiArea::CreationOrder);
        const qsizetype at = windows.indexOf(clicked);
        if (windows.size() > 1 && at >= 0)
            m_area->setActiveSubWindow(windows.at((at + 1) % windows.size()));
        clicked->close();
    } else {
        form->close();
    }
}

void TMdiTabControl::mousePressEvent(QMouseEvent *event)
{
    // The middle button is consumed here, so QTabBar never sees that press; other buttons keep
    // their normal behaviour.
    if (event->button() == Qt::MiddleButton) {
        CloseTabOnMouseDown(event);
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}
