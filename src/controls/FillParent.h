#pragma once
// TFillParent: keeps a child widget over the whole client area of its parent
// (a pane or a preview over the main window), following the parent's resizes.
// The child owns it.

#include <QEvent>
#include <QObject>
#include <QWidget>

class TFillParent : public QObject
{
public:
    TFillParent(QWidget *child, QWidget *parent) : QObject(child), m_child(child)
    {
        parent->installEventFilter(this);
        m_child->setGeometry(parent->rect());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_child->setGeometry(static_cast<QWidget *>(watched)->rect());
        return false;
    }

private:
    QWidget *m_child;
};
