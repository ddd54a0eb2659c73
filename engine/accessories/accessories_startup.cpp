#include "engine/accessories/accessories_startup.h"

#include "engine/accessories/action_styles.h"
#include "engine/accessories/color_picker.h"
#include "engine/accessories/dialog_framework.h"
#include "engine/accessories/image_list.h"
#include "engine/accessories/rulers.h"
#include "engine/accessories/spell_coupling.h"
#include "engine/accessories/tool_combo.h"
#include "engine/accessories/tool_combo_embedable.h"
#include "engine/accessories/value_edit_embedable.h"

namespace verbora {

void VerboraAccessoriesStartup() {
    WPDialogsStartup();
    VerboraIconsStartup();
    VerboraRulersStartup();
    WPActionStylesStartup();
    VerboraToolCombosStartup();
    VerboraValueEditStartup();
    VerboraComboEmbedableStartup();
    WPPickersStartup();
    VerboraSpellCouplingStartup();
}

void VerboraAccessoriesShutdown() {
    VerboraSpellCouplingShutdown();
    WPPickersShutdown();
    VerboraComboEmbedableShutdown();
    VerboraValueEditShutdown();
    VerboraToolCombosShutdown();
    // The icon lists go first: they hold glyphs the action styles hand out.
    VerboraRulersShutdown();
    VerboraIconsShutdown();
    WPActionStylesShutdown();
    WPDialogsShutdown();
}

} // namespace verbora
