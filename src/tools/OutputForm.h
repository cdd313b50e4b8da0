#pragma once
// TOutputForm ("Output"): the messages of the PHP syntax check, one a row with
// a picture (success, error, warning, information). A double click on a
// message that names a file and line goes there.

#include "shell/DockableForm.h"
#include "http/SyntaxCheck.h"

#include <QStringList>

#include <functional>

class QListWidget;
class QListWidgetItem;

class TOutputForm : public TDockableForm
{
public:
    explicit TOutputForm(QWidget *parent = nullptr);

    QListWidget *MessageListBox = nullptr;

    // Replaces the list with the non-empty lines, each with its picture.
    void DisplayMessages(const QStringList &lines);
    // Adds the non-empty lines at the end (the oldest go past kMaxMessages)
    // and shows the last.
    void AppendMessages(const QStringList &lines);
    static constexpr int kMaxMessages = 2000;
    // The picture of a message (TMessageImage).
    static int GuessImageIndex(const QString &line) { return ::GuessImageIndex(line); }
    // Goes to the place a message names (through OnLocate); a message without
    // a line does nothing.
    void LocateMessage(const QString &line);
    void MessageListBoxDblClick();

    // Opens the file of a message and puts the caret at the start of its line.
    std::function<void(const TMessageLocation &place)> OnLocate;

private:
    static const QIcon &Image(int index);
};
