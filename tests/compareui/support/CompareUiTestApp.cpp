// The compare window tests run inside one application object.
#include "common/GuiTestEnvironment.h"

#include <QApplication>

namespace {
[[maybe_unused]] const ::testing::Environment *const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TGuiTestEnvironment<QApplication>("vantora_compareui_tests"));
} // namespace
