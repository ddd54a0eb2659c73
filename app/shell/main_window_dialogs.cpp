#include "app/shell/main_window_dialogs.h"

#include "engine/accessories/dialog_framework.h"
#include "engine/accessories/header_footer_manager.h"
#include "engine/accessories/paragraph_dialog.h"
#include "engine/accessories/tabs_dialog.h"
#include "engine/editor/rtf_edit.h"

namespace kesto {

using namespace verbora;

void InstallEngineDialogs(QObject* owner, TWPCustomRtfEdit* editor, TWPDialogCollection& dialogs) {
    // The paragraph dialog as the main window uses it: no tabs and no
    // control sheet, changes only on OK.
    auto* paragraph = new TWPParagraphPropDlg(owner);
    paragraph->AutoUpdate = true;
    paragraph->SetEditBox(editor);
    dialogs.SetParagraphDialog(paragraph);

    auto* tabs = new TWPTabDlg(owner);
    tabs->SetEditBox(editor);
    dialogs.SetTabDialog(tabs);

    // The header and footer manager stays open beside the editor.
    dialogs.SetManageHeaderFooter(new TWPManageHeaderFooterDlg(owner));
}

} // namespace kesto
