#include "shell/DockableForm.h"

#include <QFont>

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
