// One application for the spell tests: the dialogs and the menu are widgets.
#include "gui_app_env.h"

#include <QApplication>

namespace {

const auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QApplication>);

} // namespace
