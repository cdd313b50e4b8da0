// Every print test program runs inside one QApplication: printing needs fonts
// and the print support module.
#include "common/GuiTestEnvironment.h"

#include <QApplication>

namespace {
[[maybe_unused]] const ::testing::Environment *const kGuiEnvironment =
    ::testing::AddGlobalTestEnvironment(new TGuiTestEnvironment<QApplication>("vantora_print_tests"));
} // namespace
