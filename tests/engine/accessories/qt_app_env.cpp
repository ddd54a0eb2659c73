// One application for every accessories test; dialogs and forms are
// widgets, so it is a QApplication.
#include "gui_app_env.h"

#include <QApplication>

namespace {

const auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QApplication>);

} // namespace
