// Every shell test program runs inside the program's own application object
// on the offscreen platform.
#include "shell/VantoraApplication.h"

#include <gtest/gtest.h>

namespace {

class ShellEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "vantora_shell_tests";
        static char *argv[] = {name, nullptr};
        m_app = new TVantoraApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    TVantoraApplication *m_app = nullptr;
};

[[maybe_unused]] const ::testing::Environment *const kShellEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

} // namespace
