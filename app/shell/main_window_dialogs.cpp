#include "app/shell/main_window_dialogs.h"

#include "engine/accessories/border_dialog.h"
#include "engine/accessories/bullet_dialog.h"
#include "engine/accessories/dialog_framework.h"
#include "engine/accessories/header_footer_manager.h"
#include "engine/accessories/insert_table_dialog.h"
#include "engine/accessories/one_style_dialog.h"
#include "engine/accessories/page_setup_dialog.h"
#include "engine/accessories/paragraph_dialog.h"
#include "engine/accessories/style_list_dialog.h"
#include "engine/accessories/symbol_dialog.h"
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

    // Borders and shading: the component with its own target, "Selection"
    // (the paragraph or the cell at the cursor when nothing is selected).
    auto* borders = new TWPParagraphBorderDlgEx(owner);
    borders->SetEditBox(editor);
    dialogs.SetBorderDialog(borders);

    auto* tabs = new TWPTabDlg(owner);
    tabs->SetEditBox(editor);
    dialogs.SetTabDialog(tabs);

    // The page setup: its options come with the menu's parameter words.
    auto* page = new TWPPagePropDlg(owner);
    page->SetEditBox(editor);
    dialogs.SetPageDialog(page);

    // The symbol window stays open on top of the window while the user
    // inserts characters ("modeless,okbutton" from the menu).
    auto* symbol = new TWPSymbolDlgEx(owner);
    symbol->UseOKButton = true;
    symbol->Modal = false;
    symbol->SetEditBox(editor);
    dialogs.SetInsertSymbol(symbol);

    // The bullets and numbering gallery with every tab.
    auto* bullets = new TWPBulletDlg(owner);
    bullets->SetEditBox(editor);
    dialogs.SetBulletAndOutlineDialog(bullets);

    // The header and footer manager stays open beside the editor.
    dialogs.SetManageHeaderFooter(new TWPManageHeaderFooterDlg(owner));

    // The style definition: the editor's "new style" and "edit style"
    // requests; its format menu opens this collection's dialogs.
    auto* style = new TWPOneStyleDlg(owner);
    style->SetEditBox(editor);
    dialogs.SetStyleDialog(style);

    // The style list of the format menu: no value list, ".css" names
    // written as CSS, and paragraphs keep their own formatting on OK.
    auto* styleList = new TWPStyleDlg(owner);
    styleList->ShowValueList = false;
    styleList->SaveCSSAsWPCSS = false;
    styleList->OverwriteAttr = false;
    styleList->SetEditBox(editor);
    dialogs.SetStylesheetDialog(styleList);

    auto* table = new TWPTableDlg(owner);
    table->SetEditBox(editor);
    dialogs.SetTableDialog(table);
}

} // namespace kesto
