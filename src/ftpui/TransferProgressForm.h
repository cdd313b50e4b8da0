#pragma once
// The small window shown during an FTP transfer: a text line, a progress bar
// and a Cancel button. It stays on top and keeps the program's other windows
// disabled while it is shown (application modal), without blocking: the
// transfer runs on a worker thread and the event loop goes on.
//
// The worker reports progress through Post (from any thread); the bar
// follows on the user-interface thread. Cancel calls OnCancel once.

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TTransferProgressForm : public QDialog
{
public:
    explicit TTransferProgressForm(QWidget *parent = nullptr);
    ~TTransferProgressForm() override;

    void SetText(const QString &text);
    QString Text() const;
    // The bar's range; a negative size shows a busy bar.
    void SetRange(std::int64_t size);
    void SetPosition(std::int64_t count);
    // From any thread: the bytes transferred so far.
    void Post(std::int64_t count);

    std::function<void()> OnCancel;
    bool Cancelled() const { return m_cancelled; }

    QLabel *TextLabel = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *CancelButton = nullptr;

    // The one progress window that is shown, or null.
    static TTransferProgressForm *Current();

protected:
    void reject() override; // Escape cancels too
    void closeEvent(QCloseEvent *event) override;

private:
    void Cancel();

    std::int64_t m_size = 0;
    int m_scale = 1;
    bool m_cancelled = false;
    std::atomic<bool> m_postPending{false};
    std::atomic<std::int64_t> m_posted{0};
};
