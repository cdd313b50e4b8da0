#pragma once
// The exception report: every exception that reaches the application's
// handling (an event handler on the user-interface thread, or the entry of a
// tracked thread) is shown in TExceptionForm. The dialog says that an error
// happened and shows the message; Details opens the full report (stacks of
// the threads, system information, loaded modules, active controls), which
// can be saved to a log file, copied (Ctrl+C) or sent by mail.

#include "platform/ExceptionReport.h"

#include <QDialog>
#include <QPointer>

class QFrame;
class QPlainTextEdit;
class QPushButton;

class TExceptionForm : public QDialog
{
public:
    explicit TExceptionForm(QWidget *parent = nullptr);
    ~TExceptionForm() override;

    // Fills the dialog for the exception (without showing it).
    void Prepare(const TExceptionInfo &info);
    // Fills the dialog with a crash log left by an earlier run.
    void PrepareCrashLog(const QString &log);

    // Shows the exception's report modally and frees the dialog.
    static void ShowException(const TExceptionInfo &info);

    virtual int ReportMaxColumns() const { return kReportMaxColumns; }
    virtual QChar ReportNewBlockDelimiterChar() const { return QChar(kReportNewBlockDelimiterChar); }

    QString GetReportAsText() const;
    bool SaveToLogFile(const QString &fileName, QString *reason = nullptr);
    void CopyReportToClipboard();
    void SetDetailsVisible(bool visible);
    bool DetailsVisible() const { return m_detailsShowing; }
    // Whether the details report has been built (Send and Save are enabled).
    bool ReportReady() const;

    QPlainTextEdit *TextMemo = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *DetailsBtn = nullptr;
    QPushButton *SendBtn = nullptr;
    QPushButton *SaveBtn = nullptr;
    QFrame *BevelDetails = nullptr;
    QPlainTextEdit *DetailsMemo = nullptr;

    // The program that sends mail, and the report's recipient (from the
    // settings when they exist).
    static QString MailProgram;
    static QString ReportRecipient();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    virtual void BeforeCreateDetails();
    virtual void AfterCreateDetails();

private:
    void FormCreate();
    void FormShow();
    void FormKeyDown();
    void DetailsBtnClick();
    void SaveBtnClick();
    void SendBtnClick();
    void CreateDetails();
    void CreateReport();
    QString NextDetailBlock() const;
    void UpdateTextMemoScrollbars();

    bool m_detailsShowing = true;
    bool m_reportBuilt = false;
    bool m_isCrashLog = false;
    int m_nonDetailsHeight = 0;
    int m_fullHeight = 0;
    TExceptionInfo m_info;
    // From the control that had the focus up through its parents: class and
    // object name of each.
    QStringList m_activeControls;
};

// The private event that builds the details after the dialog has appeared.
inline constexpr int UMCreateDetails = 0x500;

// The application's title in captions ("Vantora 2010").
QString ApplicationTitle();

// Installs the handling: exceptions are tracked with their stacks, tracked
// threads hand theirs to the user-interface thread.
void InitializeHandler();
void UnInitializeHandler();

// The report for an exception caught on the user-interface thread, or handed
// over from a tracked thread. While a report is open (or being prepared) a
// further exception is shown as a plain message.
void ExceptionHandler(const TExceptionInfo &info);
void ExceptionThreadHandler(const TExceptionInfo &info);
bool IsExceptionReportShown();

// At start-up: shows the crash log that an earlier run left, once (closed
// unanswered because the program is ending, it comes again at the next start).
void OfferCrashLog(const QString &crashLogPath);
