#pragma once
// TConfirmationForm: the "Confirm Replace" question that a replace with
// prompting asks for each match (Yes, No, Cancel, Yes to All). One window is
// made on first use and reused; closing it only hides it.

#include "text/VeEditTypes.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;
class QPushButton;

class TConfirmationForm : public QDialog
{
public:
    // The dialog results of the four buttons.
    enum TResult { crYes = 6, crNo = 7, crCancel = 2, crYesToAll = 10 };

    explicit TConfirmationForm(QWidget *parent = nullptr);
    ~TConfirmationForm() override;

    // The one window, made when first asked for; Release destroys it.
    static TConfirmationForm *Instance();
    static TConfirmationForm *Existing();
    static void Release();

    // Sets the question for text and places the window over area (screen
    // coordinates): at the match's x, above the match line when the line lies
    // in the lower third of the area, below it otherwise; never over the line
    // and inside the screen.
    void PrepareShow(const QRect &area, int x, const QString &text, int lineBottom, int lineTop);
    // Where PrepareShow puts the frame of a window of the given size (title
    // bar and border included); with a valid screen rectangle the window
    // moves to the line's other side, or in from the edges, to stay on it.
    static QPoint PlaceOver(const QRect &area, const QSize &window, int x, int lineBottom, int lineTop,
                            const QRect &screen = QRect());

    // Asks the question and gives the button's result. The window belongs to
    // the window in front (the "Searching..." box of a long replace, else
    // owner's window): it comes above that window and takes the focus, so
    // that Enter answers the question and does not cancel the search.
    int Ask(QWidget *owner);

    // The answer as the editor's replace action (Cancel and closing: raCancel).
    static TVeReplaceAction ActionOf(int result);

    QLabel *lblConfirmation = nullptr;
    QPushButton *btnYes = nullptr, *btnNo = nullptr, *btnCancel = nullptr, *btnYesToAll = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Whether the window manager has framed the window once, so that its
    // frame size is known.
    bool m_shownOnce = false;
};
