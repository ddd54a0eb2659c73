// The layout tests measure and paint with fonts: one GUI application for
// the whole program (a widget application: in-place editors make window
// controls).
#include "gui_app_env.h"

#include <QApplication>

namespace {
const auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QApplication>);
}
