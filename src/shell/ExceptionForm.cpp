/*
 * Shows a modal application-error dialog with an icon, a summary, buttons and a details pane that
 * can be folded away. Prepare (or PrepareCrashLog) fills the memos. On the first programmatic
 * show, a posted event builds the full report, and Send and Save are enabled only afterwards. The
 * report, both memos joined, can be copied with Ctrl+C, saved to a log or mailed. The shared
 * g_showing flag, held by TShowingScope, turns an error raised while a report is open into a plain
 * message box. Errors from tracked threads are queued to the user-interface thread. A crash log
 * from the last run is offered at start and discarded once the user answered.
 */
#include "shell/ExceptionForm.h"

#include "controls/SaveFileDialog.h"
#include "controls/UnansweredDialogs.h"
#include "settings/Configuration.h"
#include "platform/CrashLog.h"
#include "settings/MessageBoxes.h"
#include "settings/MessageTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <utility>

namespace {

// True while an error dialog is open; read by ExceptionHandler and IsExceptionReportShown.
bool g_showing = false;

// Gap between the painted icon and the summary memo. The layout reserves it and paintEvent uses
// it, so both must agree.
constexpr int kIconGap = 15;

const QString kDetails = QStringLiteral("&Details");

// Removes the "<<" and ">>" markers, e.g. "<< &Details" gives "&Details", so the other marker can
// be added.
QString StripArrows(QString caption)
{
    caption.remove(QStringLiteral("<<"));
    caption.remove(QStringLiteral(">>"));
    return caption.trimmed();
}

int IconSize(const QWidget *widget)
{
    return widget->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, widget);
}

// Clears the flag when the report is done, however it ends.
class TShowingScope
{
public:
    TShowingScope() { g_showing = true; }
    ~TShowingScope() { g_showing = false; }
};

// The control that had the keyboard focus: the application's focus widget,
// or, while no window of the program is active (the error came while another
// program had the focus), the focus child of the program's visible main
// window, or that window itself.
QWidget *ActiveControl()
{
    // The chain runs from the focus widget, or failing that from the focus child of the active or
    // visible main window.
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    QWidget *window = QApplication::activeWindow();
    if (!window)
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && qobject_cast<QMainWindow *>(top)) {
                window = top;
                break;
            }
    if (!window)
        return nullptr;
    return window->focusWidget() ? window->focusWidget() : window;
}

} // namespace

QString TExceptionForm::MailProgram = QStringLiteral("xdg-email");

QString ApplicationTitle()
{
    return QString::fromUtf16(kApplicationTitle);
}

// Read from the Application section of SettingsIni when present, else the built-in fallback.
QString TExceptionForm::ReportRecipient()
{
    const QString fallback = QStringLiteral("bugs@vantora.invalid");
    return SettingsIni
               ? SettingsIni->ReadString(QStringLiteral("Application"), QStringLiteral("ReportRecipient"), fallback)
               : fallback;
}

TExceptionForm::TExceptionForm(QWidget *parent) : QDialog(parent)
{
    FormCreate();
}

TExceptionForm::~TExceptionForm() = default;

