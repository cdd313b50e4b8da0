#pragma once
// The band across the top of the project and FTP dialogs: a bold caption
// line and a comment line over a gradient from the highlight colour to the
// window colour. The dialogs show each control's hint in the comment line
// when the control gets the focus (WatchHint).

#include <QWidget>

class QLabel;

class THeaderBand : public QWidget
{
public:
    THeaderBand(const QString &caption, const QString &comment, QWidget *parent = nullptr);

    void SetCaption(const QString &text);
    void SetComment(const QString &text);
    QString Comment() const;
    // Shows hint in the comment line while widget has the focus.
    void WatchHint(QWidget *widget, const QString &hint);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_caption;
    QLabel *m_comment;
};

// Invalid fields of a dialog: marked red until they get the focus again.
void MarkInvalid(QWidget *field);
bool IsMarkedInvalid(const QWidget *field);
