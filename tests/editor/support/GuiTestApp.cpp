// Every editor test program runs inside one QApplication on the offscreen
// platform.
#include <QApplication>

#include <gtest/gtest.h>

namespace {

class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Offscreen is chosen only when no platform is set, so a platform named in the environment
        // still wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static, because QApplication requires argc and argv to stay valid for its whole
        // lifetime.
        static int argc = 1;
        static char name[] = "vantora_editor_tests";
        static char *argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication *m_app = nullptr;
};

// Registered during static initialisation; gtest owns the environment and calls SetUp before the
// first test.
[[maybe_unused]] const ::testing::Environment *const kGuiEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace
