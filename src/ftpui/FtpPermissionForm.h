#pragma once
// TFtpPermissionForm ("Access Permissions"): the nine read, write and execute
// boxes of a remote entry's mode for owner, group and others. The panel shows
// the mode in octal digits. The setuid, setgid and sticky bits of the mode it
// was given are kept: the boxes change only the nine permission bits.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class THeaderBand;

class TFtpPermissionForm : public QDialog
{
public:
    explicit TFtpPermissionForm(QWidget *parent = nullptr);

    // A mode 0 to 07777; anything else (-1: unknown) clears every box.
    void SetAccessMode(int mode);
    // The mode with the boxes' bits (and the special bits it was given).
    int GetAccessMode() const { return m_mode; }

    // The boxes in the order 0400, 0200, 0100, 040 ... 01.
    QCheckBox *Boxes[9] = {};
    QLabel *ModePanel = nullptr;
    QPushButton *ApplyButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    void DoChangePermission();

    int m_mode = 0;
};
