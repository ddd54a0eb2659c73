#include "engine/accessories/accessories_startup.h"

#include "engine/accessories/action_styles.h"
#include "engine/accessories/dialog_framework.h"
#include "engine/accessories/image_list.h"
#include "engine/accessories/spell_coupling.h"
#include "engine/accessories/tool_bar.h"
#include "engine/accessories/value_edit_embedable.h"

namespace verbora {

void VerboraAccessoriesStartup() {
    WPDialogsStartup();
    VerboraIconsStartup();
    WPActionStylesStartup();
    WPToolbarStartup();
    VerboraValueEditStartup();
    VerboraSpellCouplingStartup();
}

void VerboraAccessoriesShutdown() {
    VerboraSpellCouplingShutdown();
    VerboraValueEditShutdown();
    WPToolbarShutdown();
    // The icon lists go first: they hold glyphs the action styles hand out.
    VerboraIconsShutdown();
    WPActionStylesShutdown();
    WPDialogsShutdown();
}

} // namespace verbora
