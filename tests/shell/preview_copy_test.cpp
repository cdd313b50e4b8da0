// F9 where the copy of the unsaved text cannot be made (a folder the user
// cannot write): the preview says plainly that it cannot start, which folder
// and why, and the program goes on as it was.
#include "common/MainFormFixture.h"

#include "editor/CustomVeEdit.h"
#include "shell/ActiveProject.h"

#include <QAction>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

namespace preview_copy_test {

namespace {

// A folder that takes no new file: for the superuser a small memory file
// system mounted there and made read-only once the document is in it; for
// another user the folder's write bit taken away.
class TClosedFolder
{
public:
    explicit TClosedFolder(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        if (::geteuid() == 0) {
            if (::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=65536") != 0)
                Refused = QString::fromLocal8Bit(std::strerror(errno));
            else
                m_mounted = true;
        }
    }
    ~TClosedFolder()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
        ::chmod(m_folder.constData(), 0700);
    }
    void Close()
    {
        if (m_mounted)
            ::mount("tmpfs", m_folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
        else
            ::chmod(m_folder.constData(), 0500);
    }
    QString Refused;

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

class PreviewCopy : public MainFormFixture
{
protected:
    void TearDown() override
    {
        ActiveProject.Mode = m_mode;
        MainFormFixture::TearDown();
    }
    THttpServerMode m_mode = ActiveProject.Mode;
};

} // namespace

TEST_F(PreviewCopy, AFolderThatTakesNoCopySaysWhyThePreviewCannotStart)
{
    const QString folder = FilesPath() + QStringLiteral("/closed");
    ASSERT_TRUE(QDir().mkpath(folder));
    TClosedFolder closed(folder);
    ASSERT_TRUE(closed.Refused.isEmpty()) << closed.Refused.toStdString();
    const QString page = WriteFile(QStringLiteral("closed/form.php"), "<?php echo 1;\n");
    closed.Close();
    CreateForm();
    // Run as a file: no server stands between the preview and its copy.
    ActiveProject.Mode = hsmNone;
    TEditorForm *form = Form->LoadFile(page);
    ASSERT_NE(form, nullptr);
    form->Editor->SetCaretXY(BufferCoord(1, 1));
    form->Editor->SetSelTextExternal(QStringLiteral("// unsaved\n"));
    Messages.clear();
    for (QAction *preview : {Form->acInternalPreview, Form->acExternalPreview}) {
        SCOPED_TRACE(preview->objectName().toStdString());
        Messages.clear();
        preview->trigger();
        const QStringList errors = MessagesOf(TMessageKind::mkError);
        ASSERT_EQ(errors.size(), 1) << Messages.size();
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("The preview cannot start."))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QStringLiteral("\"%1\"").arg(folder))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QStringLiteral("form~tmp~.php"))) << errors[0].toStdString();
        // The window is as it was: no full-window view, the text unsaved.
        EXPECT_FALSE(Form->KioskMode());
        EXPECT_TRUE(form->Editor->Modified());
    }
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/form~tmp~.php")));
}

} // namespace preview_copy_test
