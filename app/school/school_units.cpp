/*
 * Connects the school units to the rest of the program by filling shared tables of callable
 * entries. RegisterSchoolUnits stores the start-up and shut-down functions without running them,
 * then fills the text-module commands and registers the field dialogs and editor forms. The
 * text-module entries look the store up at each call, so registration can come before the store
 * exists.
 */
#include "app/school/school_units.h"

#include "app/school/checkbox_table_dialog.h"
#include "app/school/editor_forms_registry.h"
#include "app/school/field_dialogs.h"
#include "app/school/school_data.h"
#include "app/school/tb_table_window.h"
#include "app/school/text_module_dialogs.h"
#include "app/school/text_modules.h"
#include "app/shell/app_units.h"
#include "app/shell/data_module.h"
#include "app/shell/school_interface.h"

namespace kesto {

namespace {

// The main window's text-module commands, answered by the one store; with
// no store (before start-up, after shut-down) they answer nothing.
void FillTextModuleInterface() {
    TKtTextModuleInterface& m = KtTextModules();
    m.GetTB = [] {
        TKtTextbausteine* store = KtTextbausteine();
        return store ? store->GetTB().Text : QString();
    };
    m.GetTBFromCode = [](const QString& code) {
        TKtTextbausteine* store = KtTextbausteine();
        return store ? store->GetTBFromCode(code) : QString();
    };
    m.GetTBTextFromTable = [](bool trim) {
        TKtTextbausteine* store = KtTextbausteine();
        return store ? store->GetTBTextFromTable(trim) : QString();
    };
    // A number in `collection` chooses the new module's collection, `group`
    // is its subject area; after saving they tell what was stored.
    m.DLGTBNewFromText = [](QWidget* owner, const QString& text, QString& code, QString& collection,
                            QString& group) {
        TKtTextbausteine* store = KtTextbausteine();
        if (!store) return false;
        bool ok = false;
        // "12" selects collection 12; an empty text, "0" or a word leaves the store's current
        // collection in force.
        const int n = collection.toInt(&ok);
        // The chosen collection holds for this dialog only. The old one is put back on both ways
        // out, after an exception too, or later calls would work in the wrong collection.
        const int32_t before = store->ASammlungID;
        if (ok && n > 0) store->ASammlungID = n;
        bool saved = false;
        try {
            saved = store->DLGTBNewFromText(code, text, group, 0, false, owner);
        } catch (...) {
            store->ASammlungID = before;
            throw;
        }
        store->ASammlungID = before;
        // The store's ABaustein is read only after a successful save.
        if (saved) {
            code = store->ABaustein.Code;
            collection = QString::number(store->ABaustein.SammlungID);
            group = store->ABaustein.Bereich;
        }
        return saved;
    };
    m.ShowTBTable = [](QWidget* owner) { return ShowTBTable(owner); };
    m.TBSelect = []() -> QWidget* { return TfrmTBSelect::Current(); };
}

} // namespace

void RegisterSchoolUnits() {
    TKtUnitEntries& e = KtUnitEntries();
    e.ZeugnisStartup = [] { ZeugnisStartup(); };
    e.ZeugnisShutdown = [] { ZeugnisShutdown(); };
    e.SchuleStartup = [] { SchuleStartup(); };
    e.SchuleShutdown = [] {
        SchuleShutdown();
        // Cleared after SchuleShutdown, so the name is still there while that runs.
        KtCheckBoxTableNameText().clear();
    };
    e.TextbausteineStartup = [] { TextbausteineStartup(); };
    e.TextbausteineShutdown = [] { TextbausteineShutdown(); };
    e.BriefStartup = [] { BriefStartup(); };
    e.BriefShutdown = [] { BriefShutdown(); };
    // The store is looked up when the setup is called, and without one nothing happens.
    SetTextModuleSetup([] {
        if (TKtTextbausteine* store = KtTextbausteine()) store->Setup();
    });
    FillTextModuleInterface();
    RegisterFieldDialogs();
    RegisterEditorForms();
}

} // namespace kesto
