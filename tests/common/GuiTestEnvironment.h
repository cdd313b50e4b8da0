#pragma once
// One application object of type App for a whole test program, on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise. A support file of
// each test folder registers it once:
//   const auto *env = ::testing::AddGlobalTestEnvironment(new TGuiTestEnvironment<QApplication>("name"));

#include <gtest/gtest.h>

#include <QByteArray>

template <typename App>
class TGuiTestEnvironment : public ::testing::Environment
{
public:
    explicit TGuiTestEnvironment(const char *programName) : m_name(programName) {}

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_argv[0] = m_name.data();
        m_app = new App(m_argc, m_argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QByteArray m_name;
    int m_argc = 1;
    char *m_argv[2] = {nullptr, nullptr};
    App *m_app = nullptr;
};
