#pragma once
// The application object: every event goes through notify, where an exception
// that an event handler (painting included) let through is caught and shown
// in the exception report; the program goes on.

#include <QApplication>

class TVantoraApplication : public QApplication
{
public:
    TVantoraApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
