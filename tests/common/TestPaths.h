#pragma once
// Where a test (or a benchmark) finds the checkout's files and the programs
// the build made.
// The build gives them relative to the test program's folder (so that a test
// compiles to the same object in every clone of the same commit, and a
// compiler cache serves one clone what another compiled); these resolve them
// against the running program.

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace test_paths {

inline QString FromProgramFolder(const char *relative)
{
    static const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    return QDir::cleanPath(folder + QLatin1Char('/') + QString::fromUtf8(relative));
}

inline QString Join(const QString &folder, const QString &relative)
{
    return relative.isEmpty() ? folder : folder + QLatin1Char('/') + relative;
}

} // namespace test_paths

// A file or folder of the checkout, e.g. SourcePath("data/notfound.html");
// the checkout's root without an argument.
inline QString SourcePath(const QString &relative = {})
{
    return test_paths::Join(test_paths::FromProgramFolder(VANTORA_SOURCE_FROM_PROGRAM), relative);
}

#ifdef VANTORA_FIXTURES_FROM_PROGRAM
// A file or folder of the test folder's fixtures.
inline QString FixturePath(const QString &relative = {})
{
    return test_paths::Join(test_paths::FromProgramFolder(VANTORA_FIXTURES_FROM_PROGRAM), relative);
}
#endif

#ifdef VANTORA_PROGRAM_FROM_PROGRAM
// The program itself, as the build made it.
inline QString ProgramPath() { return test_paths::FromProgramFolder(VANTORA_PROGRAM_FROM_PROGRAM); }
#endif

#ifdef VANTORA_HELPER_FROM_PROGRAM
// The platform tests' helper program.
inline QString PlatformHelperPath() { return test_paths::FromProgramFolder(VANTORA_HELPER_FROM_PROGRAM); }
#endif
