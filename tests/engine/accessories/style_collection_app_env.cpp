// The accessories are widgets bound to editor windows: their tests need a
// QApplication. Another test file of this folder may register one as well;
// the first environment makes it and the others find it there.
#include "gui_app_env.h"

#include <QApplication>

namespace {

const auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QApplication>);

} // namespace
