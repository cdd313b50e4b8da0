#pragma once
// TEnvironmentOptionsForm: the PHP interpreter, its configuration file, the
// PHP manual, the PHP file masks, and the settings of the built-in and of an
// external HTTP server, on three pages. Nothing changes before Apply; Apply
// writes all eleven settings in one save and only then hands the values to
// the program, restarting the built-in server when its port changed (a
// running server moves, a stopped one stays stopped). File and folder fields
// naming nothing that exists are shown red and stored all the same.

#include <QDialog>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

class TEnvironmentOptionsForm : public QDialog
{
public:
    explicit TEnvironmentOptionsForm(QWidget *parent = nullptr);

    // Stores and applies; closes with the OK result. False (the dialog stays
    // open, nothing changed) when the settings could not be written; the
    // failure is reported.
    bool DoApply();

    QLabel *HeaderText = nullptr;
    QLabel *CommentText = nullptr;
    QTabWidget *Pages = nullptr;
    QLineEdit *edCGIExecutable = nullptr, *edPHPIniFile = nullptr, *edHelpFile = nullptr, *edFilter = nullptr;
    QLineEdit *edIndexFiles = nullptr;
    QSpinBox *edServerPort = nullptr, *edTimeOut = nullptr;
    QLineEdit *edServerURL = nullptr, *edServerPath = nullptr, *edAccessLog = nullptr, *edErrorLog = nullptr;

    // Whether a field shows its text as naming nothing that exists.
    static bool IsMarkedMissing(const QLineEdit *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void DoFileChanged(QLineEdit *field);
    void DoDirectoryChanged(QLineEdit *field);
    QLineEdit *AddField(QWidget *page, const char *name, const QString &label, const QString &hint, int kind,
                        const QString &filter = QString());
    QSpinBox *AddSpin(QWidget *page, const char *name, const QString &label, const QString &hint, int minimum);
};
