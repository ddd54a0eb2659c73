// The main window's answers to its editor's events: the page background,
// ruled lines and field texts while painting, check boxes and the choice
// menu of selection-text fields on a click, the keys, the status bar's
// context panel, and the image and text pop-up menus.
#include "app/shell/main_window.h"

#include "app/shell/page_background.h"
#include "engine/editor/rich_text.h"

#include <QAction>

namespace kesto {

using namespace verbora;

void TfrmText::BindEditorEvents() {
    BindPagePainting(FEditor, [this] {
        return FMenus.mnuLineatur && FMenus.mnuLineatur->isChecked();
    });
}

} // namespace kesto
