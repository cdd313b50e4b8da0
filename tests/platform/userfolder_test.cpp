/*
 * Checks the per-user configuration folder and the braced GUID text form against the real file
 * system and environment. Scoped TEnvironmentValue overrides point XDG_CONFIG_HOME and HOME at a
 * temporary directory, and the folder checks run in order, each later override stacking on the
 * earlier ones.
 */
#include "platform/Guid.h"
#include "platform/UserFolder.h"
#include "platform/VeError.h"

#include "common/QtPrint.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>

namespace userfolder_test {

namespace {

// Returns the permission bits, setuid, setgid and sticky included, or -1 when stat fails, so a
// missing folder never equals an expected mode.
int ModeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Sets an environment variable for the lifetime of the object.
class TEnvironmentValue
{
public:
    TEnvironmentValue(const char *name, const QByteArray &value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    // Objects are destroyed in reverse order, so stacked overrides of one name, as in the folder
    // test, unwind back to the first value.
    ~TEnvironmentValue()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

TEST(UserFolder, CreatedPrivateUnderTheConfigurationFolder)
{
    QTemporaryDir dir;
    // The base does not exist yet, so creation must make each missing level, and each must come
    // out 0700.
    const QString base = dir.filePath("missing/config");
    TEnvironmentValue xdg("XDG_CONFIG_HOME", QFile::encodeName(base));
    int error = 0;
    const QString path = CreateUserFolder(&error);
    EXPECT_EQ(path, base + "/Tallowmere/Vantora/");
    for (const QString &folder : {dir.filePath("missing"), base, base + "/Tallowmere", base + "/Tallowmere/Vantora"})
        EXPECT_EQ(ModeOf(folder), 0700) << folder.toStdString();

    // An existing folder is used as it is.
    ::chmod(QFile::encodeName(base + "/Tallowmere/Vantora").constData(), 0750);
    EXPECT_EQ(CreateUserFolder(), path);
    EXPECT_EQ(ModeOf(base + "/Tallowmere/Vantora"), 0750);

    // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
    TEnvironmentValue home("HOME", QFile::encodeName(dir.path()));
    TEnvironmentValue relative("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(UserFolderPath(), dir.path() + "/.config/Tallowmere/Vantora/");

    // A file in the way: no folder, and the reason.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Pointing the setting at a regular file makes creation beneath it fail with ENOTDIR.
    TEnvironmentValue blocked("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("blocked")));
    error = 0;
    EXPECT_EQ(CreateUserFolder(&error), QString());
    EXPECT_EQ(error, ENOTDIR);
}

TEST(Guid, RegistryFormRoundTripAndErrors)
{
    const QUuid id = CreateGUID();
    EXPECT_FALSE(id.isNull());
    const QString text = GUIDToString(id);
    // 38 characters: 32 hex digits, four hyphens and two braces.
    EXPECT_EQ(text.size(), 38);
    EXPECT_EQ(text, text.toUpper());
    EXPECT_EQ(StringToGUID(text), id);
    EXPECT_EQ(StringToGUID(text.toLower()), id);
    EXPECT_EQ(GUIDToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");

    // Each string is malformed in one way: empty, no digits, no braces, a non-hex digit, a wrong
    // separator, one digit too many, a leading space.
    for (const QString bad : {"", "{}", "0A1B2C3D-0000-0000-0000-000000000000",
                              "{0A1B2C3D-0000-0000-0000-00000000000G}", "{0A1B2C3D-0000-0000-0000_000000000000}",
                              "{0A1B2C3D-0000-0000-0000-0000000000000}", " {0A1B2C3D-0000-0000-0000-000000000000}"}) {
        try {
            StringToGUID(bad);
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid GUID value").arg(bad));
        }
    }
}

} // namespace userfolder_test
