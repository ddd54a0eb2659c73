// The layout tests measure and paint with fonts: one GUI application for
// the whole program.
#include "gui_app_env.h"

namespace {
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);
}
