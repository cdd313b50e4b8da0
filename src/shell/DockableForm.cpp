/*
 * Configures a dock panel when it is built and, when it hides, moves any keyboard focus it holds
 * to the main window's active MDI document before the base class processes the hide.
 */
#include "shell/DockableForm.h"

#include <QApplication>
#include <QFont>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

TDockableForm::TDockableForm(const QString &objectName, const QString &caption, QWidget *parent)
    : QDockWidget(caption, parent)
{
    setObjectName(objectName);
    FormCreate();
}

void TDockableForm::FormCreate()
{
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(8);
    setFont(font);
}

void TDockableForm::hideEvent(QHideEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    // The focus moves only when every link holds: the focus is inside this panel, the parent is a
    // QMainWindow with an MDI area, and that area's current subwindow has a widget; otherwise Qt
    // chooses the next focus.
    if (focus && isAncestorOf(focus))
        if (auto *main = qobject_cast<QMainWindow *>(parentWidget()))
            if (auto *area = main->findChild<QMdiArea *>())
                if (QMdiSubWindow *document = area->currentSubWindow(); document && document->widget())
                    document->widget()->setFocus(Qt::OtherFocusReason);
    QDockWidget::hideEvent(event);
}