// m_nonDetailsHeight is the button column's hint plus the top and bottom margins: the dialog's
// height with details folded. m_fullHeight starts 320 higher and later holds whatever height the
// user gave the unfolded dialog.
void TExceptionForm::FormCreate()
{
    setObjectName(QStringLiteral("ExceptionForm"));
    setWindowTitle(QStringLiteral("%1 - application error").arg(ApplicationTitle()));
    setMinimumWidth(200);
    setSizeGripEnabled(false);

    TextMemo = new QPlainTextEdit(this);
    TextMemo->setObjectName(QStringLiteral("TextMemo"));
    TextMemo->setReadOnly(true);
    TextMemo->setFrameShape(QFrame::NoFrame);
    TextMemo->setToolTip(QStringLiteral("Use Ctrl+C to copy the report to the clipboard"));
    TextMemo->viewport()->setBackgroundRole(QPalette::Window);
    TextMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    OkBtn = new QPushButton(QStringLiteral("&OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    DetailsBtn = new QPushButton(kDetails, this);
    DetailsBtn->setObjectName(QStringLiteral("DetailsBtn"));
    DetailsBtn->setToolTip(QStringLiteral("Show or hide additional information"));
    // Enabled only once CreateDetails has built the report.
    DetailsBtn->setEnabled(false);
    SendBtn = new QPushButton(QStringLiteral("&Send"), this);
    SendBtn->setObjectName(QStringLiteral("SendBtn"));
    SendBtn->setToolTip(QStringLiteral("Send bug report using default mail client"));
    SaveBtn = new QPushButton(QStringLiteral("&Save"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    SaveBtn->setToolTip(QStringLiteral("Save bug report"));

    BevelDetails = new QFrame(this);
    BevelDetails->setObjectName(QStringLiteral("BevelDetails"));
    BevelDetails->setFrameShape(QFrame::HLine);
    BevelDetails->setFrameShadow(QFrame::Sunken);

    DetailsMemo = new QPlainTextEdit(this);
    DetailsMemo->setObjectName(QStringLiteral("DetailsMemo"));
    DetailsMemo->setReadOnly(true);
    DetailsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    DetailsMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DetailsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    DetailsMemo->setFont(courier);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {OkBtn, DetailsBtn, SendBtn, SaveBtn})
        buttons->addWidget(button);
    buttons->addStretch();

    auto *top = new QHBoxLayout;
    top->addSpacing(IconSize(this) + kIconGap);
    top->addWidget(TextMemo, 1);
    top->addLayout(buttons);

    auto *root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(BevelDetails);
    root->addWidget(DetailsMemo, 1);

    m_nonDetailsHeight =
        buttons->sizeHint().height() + root->contentsMargins().top() + root->contentsMargins().bottom();
    m_fullHeight = m_nonDetailsHeight + 320;
    resize(560, m_fullHeight);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(DetailsBtn, &QPushButton::clicked, this, [this] { DetailsBtnClick(); });
    connect(SendBtn, &QPushButton::clicked, this, [this] { SendBtnClick(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });

    // Ctrl+C anywhere in the dialog copies the whole report.
    for (QObject *watched :
         {static_cast<QObject *>(TextMemo), static_cast<QObject *>(DetailsMemo), static_cast<QObject *>(OkBtn),
          static_cast<QObject *>(DetailsBtn), static_cast<QObject *>(SendBtn), static_cast<QObject *>(SaveBtn),
          static_cast<QObject *>(this)})
        watched->installEventFilter(this);

    SetDetailsVisible(false);
}

// Resetting m_reportBuilt makes the next show build the details again. The focus chain is stored
// as text, innermost control first, each as class name and quoted object name.
void TExceptionForm::Prepare(const TExceptionInfo &info)
{
    m_info = info;
    m_isCrashLog = false;
    m_reportBuilt = false;
    // Taken now: the control may be gone by the time the details are built.
    m_activeControls.clear();
    for (const QWidget *control = ActiveControl(); control; control = control->parentWidget())
        m_activeControls.append(
            QStringLiteral("%1 \"%2\"")
                .arg(QString::fromLatin1(control->metaObject()->className()), control->objectName()));

    TextMemo->setPlainText(ExceptionSummaryText(info));
    UpdateTextMemoScrollbars();
    DetailsMemo->setPlainText(ExceptionDetailsHeader(info, ApplicationTitle(), QCoreApplication::applicationFilePath(),
                                                     QDateTime::currentDateTime()));
}

// The details memo holds the log itself. CreateDetails builds no report for it and only finishes
// the buttons and cursor.
void TExceptionForm::PrepareCrashLog(const QString &log)
{
    m_isCrashLog = true;
    m_reportBuilt = false;
    TextMemo->setPlainText(QStringLiteral("The program ended unexpectedly the last time it ran.\n"
                                          "The log below tells what happened; you may save it or send it to the "
                                          "application vendor."));
    UpdateTextMemoScrollbars();
    DetailsMemo->setPlainText(log);
    SetDetailsVisible(true);
}

void TExceptionForm::ShowException(const TExceptionInfo &info)
{
    auto *form = new TExceptionForm;
    form->Prepare(info);
    form->exec();
    delete form;
}

// A full-width line of the delimiter character, ReportMaxColumns long.
QString TExceptionForm::NextDetailBlock() const
{
    return QString(ReportMaxColumns(), ReportNewBlockDelimiterChar());
}

bool TExceptionForm::ReportReady() const
{
    return m_reportBuilt;
}

void TExceptionForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as the window system restoring the window, must not start another
    // report.
    if (!event->spontaneous())
        FormShow();
}

void TExceptionForm::FormShow()
{
    BeforeCreateDetails();
    QApplication::beep();
    // Posting defers the slow report until the dialog's own event loop runs, so the dialog appears
    // and beeps first.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(UMCreateDetails)));
}

void TExceptionForm::customEvent(QEvent *event)
{
    // Extra posts after the report was built fall through to QDialog.
    if (event->type() == QEvent::Type(UMCreateDetails) && !m_reportBuilt)
        CreateDetails();
    else
        QDialog::customEvent(event);
}

void TExceptionForm::BeforeCreateDetails()
{
    SendBtn->setEnabled(false);
    SaveBtn->setEnabled(false);
}

void TExceptionForm::AfterCreateDetails()
{
    SendBtn->setEnabled(true);
    SaveBtn->setEnabled(true);
}

// Repainting stays off while the report is appended. The caret is then moved to the start so the
// report's top is in view. The override cursor pushed here is popped at the end.
void TExceptionForm::CreateDetails()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DetailsMemo->setUpdatesEnabled(false);
    if (!m_isCrashLog)
        CreateReport();
    DetailsMemo->setUpdatesEnabled(true);
    QTextCursor cursor = DetailsMemo->textCursor();
    cursor.movePosition(QTextCursor::Start);
    DetailsMemo->setTextCursor(cursor);
    DetailsMemo->ensureCursorVisible();
    m_reportBuilt = true;
    AfterCreateDetails();
    OkBtn->setEnabled(true);
    DetailsBtn->setEnabled(true);
    OkBtn->setFocus();
    QApplication::restoreOverrideCursor();
}

void TExceptionForm::CreateReport()
{
    TReportInputs inputs;
    inputs.MainThreadId = MainThreadId();
    // The current stack is captured only when running on the main thread, as queued errors are.
    if (CurrentThreadId() == MainThreadId())
        inputs.MainThreadStack = CaptureStackTrace();
    inputs.ThreadStacks = TrackedThreadStacks();
    // The screen comes from the dialog, or the primary one if the dialog has none yet. With
    // neither, no display information is given.
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        inputs.Display = TDisplayInfo{screen->geometry().width(), screen->geometry().height(), screen->depth()};
    inputs.ActiveControls = m_activeControls;
    // Appended below the header Prepare put in the memo.
    DetailsMemo->appendPlainText(CreateReportText(m_info, inputs));
}

QString TExceptionForm::GetReportAsText() const
{
    return ReportAsText(TextMemo->toPlainText(), DetailsMemo->toPlainText());
}

bool TExceptionForm::SaveToLogFile(const QString &fileName, QString *reason)
{
    // Appends with the current time. On failure, reason may receive a description.
    return AppendToLogFile(fileName, GetReportAsText(), QDateTime::currentDateTime(), reason);
}

void TExceptionForm::CopyReportToClipboard()
{
    QGuiApplication::clipboard()->setText(GetReportAsText());
}

void TExceptionForm::FormKeyDown()
{
    CopyReportToClipboard();
    QApplication::beep();
}

// ShortcutOverride is accepted so the copy keys come as a key press instead of a shortcut. Only
// the press copies and beeps, so each press copies once. Returning true keeps the widget's own
// copy from running.
bool TExceptionForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy)) {
            if (event->type() == QEvent::KeyPress)
                FormKeyDown();
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Folding stores the current height for the next unfolding and fixes the height (minimum equals
// maximum). Unfolding allows 100 pixels of details at least and the screen's free height at most.
// For example, a folded height of 150 gives a minimum of 250 and a height of max(m_fullHeight,
// 250).
void TExceptionForm::SetDetailsVisible(bool visible)
{
    if (visible == m_detailsShowing)
        return;
    if (visible) {
        setMinimumHeight(m_nonDetailsHeight + 100);
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        setMaximumHeight(screen ? screen->availableGeometry().height() : QWIDGETSIZE_MAX);
        DetailsBtn->setText(QStringLiteral("<< ") + StripArrows(DetailsBtn->text()));
        BevelDetails->show();
        DetailsMemo->show();
        DetailsMemo->setEnabled(true);
        resize(width(), std::max(m_fullHeight, m_nonDetailsHeight + 100));
    } else {
        m_fullHeight = height();
        DetailsBtn->setText(StripArrows(DetailsBtn->text()) + QStringLiteral(" >>"));
        BevelDetails->hide();
        DetailsMemo->hide();
        DetailsMemo->setEnabled(false);
        setMinimumHeight(m_nonDetailsHeight);
        setMaximumHeight(m_nonDetailsHeight);
        resize(width(), m_nonDetailsHeight);
    }
    m_detailsShowing = visible;
}

void TExceptionForm::DetailsBtnClick()
{
    SetDetailsVisible(!m_detailsShowing);
}

void TExceptionForm::SaveBtnClick()
{
    QFileDialog dialog(this, QStringLiteral("Save log as..."));
    dialog.setNameFilters({QStringLiteral("Log Files (*.log)"), QStringLiteral("All files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(DefaultLogFileName(QCoreApplication::applicationFilePath(), QDate::currentDate()));
    // An empty name means the user cancelled.
    const QString fileName = ExecSaveFileDialog(dialog);
    if (fileName.isEmpty())
        return;
    QString reason;
    if (!SaveToLogFile(fileName, &reason))
        Error(QStringLiteral("Cannot write the file %1").arg(fileName) +
                  (reason.isEmpty() ? QString() : QStringLiteral(": %1. Nothing was written.").arg(reason)),
              ApplicationTitle());
}

void TExceptionForm::SendBtnClick()
{
    // The mail program may fail after the dialog has closed; its words are
    // shown all the same.
    SendReportByMail(
        ReportRecipient(), GetReportAsText(),
        [](const QString &error) {
            if (!error.isEmpty())
                Error(error, ApplicationTitle());
        },
        MailProgram);
}

// Draws the critical-error icon in the space the layout reserved left of the summary, level with
// its top.
void TExceptionForm::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    const int size = IconSize(this);
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this);
    painter.drawPixmap(TextMemo->geometry().left() - size - kIconGap, TextMemo->geometry().top(),
                       icon.pixmap(size, size, QIcon::Normal, QIcon::On));
}

void TExceptionForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    UpdateTextMemoScrollbars();
}

// Shows the vertical scrollbar only when the text does not fit. For example, 3 laid-out lines of
// height 16 make 48 pixels, which is more than a 40-pixel viewport, so the bar is on. A block
// without layout counts as one line. Called after text changes and on resize.
void TExceptionForm::UpdateTextMemoScrollbars()
{
    // Lines as laid out, each as high as "Wg" in the memo's font.
    int lines = 0;
    for (QTextBlock block = TextMemo->document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
    const int lineHeight = QFontMetrics(TextMemo->font()).boundingRect(QStringLiteral("Wg")).height();
    TextMemo->setVerticalScrollBarPolicy(lines * lineHeight > TextMemo->viewport()->height() ? Qt::ScrollBarAlwaysOn
                                                                                             : Qt::ScrollBarAlwaysOff);
}

bool IsExceptionReportShown()
{
    return g_showing;
}

void ExceptionHandler(const TExceptionInfo &info)
{
    // Re-entry while a report is open shows only the message, and that dialog stays.
    if (g_showing) {
        Error(info.Message, ApplicationTitle());
        return;
    }
    const TShowingScope scope;
    TExceptionForm::ShowException(info);
}

void ExceptionThreadHandler(const TExceptionInfo &info)
{
    ExceptionHandler(info);
}

void InitializeHandler()
{
    StartExceptionTracking();
    // The info is captured by value and shown through the event queue. Without an application
    // object, the error is not shown.
    SetThreadExceptionHandler([](const TExceptionInfo &info) {
        // Shown on the user-interface thread; the tracked thread goes on.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [info] { ExceptionThreadHandler(info); }, Qt::QueuedConnection);
    });
}

void UnInitializeHandler()
{
    // Undone in reverse order of InitializeHandler.
    SetThreadExceptionHandler({});
    StopExceptionTracking();
}

// Shows the last run's crash log when ReadCrashLog finds one. The log is deleted only after the
// dialog was answered. The inner block ends the showing scope before the log is discarded.
void OfferCrashLog(const QString &crashLogPath)
{
    const std::optional<QString> log = ReadCrashLog(crashLogPath);
    if (!log)
        return;
    {
        const TShowingScope scope;
        TExceptionForm form;
        form.PrepareCrashLog(*log);
        form.exec();
        // The program is ending before anyone saw it: it comes again at the
        // next start.
        if (ClosedUnanswered(form))
            return;
    }
    DiscardCrashLog(crashLogPath);
}
