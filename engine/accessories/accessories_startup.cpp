#include "engine/accessories/accessories_startup.h"

#include "engine/accessories/action_styles.h"
#include "engine/accessories/dialog_framework.h"

namespace verbora {

void VerboraAccessoriesStartup() {
    WPDialogsStartup();
    WPActionStylesStartup();
}

void VerboraAccessoriesShutdown() {
    WPActionStylesShutdown();
    WPDialogsShutdown();
}

} // namespace verbora
