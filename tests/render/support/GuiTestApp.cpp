// Every render test program runs inside one QGuiApplication: painting needs
// fonts and images, never widgets.
#include "common/GuiTestEnvironment.h"

#include <QGuiApplication>

namespace {
[[maybe_unused]] const ::testing::Environment *const kGuiEnvironment =
    ::testing::AddGlobalTestEnvironment(new TGuiTestEnvironment<QGuiApplication>("vantora_render_tests"));
} // namespace
