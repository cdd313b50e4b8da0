#pragma once
// The real question boxes (InstallMessageDialogs) met by a user who types on:
// each box that comes up gets the typed keys, each where the keyboard sends
// it (the box's focused widget), and then Escape when it is still open. What
// each box showed and whether the typing answered it is kept.
//
// TypingsThatMayMeetAQuestion is the table of what typing makes: letters,
// digits, Tab, Shift+Tab, Space, Enter, arrows and short runs of them.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "common/Patience.h"

#include <functional>
#include <string>
#include <vector>

struct TTypedKey {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
};

struct TTyping {
    std::string Name;
    std::vector<TTypedKey> Keys;
};

inline const std::vector<TTyping> &TypingsThatMayMeetAQuestion()
{
    static const std::vector<TTyping> typings = [] {
        const TTypedKey tab{Qt::Key_Tab}, backtab{Qt::Key_Backtab, Qt::ShiftModifier}, space{Qt::Key_Space},
            ret{Qt::Key_Return}, enter{Qt::Key_Enter, Qt::KeypadModifier};
        return std::vector<TTyping>{
            {"letters y n Y N", {{Qt::Key_Y}, {Qt::Key_N}, {Qt::Key_Y, Qt::ShiftModifier}, {Qt::Key_N, Qt::ShiftModifier}}},
            {"digits 1 0", {{Qt::Key_1}, {Qt::Key_0}}},
            {"Tab", {tab}},
            {"Shift+Tab", {backtab}},
            {"Space", {space}},
            {"Return", {ret}},
            {"Enter", {enter}},
            {"Tab i f Space", {tab, {Qt::Key_I}, {Qt::Key_F}, space}},
            {"Tab Tab Space", {tab, tab, space}},
            {"Shift+Tab Space", {backtab, space}},
            {"Tab Return", {tab, ret}},
            {"Shift+Tab Shift+Tab Enter", {backtab, backtab, enter}},
            {"Left Space", {{Qt::Key_Left}, space}},
            {"Right Space", {{Qt::Key_Right}, space}},
            {"Up Return", {{Qt::Key_Up}, ret}},
            {"Down Down Space", {{Qt::Key_Down}, {Qt::Key_Down}, space}},
        };
    }();
    return typings;
}

// Sends the keys as the keyboard does: each to the focused widget of the
// box (the box itself when nothing in it has the focus), while it is open.
inline void TypeInto(QWidget *box, const std::vector<TTypedKey> &keys)
{
    const QPointer<QWidget> alive(box);
    for (const TTypedKey &key : keys) {
        if (!alive || !alive->isVisible())
            return;
        QWidget *focus = QApplication::focusWidget();
        QWidget *target = focus && (focus == box || box->isAncestorOf(focus)) ? focus : box;
        QTest::keyClick(target, key.Key, key.Modifiers);
    }
}

class TTypedQuestions
{
public:
    struct TSeen {
        QString Text;
        QMessageBox::StandardButton Default = QMessageBox::NoButton;
        // A typed key clicked a button other than the default one (its click
        // may still be on its way) or closed the box other than by it.
        bool AnsweredByTyping = false;
    };

    explicit TTypedQuestions(std::vector<TTypedKey> keys) : m_keys(std::move(keys))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start();
    }
    // Letters only.
    explicit TTypedQuestions(const QString &letters) : TTypedQuestions(Letters(letters)) {}

    std::vector<TSeen> Seen;

private:
    static std::vector<TTypedKey> Letters(const QString &letters)
    {
        std::vector<TTypedKey> keys;
        for (const QChar letter : letters)
            keys.push_back({Qt::Key(letter.toUpper().unicode()),
                            letter.isUpper() ? Qt::ShiftModifier : Qt::NoModifier});
        return keys;
    }

    void Look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_current)
            return;
        m_current = box;
        TSeen seen;
        seen.Text = box->text();
        QAbstractButton *keeping = box->defaultButton();
        if (keeping)
            seen.Default = box->standardButton(keeping);
        // Which button a click reached, also one of animateClick still down.
        QAbstractButton *clicked = nullptr;
        std::vector<QMetaObject::Connection> watches;
        for (QAbstractButton *button : box->buttons())
            watches.push_back(
                QObject::connect(button, &QAbstractButton::clicked, box, [&clicked, button] { clicked = button; }));
        const QPointer<QMessageBox> alive(box);
        TypeInto(box, m_keys);
        if (alive) {
            for (const QMetaObject::Connection &watch : watches)
                QObject::disconnect(watch);
            for (QAbstractButton *button : box->buttons())
                if (button->isDown() && button != keeping)
                    clicked = button;
        }
        seen.AnsweredByTyping = (clicked && clicked != keeping) || (!clicked && (!alive || !box->isVisible()));
        Seen.push_back(seen);
        if (alive && box->isVisible())
            QTest::keyClick(box, Qt::Key_Escape);
    }

    std::vector<TTypedKey> m_keys;
    QPointer<QMessageBox> m_current;
    QTimer m_timer;
};

// Answers each box that comes up with a mouse click on one of its buttons,
// or with Alt and a letter (the button's own chord); keeps the boxes' texts.
class TAnsweredQuestions
{
public:
    static TAnsweredQuestions Click(QMessageBox::StandardButton button) { return TAnsweredQuestions(button, Qt::Key(0)); }
    static TAnsweredQuestions Chord(Qt::Key letter) { return TAnsweredQuestions(QMessageBox::NoButton, letter); }

    TAnsweredQuestions(TAnsweredQuestions &&other) = delete;

    QStringList Texts;

private:
    TAnsweredQuestions(QMessageBox::StandardButton button, Qt::Key letter) : m_button(button), m_letter(letter)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start();
    }

    // On a busy machine a box may be up before it takes a click or a chord;
    // an answer that did not take is given again, until the box goes (a
    // chord's button stays down until its click). A box that takes none
    // within the patience fails the test and is closed with Escape.
    void Look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box != m_current) {
            m_current = box;
            Texts.append(box->text());
            m_first.start();
            m_gaveUp = false;
        } else {
            for (QAbstractButton *button : box->buttons())
                if (button->isDown())
                    return;
            if (m_last.elapsed() < kAgainMs || m_gaveUp)
                return;
            if (m_first.elapsed() > kPatienceMs) {
                m_gaveUp = true;
                if (m_button != QMessageBox::NoButton)
                    ADD_FAILURE() << "a click on button " << int(m_button) << " answered nothing";
                else
                    ADD_FAILURE() << "Alt+" << char(m_letter) << " pressed no button";
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
        }
        m_last.start();
        if (m_button != QMessageBox::NoButton) {
            if (QAbstractButton *button = box->button(m_button))
                QTest::mouseClick(button, Qt::LeftButton);
        } else {
            // A chord reaches the buttons of the active window.
            QApplication::setActiveWindow(box);
            QTest::keyClick(box, m_letter, Qt::AltModifier);
        }
    }

    static constexpr int kAgainMs = 500;
    QElapsedTimer m_first;
    QElapsedTimer m_last;
    bool m_gaveUp = false;
    QMessageBox::StandardButton m_button;
    Qt::Key m_letter;
    QPointer<QMessageBox> m_current;
    QTimer m_timer;
};
