#include "shell/VantoraApplication.h"

#include "shell/ExceptionForm.h"

TVantoraApplication::TVantoraApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TVantoraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const TExceptionInfo info = DescribeCurrentException();
        try {
            ExceptionHandler(info);
        } catch (...) {
            // The report itself failed: nothing more can be shown.
        }
        return false;
    }
}
