/*
 * Builds the permission dialog and keeps its mode in step with nine check boxes. The constructor
 * lays the boxes out three to a group and wires each toggle to DoChangePermission.
 * DoChangePermission rebuilds m_mode from the special bits already held plus the checked boxes,
 * and shows the result in octal. SetAccessMode clamps and loads a mode, setting the boxes with
 * their signals blocked, then recomputes once.
 */
#include "ftpui/FtpPermissionForm.h"

#include "controls/HeaderBand.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFtpPermissionForm::TFtpPermissionForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FtpPermissionForm"));
    setWindowTitle(QStringLiteral("Access Permissions"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(new THeaderBand(QStringLiteral("Access Permissions"),
                                      QStringLiteral("Who may read, write and execute the entry"), this));
    auto *groups = new QHBoxLayout;
    groups->setContentsMargins(8, 0, 8, 0);
    const char *const groupNames[] = {"Owner", "Group", "Public"};
    const char *const boxNames[] = {"Read", "Write", "Execute"};
    for (int g = 0; g < 3; ++g) {
        auto *group = new QGroupBox(QString::fromLatin1(groupNames[g]), this);
        auto *inner = new QVBoxLayout(group);
        for (int b = 0; b < 3; ++b) {
            auto *box = new QCheckBox(QString::fromLatin1(boxNames[b]), group);
            box->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(groupNames[g]), QLatin1String(boxNames[b])));
            inner->addWidget(box);
            // The index g*3+b selects bit 0400 >> index; for example Group Write is index 4, so
            // its bit is 0400 >> 4 = 020.
            Boxes[g * 3 + b] = box;
            connect(box, &QCheckBox::toggled, this, [this] { DoChangePermission(); });
        }
        groups->addWidget(group);
    }
    layout->addLayout(groups);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    ModePanel = new QLabel(QStringLiteral("0"), this);
    ModePanel->setObjectName(QStringLiteral("ModePanel"));
    ModePanel->setFrameShape(QFrame::Panel);
    ModePanel->setFrameShadow(QFrame::Sunken);
    ModePanel->setAlignment(Qt::AlignCenter);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    ApplyButton = new QPushButton(QStringLiteral("&Apply"), this);
    ApplyButton->setDefault(true);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ApplyButton, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(ModePanel, 1);
    bottom->addWidget(CancelButton);
    bottom->addWidget(ApplyButton);
    layout->addLayout(bottom);
}

void TFtpPermissionForm::SetAccessMode(int mode)
{
    // Anything outside 0 to 07777, including -1, becomes 0: every box is cleared and no special
    // bit is kept.
    if (mode < 0 || mode > 07777)
        mode = 0;
    // Only the setuid, setgid and sticky bits are kept here; the nine permission bits come back
    // from the boxes in DoChangePermission.
    m_mode = mode & 07000;
    for (int i = 0; i < 9; ++i) {
        // Without blocking, each setChecked would recompute from a half-loaded set of boxes; the
        // single call after the loop does the work once.
        const QSignalBlocker block(Boxes[i]);
        Boxes[i]->setChecked(mode & (0400 >> i));
    }
    DoChangePermission();
}

void TFtpPermissionForm::DoChangePermission()
{
    int mode = m_mode & 07000;
    for (int i = 0; i < 9; ++i)
        if (Boxes[i]->isChecked())
            mode |= 0400 >> i;
    m_mode = mode;
    // Example: 04755 shows as "4755", and a cleared mode shows "0".
    ModePanel->setText(QString::number(mode, 8));
}
