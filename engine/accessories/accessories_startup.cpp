#include "engine/accessories/accessories_startup.h"

#include "engine/accessories/action_styles.h"
#include "engine/accessories/color_picker.h"
#include "engine/accessories/dialog_framework.h"
#include "engine/accessories/image_list.h"
#include "engine/accessories/report_bands_dialog.h"
#include "engine/accessories/rulers.h"
#include "engine/accessories/spell_coupling.h"
#include "engine/accessories/tool_bar.h"
#include "engine/accessories/tool_combo.h"
#include "engine/accessories/tool_combo_embedable.h"
#include "engine/accessories/value_edit_embedable.h"

namespace verbora {

void VerboraAccessoriesStartup() {
    WPDialogsStartup();
    VerboraIconsStartup();
    VerboraRulersStartup();
    WPActionStylesStartup();
    // The combo boxes chain into the language hook first, the toolbar
    // after them: the toolbar's hints are done first, then the boxes'.
    VerboraToolCombosStartup();
    WPToolbarStartup();
    VerboraValueEditStartup();
    VerboraComboEmbedableStartup();
    WPPickersStartup();
    VerboraSpellCouplingStartup();
    WPReportBandsDialogStartup();
}

void VerboraAccessoriesShutdown() {
    WPReportBandsDialogShutdown();
    VerboraSpellCouplingShutdown();
    WPPickersShutdown();
    VerboraComboEmbedableShutdown();
    VerboraValueEditShutdown();
    WPToolbarShutdown();
    VerboraToolCombosShutdown();
    // The icon lists go first: they hold glyphs the action styles hand out.
    VerboraRulersShutdown();
    VerboraIconsShutdown();
    WPActionStylesShutdown();
    WPDialogsShutdown();
}

} // namespace verbora
