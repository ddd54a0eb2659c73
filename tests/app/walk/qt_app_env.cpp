// The walk's application: on the X server the runner started (the test's
// environment names it), so that keys, the mouse, the window manager and
// the window titles are the real ones.
#include <QApplication>

#include "gui_app_env.h"

namespace {

const auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QApplication>);

} // namespace
