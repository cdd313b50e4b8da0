#pragma once
// The real question boxes (InstallMessageDialogs) met by a user who types on:
// each box that comes up gets the letters first, as keys reach it (through
// its focused button), and then Enter. What each box showed and whether the
// letters answered it is kept.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <vector>

class TTypedQuestions
{
public:
    struct TSeen {
        QString Text;
        QMessageBox::StandardButton Default = QMessageBox::NoButton;
        // A letter clicked a button (its click may still be on its way) or
        // closed the box.
        bool AnsweredByLetters = false;
    };

    explicit TTypedQuestions(QString letters) : m_letters(std::move(letters))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start();
    }

    std::vector<TSeen> Seen;

private:
    void Look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_current)
            return;
        m_current = box;
        TSeen seen;
        seen.Text = box->text();
        if (box->defaultButton())
            seen.Default = box->standardButton(box->defaultButton());
        QWidget *target = box->focusWidget() ? box->focusWidget() : box;
        for (const QChar letter : m_letters)
            QTest::keyClick(target, letter.toLatin1());
        const QPointer<QMessageBox> alive(box);
        seen.AnsweredByLetters = !alive || !box->isVisible();
        if (alive)
            for (QAbstractButton *button : box->buttons())
                seen.AnsweredByLetters = seen.AnsweredByLetters || button->isDown();
        Seen.push_back(seen);
        if (alive && !seen.AnsweredByLetters)
            QTest::keyClick(box, Qt::Key_Return);
    }

    QString m_letters;
    QPointer<QMessageBox> m_current;
    QTimer m_timer;
};
