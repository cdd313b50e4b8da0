// One file by its many names: a document's name keeps its links, and two
// names are one document when they lead to one file at the time of the look
// (device and inode); a name where nothing is matches only its own clean
// absolute spelling.
#include "platform/SameFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace same_file_test {

namespace {

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(SameFileTest, ADocumentsNameKeepsItsLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/real")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/real"), root + QStringLiteral("/linked")));
    Write(root + QStringLiteral("/real/a.php"), "a");
    EXPECT_EQ(DocumentFileName(root + QStringLiteral("/linked/./x/../a.php")), root + QStringLiteral("/linked/a.php"));
    EXPECT_EQ(DocumentFileName(root + QStringLiteral("//linked/a.php")), root + QStringLiteral("/linked/a.php"));
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));
    EXPECT_EQ(DocumentFileName(QStringLiteral("linked/a.php")), root + QStringLiteral("/linked/a.php"));
    ASSERT_TRUE(QDir::setCurrent(current));
    EXPECT_EQ(DocumentFileName(QString()), QString());
}

TEST(SameFileTest, NamesAreOneDocumentWhenTheyLeadToOneFileNow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    const auto at = [&](const char *name) { return root + u'/' + QString::fromLatin1(name); };
    ASSERT_TRUE(QDir().mkpath(at("sub")));
    Write(at("a.php"), "a");
    Write(at("A.php"), "other");
    Write(at("b.php"), "a");
    ASSERT_TRUE(QFile::link(at("a.php"), at("sub/link.php")));
    ASSERT_TRUE(QFile::link(at("sub"), at("folder-link")));
    ASSERT_TRUE(QFile::link(at("gone.php"), at("dangling.php")));
    ASSERT_EQ(::link(QFile::encodeName(at("a.php")).constData(), QFile::encodeName(at("hard.php")).constData()), 0);

    const struct {
        const char *first;
        const char *second;
        bool same;
    } cases[] = {
        {"a.php", "a.php", true},
        {"a.php", "sub/../a.php", true},
        {"a.php", "sub/link.php", true}, // a link and its target
        {"sub/link.php", "folder-link/link.php", true},
        {"a.php", "hard.php", true},    // two hard links
        {"a.php", "A.php", false},      // names differing in case
        {"a.php", "b.php", false},      // the same bytes, another file
        {"none.php", "none.php", true}, // nothing there: by name
        {"none.php", "sub/../none.php", true},
        {"none.php", "other.php", false},
        {"none.php", "a.php", false},
        {"dangling.php", "gone.php", false}, // a link to nothing is its own name
        {"dangling.php", "sub/../dangling.php", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_EQ(SameDocumentFile(at(c.first), at(c.second)), c.same);
        EXPECT_EQ(SameDocumentFile(at(c.second), at(c.first)), c.same);
    }
    EXPECT_FALSE(SameDocumentFile(QString(), QString()));
    EXPECT_FALSE(SameDocumentFile(at("a.php"), QString()));

    // At the time of the look: a link turned to another file leads there now.
    ASSERT_TRUE(QFile::remove(at("sub/link.php")));
    ASSERT_TRUE(QFile::link(at("b.php"), at("sub/link.php")));
    EXPECT_FALSE(SameDocumentFile(at("a.php"), at("sub/link.php")));
    EXPECT_TRUE(SameDocumentFile(at("b.php"), at("sub/link.php")));

    // The file's id, by name and in an open folder, follows the link.
    const int folder = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    EXPECT_EQ(FileIdAt(folder, "sub/link.php"), FileIdOf(at("b.php")));
    EXPECT_EQ(FileIdAt(folder, "hard.php"), FileIdOf(at("a.php")));
    EXPECT_FALSE(FileIdAt(folder, "dangling.php"));
    ::close(folder);
    EXPECT_FALSE(FileIdOf(at("none.php")));
}

} // namespace same_file_test
