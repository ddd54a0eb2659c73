/*
 * Links the shell's form interfaces to the school dialogs. One call stores a factory for each
 * editor form in the registry that KtForms() returns, and a dialog is built only when its factory
 * is called.
 */
#include "app/school/editor_forms_registry.h"

#include "app/school/checkbox_table_dialog.h"
#include "app/school/cloze_dialog.h"
#include "app/school/editor_dialogs.h"
#include "app/school/grade_table_dialog.h"
#include "app/school/letterhead_editor.h"
#include "app/school/watermark_dialog.h"
#include "app/shell/school_forms.h"

namespace kesto {

namespace {

// Base is the interface the caller works with, Form the dialog that is built. The caller owns the
// result through the unique_ptr, even though the owner widget is handed to the dialog as well.
template <class Base, class Form> TKtFormFactory<Base> Make() {
    return [](QWidget* owner) -> std::unique_ptr<Base> { return std::make_unique<Form>(owner); };
}

} // namespace

void RegisterEditorForms() {
    TKtFormFactories& forms = KtForms();
    forms.RTFVariableSet = Make<TKtRTFVariableSetForm, TfrmKtWPRTFVariableSet>();
    forms.EditorOptions = Make<TKtOptionsForm, TfrmKtVUVOptions>();
    forms.Hyperlink = Make<TKtHyperlinkForm, TfrmKtVUVHyperlink>();
    forms.Absatzkontrolle = Make<TKtEditorForm, TfrmKtVUVAbsatzkontrolle>();
    forms.Watermark = Make<TKtEditorForm, TfrmKtVUVWatermark>();
    forms.NotentabelleInsert = Make<TKtEditorForm, TfrmKtVUVNotentabelleInsert>();
    forms.TabelleAnkreuzfelder = Make<TKtEditorForm, TfrmKtVUVTabelleAnkreuzfelder>();
    forms.Briefkopf = Make<TKtEditorForm, TfrmBriefkopf>();
    forms.Lueckentext = Make<TKtLueckentextForm, TfrmLueckentext>();
    forms.Tabelleneigenschaften = Make<TKtTablePropertiesForm, TfrmKtVUVTabelleneigenschaften>();
}

} // namespace kesto
