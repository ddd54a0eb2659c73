#include "engine/accessories/accessories_startup.h"

#include "engine/accessories/action_styles.h"
#include "engine/accessories/dialog_framework.h"
#include "engine/accessories/spell_coupling.h"
#include "engine/accessories/value_edit_embedable.h"

namespace verbora {

void VerboraAccessoriesStartup() {
    WPDialogsStartup();
    WPActionStylesStartup();
    VerboraValueEditStartup();
    VerboraSpellCouplingStartup();
}

void VerboraAccessoriesShutdown() {
    VerboraSpellCouplingShutdown();
    VerboraValueEditShutdown();
    WPActionStylesShutdown();
    WPDialogsShutdown();
}

} // namespace verbora
