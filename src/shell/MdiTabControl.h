#pragma once
// TMdiTabControl: the tab strip over the document windows' area. One tab per
// document window, its text the part of the window's caption after the last
// "\", ":" or "/"; hidden while there is no tab. Choosing a tab activates its
// window; a middle-button press closes the tab's window.

#include <QPointer>
#include <QTabBar>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class TEditorForm;

class TMdiTabControl : public QTabBar
{
public:
    explicit TMdiTabControl(QMdiArea *area, QWidget *parent = nullptr);

    void AddTab(TEditorForm *form);
    void RemoveTab(TEditorForm *form);
    void UpdateTab(TEditorForm *form);
    // Selects the form's tab and nothing else.
    void ChildActivated(TEditorForm *form);

    int IndexOfForm(const TEditorForm *form) const;
    TEditorForm *FormAt(int index) const;
    // The tab text of a caption.
    static QString TabText(const QString &caption);

    // Called after a tab chosen by the user has activated its window.
    std::function<void(TMdiTabControl *sender)> OnChange;

    // Activates the form's window in the area.
    static void ActivateForm(TEditorForm *form);

protected:
    // The selection was changed by the user.
    void Change(int index);
    void CloseTabOnMouseDown(QMouseEvent *event);
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPointer<QMdiArea> m_area;
    bool m_updating = false;
};
