/*
 * Runs the transfer progress window: a frameless, always-on-top, application-modal dialog with its
 * label, bar and Cancel button at fixed positions. The most recently constructed form is kept in a
 * file-level pointer that Current returns; the destructor clears that pointer only if it still
 * names this form. A worker thread reports counts through Post, which queues at most one
 * SetPosition at a time onto the form's thread. SetRange should run first, since it sets the size
 * and scale SetPosition uses. The Cancel button, Escape and a close request all lead to a single
 * OnCancel call.
 */
#include "ftpui/TransferProgressForm.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Each constructor overwrites this, so a newer form replaces an older one here.
TTransferProgressForm *g_current = nullptr;

} // namespace

TTransferProgressForm::TTransferProgressForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(308 + 4, 87 + 4 + 30);
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::Panel);
    bevel->setFrameShadow(QFrame::Raised);
    bevel->setLineWidth(2);
    bevel->setGeometry(rect());
    TextLabel = new QLabel(QStringLiteral("::"), this);
    TextLabel->setObjectName(QStringLiteral("TextLabel"));
    TextLabel->setGeometry(14, 10, 284, 24);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(14, 40, 280, 24);
    ProgressBar->setTextVisible(false);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(219, 76, 75, 26);
    connect(CancelButton, &QPushButton::clicked, this, [this] { Cancel(); });
    g_current = this;
}

TTransferProgressForm::~TTransferProgressForm()
{
    if (g_current == this)
        g_current = nullptr;
}

TTransferProgressForm *TTransferProgressForm::Current()
{
    return g_current;
}

void TTransferProgressForm::SetText(const QString &text)
{
    TextLabel->setText(text);
}

QString TTransferProgressForm::Text() const
{
    return TextLabel->text();
}

void TTransferProgressForm::SetRange(std::int64_t size)
{
    m_size = size;
    if (size < 0) {
        // A 0..0 range turns the bar into a busy indicator; m_size stays negative, so SetPosition
        // ignores every count.
        ProgressBar->setRange(0, 0);
        return;
    }
    // The bar counts in int: large files count in units of several bytes.
    m_scale = 1;
    // Example: a 5,000,000,000-byte file exceeds 0x7FFFFFFF, so the scale becomes 1024 and the
    // range is 4,882,812.
    while (size / m_scale > 0x7FFFFFFF)
        m_scale *= 1024;
    ProgressBar->setRange(0, int(size / m_scale));
    ProgressBar->setValue(0);
}

void TTransferProgressForm::SetPosition(std::int64_t count)
{
    if (m_size < 0)
        return;
    // Clamping to the size holds the bar at its maximum if more bytes are reported than were
    // announced.
    ProgressBar->setValue(int(std::min(count, m_size) / m_scale));
}

void TTransferProgressForm::Post(std::int64_t count)
{
    // The newest count is stored before the check, so a queued update reads the latest value even
    // when several Posts came first.
    m_posted = count;
    // One queued update at a time, however fast the bytes come.
    if (m_postPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Clearing the flag before reading the count means a Post that arrives after this
            // point queues its own update instead of being lost.
            m_postPending = false;
            SetPosition(m_posted.load());
        },
        Qt::QueuedConnection);
}

void TTransferProgressForm::Cancel()
{
    // This guard makes OnCancel run at most once, whether it was reached from the button, Escape
    // or a close request.
    if (m_cancelled)
        return;
    m_cancelled = true;
    CancelButton->setEnabled(false);
    TextLabel->setText(QStringLiteral("Cancelling..."));
    if (OnCancel)
        OnCancel();
}

void TTransferProgressForm::reject()
{
    Cancel();
}

void TTransferProgressForm::closeEvent(QCloseEvent *event)
{
    // Only its owner closes it, when the transfer has ended.
    event->ignore();
    // A close request becomes a cancel request, while the window itself stays open.
    Cancel();
}
