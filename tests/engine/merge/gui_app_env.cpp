// The PDF export paints text on Qt's PDF writer: fonts need a GUI
// application; the report field menu is a widget, so it is a widget
// application.
#include "gui_app_env.h"

#include <QApplication>

namespace {
const auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QApplication>);
}
