// Every shell test program runs inside the program's own application object.
#include "common/GuiTestEnvironment.h"
#include "shell/VantoraApplication.h"

namespace {
[[maybe_unused]] const ::testing::Environment *const kShellEnvironment =
    ::testing::AddGlobalTestEnvironment(new TGuiTestEnvironment<TVantoraApplication>("vantora_shell_tests"));
} // namespace
