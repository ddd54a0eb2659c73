// Fonts and font metrics need a GUI application.
#include "gui_app_env.h"

namespace {
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);
}
