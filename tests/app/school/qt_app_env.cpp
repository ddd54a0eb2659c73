// One widget application for every school test: the dialogs need it.
#include <QApplication>

#include "gui_app_env.h"

namespace {

const auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QApplication>);

} // namespace
