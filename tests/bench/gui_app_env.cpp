// The driver opens and exports through editors, which are widgets.
#include "gui_app_env.h"

#include <QApplication>

namespace {
const auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QApplication>);
}
