// Every controls test program runs inside one QApplication.
#include "common/GuiTestEnvironment.h"

#include <QApplication>

namespace {
[[maybe_unused]] const ::testing::Environment *const kGuiEnvironment =
    ::testing::AddGlobalTestEnvironment(new TGuiTestEnvironment<QApplication>("vantora_controls_tests"));
} // namespace
