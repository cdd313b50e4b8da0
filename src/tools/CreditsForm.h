#pragma once
// TCreditsForm: the about box. A borderless 400 x 300 picture with the
// program's name and version, its credits, a link to the home page at the top
// right and the "&Continue" button.

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

class TCreditsForm : public QDialog
{
public:
    explicit TCreditsForm(QWidget *parent = nullptr);

    QLabel *VersionLabel = nullptr;
    QLabel *CreditsLabel = nullptr;
    QLabel *Label5 = nullptr; // the home-page link
    QPushButton *ContinueButton = nullptr;

    // The credits the box shows (also in its text for screen readers).
    static QString CreditsText();
    // The home page (a click on the link).
    std::function<void()> OnHomepage;
    void DoHomepage();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
