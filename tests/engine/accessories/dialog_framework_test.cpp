/*
 * Drives dialog components and their forms through the calls an editor makes, then checks the
 * collection that turns a request from the editor into a call on one component. Many tests use a
 * TestDialog, which records in Last the state it ran under, so that what was lent for one call can
 * be told from what stays set afterwards. Where a form really runs modally, an action is queued
 * with OnNextModal before the call, because the call returns only once something has ended the
 * form. The order in which locals are declared matters too, as editors, components and collections
 * point to each other.
 */
#include "dialog_test_fixture.h"
#include "modal_dialogs.h"

#include "engine/accessories/dialog_framework.h"
#include "engine/editor/editor_environment.h"
#include "engine/editor/find_replace_dialogs.h"
#include "engine/editor/rich_text.h"
#include "engine/model/wp_messages.h"
#include "platform/wp_exception.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <typeinfo>

namespace verbora {
namespace {

using testing::DialogEditorFixture;
using testing::TestDialog;
using testing::TestDialogForm;

// The dialog unit's start-up (dialog font) for one test.
struct DialogsUnit {
    DialogsUnit() { WPDialogsStartup(); }
    // Shutdown sits in the destructor so that it also runs when a failed ASSERT returns from the
    // test early.
    ~DialogsUnit() {
        WPDialogsShutdown();
        WPConstsShutdown();
    }
};

// The same key is sent to a line edit, a button and the form itself, since a focused control could
// otherwise swallow Escape before the form sees it.
TEST(DialogFrameworkTest, EscapeInAnyControlClosesTheFormAsCancelled) {
    struct Case {
        const char* control;
        // A plain function pointer is enough because the lambdas capture nothing. It lets the
        // table name a control of a form that is only made later, once for each case.
        QWidget* (*pick)(TestDialogForm&);
    };
    const Case cases[] = {
        {"edit", [](TestDialogForm& f) -> QWidget* { return f.Edit; }},
        {"button", [](TestDialogForm& f) -> QWidget* { return f.Button; }},
        {"form", [](TestDialogForm& f) -> QWidget* { return &f; }},
    };
    for (const Case& c : cases) {
        auto form = MakeWPForm<TestDialogForm>(nullptr);
        // Starts at a value that is neither 0 nor 2, so the 2 expected below must have been
        // written while the form ran.
        form->aModalResult = 7;
        QWidget* target = c.pick(*form);
        // Has to be queued before exec(), which does not return until the form closes. The key
        // press goes to the picked control, not directly to the form.
        OnNextModal([target](QWidget*) { QTest::keyClick(target, Qt::Key_Escape); });
        const int result = form->exec();
        EXPECT_EQ(result, QDialog::Rejected) << c.control;
        // The two results use different numbers: exec() returns QDialog::Rejected, which is 0,
        // while the form's own aModalResult holds 2 for the same cancel.
        EXPECT_EQ(form->aModalResult, 2) << c.control;
        EXPECT_FALSE(form->isVisible()) << c.control;
    }
}

TEST(DialogFrameworkTest, LocalisationNameOfForms) {
    struct Case {
        const char* parent;
        const char* xmlName;
        const char* expected;
    };
    // The expected name is parent, slash, name. An empty _XMLName falls back to the object name,
    // so parent "Own" gives "Own/WPTabDialog", while "Tabs" replaces the object name altogether.
    const Case cases[] = {
        {nullptr, "", "VRBDlg/WPTabDialog"},
        {nullptr, "Tabs", "VRBDlg/Tabs"},
        {"", "", "WPTabDialog"},
        {"Own", "", "Own/WPTabDialog"},
    };
    for (const Case& c : cases) {
        TWPShadedForm form;
        form.setObjectName(QStringLiteral("WPTabDialog"));
        // Null and empty differ here. Null leaves the form's default parent alone, which yields
        // the "VRBDlg/" prefix; an empty string overwrites it and removes the slash as well.
        if (c.parent) form._XMLParent = QString::fromLatin1(c.parent);
        form._XMLName = QString::fromLatin1(c.xmlName);
        EXPECT_EQ(form.LocStringName(), QString::fromLatin1(c.expected));
    }
}

TEST(DialogFrameworkTest, FormsAreMadeInTheDialogFontAndShownInTheShowFont) {
    // Declared first and therefore destroyed last, after the form and the component have gone.
    DialogsUnit dialogs;
    TestDialog dlg(4, QStringLiteral("TWPTabDlg"));
    auto form = MakeWPForm<TestDialogForm>(&dlg);
    EXPECT_EQ(form->FWPCustomAttrDlg, &dlg);
    EXPECT_EQ(form->font().family(), QStringLiteral("Segoe UI"));
    // The pixel sizes below hold for 96 dpi only, so the test stops here on a screen with another
    // resolution.
    ASSERT_EQ(form->logicalDpiY(), 96);
    EXPECT_EQ(form->font().pixelSize(), 13);
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::white));
    QObject* shownWith = nullptr;
    // The handler must be in place before show(), which is what triggers it. The sender it
    // receives is the form, not the component.
    dlg.OnShowDialog = [&](QObject* sender) { shownWith = sender; };
    form->show();
    // Showing changes the family from Segoe UI to Tahoma but leaves the size at 13 pixels, so the
    // layout made beforehand still meets the same font height setting.
    EXPECT_EQ(form->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form->font().pixelSize(), 13);
    EXPECT_EQ(shownWith, form.get());
    EXPECT_EQ(form->aModalResult, 0);
    // The picture is only for looking at: neither mkpath nor save is checked, so an unwritable
    // directory does not fail the test.
    QDir().mkpath(QStringLiteral("/tmp/accessories_png"));
    form->grab().save(QStringLiteral("/tmp/accessories_png/test_form.png"));
}

TEST(DialogFrameworkTest, ShowNearWindowExecutesAtTheTopLevelFrame) {
    QWidget top;
    top.setGeometry(-8, -8, 1008, 708);
    auto* inner = new QWidget(&top);
    // The expected bounds are worked out from the frame, so this makes sure that no window
    // decoration has been added to the geometry.
    ASSERT_EQ(top.frameGeometry(), QRect(-8, -8, 1008, 708));
    struct Case {
        bool resize;
        QRect expected;
    };
    // With resize, the origin of -8 is raised to 0 and the size loses the same 8 pixels: 1008 - 8
    // = 1000 and 708 - 8 = 700, which keeps the right and bottom edges in place. Without resize,
    // width and height are passed as 0.
    for (const Case& c : {Case{true, QRect(0, 0, 1000, 700)}, Case{false, QRect(0, 0, 0, 0)}}) {
        TestDialog dlg(4, QStringLiteral("TWPTabDlg"));
        // The child widget is passed on purpose: the bounds have to come from its top-level
        // window, as inner was never given a geometry.
        EXPECT_TRUE(dlg.ShowNearWindow(inner, c.resize));
        EXPECT_TRUE(dlg.Last.HasXY);
        EXPECT_EQ(QRect(dlg.Last.X, dlg.Last.Y, dlg.Last.W, dlg.Last.H), c.expected) << c.resize;
        // The bounds belong to that call only.
        dlg.Execute();
        EXPECT_FALSE(dlg.Last.HasXY);
    }
    TestDialog dlg(4, QStringLiteral("TWPTabDlg"));
    dlg.Raise = true;
    // The bounds must be dropped even when Execute throws; otherwise the plain Execute below would
    // still see HasXY set.
    EXPECT_THROW(dlg.ExecuteAt(1, 2, 3, 4), std::runtime_error);
    dlg.Raise = false;
    dlg.Execute();
    EXPECT_FALSE(dlg.Last.HasXY);
    // Without a window it is a plain Execute.
    EXPECT_TRUE(dlg.ShowNearWindow(nullptr, true));
    EXPECT_FALSE(dlg.Last.HasXY);
}

TEST(DialogFrameworkTest, ExecuteParentedMakesTheFormAChildOfTheWindowForOneCall) {
    QWidget window;
    TestDialog dlg(4, QStringLiteral("TWPTabDlg"));
    QWidget* parentSeen = nullptr;
    // The parent is read while the form is being shown, because the form and its link to the
    // window last only for the call.
    dlg.OnShowDialog = [&](QObject* form) {
        parentSeen = static_cast<QWidget*>(form)->parentWidget();
    };
    DialogEditorFixture f;
    dlg.SetEditBox(f.edit.get());
    // Without this, Execute would return true straight after recording, and there would be no form
    // whose parent could be looked at.
    dlg.WithForm = true;
    OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    // False comes from the queued reject(), so it also shows that the form really ran.
    EXPECT_FALSE(dlg.ExecuteParented(&window));
    EXPECT_EQ(parentSeen, &window);
    EXPECT_EQ(dlg.ParentWindow(), nullptr);
}

TEST(DialogFrameworkTest, ExecuteForLendsTheEditorForOneCall) {
    DialogEditorFixture a, b;
    struct Case {
        const char* what;
        bool raise;
        bool modeless;
    };
    for (const Case& c : {Case{"modal", false, false}, Case{"raising", true, false},
                          Case{"modeless", false, true}}) {
        TestDialog dlg(4, QStringLiteral("TWPTabDlg"));
        dlg.SetEditBox(a.edit.get());
        dlg.Raise = c.raise;
        // No form is made in this test, so the flag alone decides whether the lent editor is put
        // back after the call.
        dlg.SetModeless(c.modeless);
        if (c.raise)
            EXPECT_THROW(dlg.ExecuteFor(b.edit.get(), QStringLiteral("new")), std::runtime_error);
        else
            EXPECT_TRUE(dlg.ExecuteFor(b.edit.get(), QStringLiteral("new")));
        // Execute fills Last before it throws, which is why these checks hold for the raising case
        // too.
        EXPECT_EQ(dlg.Last.EditBox, b.edit.get()) << c.what;
        EXPECT_EQ(dlg.Last.ExecuteForParams, QStringLiteral("new")) << c.what;
        EXPECT_EQ(dlg.Last.OnShowParams, QStringLiteral("new")) << c.what;
        // A modal call puts the former editor back, even when it ends in an exception. A modeless
        // call keeps the lent one, since such a dialog can go on working after the call has
        // returned.
        EXPECT_EQ(dlg.EditBox(), c.modeless ? b.edit.get() : a.edit.get()) << c.what;
        EXPECT_EQ(dlg.ExecuteForParams(), c.modeless ? QStringLiteral("new") : QString()) << c.what;
        // Unlike ExecuteForParams, this text is not put back: it still reads "new" after all three
        // calls.
        EXPECT_EQ(dlg.OnShowParams(), QStringLiteral("new")) << c.what;
    }
    // An object that is no editor: refused before anything changes.
    TestDialog dlg(4, QStringLiteral("TWPTabDlg"));
    dlg.SetEditBox(a.edit.get());
    QObject notAnEditor;
    // The parameter is a plain QObject, so a wrong type shows up only at run time, as
    // std::bad_cast. Runs staying at 0 proves that Execute was not reached.
    EXPECT_THROW(dlg.ExecuteFor(&notAnEditor, QStringLiteral("x")), std::bad_cast);
    EXPECT_EQ(dlg.Runs, 0);
    EXPECT_EQ(dlg.EditBox(), a.edit.get());
    EXPECT_TRUE(dlg.ExecuteForParams().isEmpty());
    EXPECT_TRUE(dlg.OnShowParams().isEmpty());
}

TEST(DialogFrameworkTest, EditBoxClearsWhenTheEditorGoes) {
    TestDialog dlg(4, QStringLiteral("TWPTabDlg"));
    {
        // The inner scope destroys the editor while the component lives on. The component must
        // then answer null and not keep a dangling pointer.
        DialogEditorFixture f;
        dlg.SetEditBox(f.edit.get());
        EXPECT_EQ(dlg.EditBox(), f.edit.get());
    }
    EXPECT_EQ(dlg.EditBox(), nullptr);
}

TEST(DialogFrameworkTest, ChangeCheckAndRefusalsPutTheModifiedFlagBack) {
    TestDialog without(4, QStringLiteral("TWPTabDlg"));
    // With no editor attached there is nothing to protect: the change is allowed and the
    // remembered modified state reads true.
    EXPECT_TRUE(without.MayChange());
    EXPECT_TRUE(without.OldModified());

    DialogEditorFixture f;
    TVerboraEnviroment* env = GlobalEditorEnvironment();
    ASSERT_NE(env, nullptr);
    struct Case {
        const char* what;
        bool readOnly, refuseOpen, accept;
        bool result, shown;
    };
    // The last two columns are the value Execute returns and whether a form gets as far as
    // running. A cancelled dialog is shown yet returns false, just like the two refusals.
    const Case cases[] = {
        {"read-only editor", true, false, false, false, false},
        {"environment refuses", false, true, false, false, false},
        {"cancelled", false, false, false, false, true},
        {"confirmed", false, false, true, true, true},
    };
    for (const Case& c : cases) {
        f.edit->SetReadonly(c.readOnly);
        // Each case starts unmodified, so a flag still set at the end can only come from the
        // handler or the queued action below.
        f.edit->SetModified(false);
        env->BeforeExecuteDialog = [&](void*, TWPCustomRtfEdit* e, bool& allow, QObject* form,
                                       QObject* dialog) {
            EXPECT_EQ(e, f.edit.get());
            EXPECT_NE(dynamic_cast<TestDialogForm*>(form), nullptr);
            EXPECT_NE(dynamic_cast<TestDialog*>(dialog), nullptr);
            // The handler's own change is taken back with the refusal.
            f.edit->SetModified(true);
            if (c.refuseOpen) allow = false;
        };
        TestDialog dlg(4, QStringLiteral("TWPTabDlg"));
        dlg.WithForm = true;
        dlg.SetEditBox(f.edit.get());
        // The count is expected to stay 0 even where a form runs, because that form is met by a
        // queued action. Only dialogs that nobody asked for would raise it.
        NoDialogGuard guard;
        if (c.shown)
            OnNextModal([&](QWidget* w) {
                // Something the dialog did before it ended.
                f.edit->SetModified(true);
                if (c.accept)
                    static_cast<QDialog*>(w)->accept();
                else
                    static_cast<QDialog*>(w)->reject();
            });
        EXPECT_EQ(dlg.Execute(), c.result) << c.what;
        EXPECT_EQ(guard.Shown, 0) << c.what;
        // Wherever the handler or the queued action set the flag, only an accepted dialog may keep
        // it. A refusal or a cancel puts back the false from the start of the case.
        EXPECT_EQ(f.edit->Modified(), c.accept) << c.what;
    }
    // The handler holds references to f and to the loop's case, so it must not stay installed once
    // they are gone.
    env->BeforeExecuteDialog = nullptr;
    f.edit->SetReadonly(false);
}

TEST(DialogFrameworkTest, CreateFormAndFreeMakesTheFormWithoutShowingIt) {
    DialogEditorFixture f;
    TestDialog dlg(4, QStringLiteral("TWPTabDlg"));
    dlg.WithForm = true;
    dlg.SetEditBox(f.edit.get());
    // These counters are static and run on from test to test, so only the difference is
    // meaningful.
    const int made = TestDialogForm::Made, freed = TestDialogForm::Freed;
    NoDialogGuard guard;
    dlg._CreateFormAndFree();
    EXPECT_EQ(TestDialogForm::Made, made + 1);
    EXPECT_EQ(TestDialogForm::Freed, freed + 1);
    EXPECT_EQ(guard.Shown, 0);
}

TEST(DialogFrameworkTest, ImplementsAnswersItsKindAndRaisesForAnother) {
    TestDialog tabs(4, QStringLiteral("TWPTabDlg"));
    EXPECT_TRUE(tabs.Implements(4));
    // Written as try and catch because the message matters as well as the type: it names the
    // component's own class, taken from ClassName(), and not the kind that was asked for.
    try {
        tabs.Implements(3);
        ADD_FAILURE() << "no exception";
    } catch (const kesto::platform::EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Wrong dialog type:TWPTabDlg"));
    }
}

// --- the collection ---------------------------------------------------------------

TEST(DialogCollectionTest, EachSlotTakesNilAndItsOwnKindOnly) {
    TWPDialogCollection collection;
    TestDialog tabs(wpdkTabDialog, QStringLiteral("TWPTabDlg"));
    // Slot numbers start at 1 and include kDialogKindCount itself.
    for (int id = 1; id <= kDialogKindCount; ++id) {
        TestDialog own(id, QStringLiteral("TOwn"));
        collection.SetSlot(id, &own);
        EXPECT_EQ(collection.Slot(id), &own) << id;
        // The tab component fits its own slot, so the refusal can be tested only on the others.
        if (id != wpdkTabDialog) {
            try {
                collection.SetSlot(id, &tabs);
                ADD_FAILURE() << id;
            } catch (const kesto::platform::EWPException& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Wrong dialog type:TWPTabDlg")) << id;
            }
            // The refusal must come before the assignment, leaving the previous component in its
            // slot.
            EXPECT_EQ(collection.Slot(id), &own) << id;
        }
        // Besides testing that null is accepted, this empties the slot before own goes out of
        // scope at the end of the round.
        collection.SetSlot(id, nullptr);
        EXPECT_EQ(collection.Slot(id), nullptr) << id;
    }
    collection.SetTabDialog(&tabs);
    EXPECT_EQ(collection.TabDialog(), &tabs);
}

TEST(DialogCollectionTest, ARemovedComponentLeavesOnlyItsSlot) {
    TWPDialogCollection collection;
    auto table = std::make_unique<TestDialog>(wpdkTableDialog, QStringLiteral("TWPTableDlg"));
    TestDialog formula(wpdkFormulaDialog, QStringLiteral("TWPFormulaDlg"));
    collection.SetTableDialog(table.get());
    collection.SetFormulaDialog(&formula);
    // Destroying a component has to clear the collection's pointer to it, while the neighbouring
    // slot stays filled.
    table.reset();
    EXPECT_EQ(collection.TableDialog(), nullptr);
    EXPECT_EQ(collection.FormulaDialog(), &formula);
}

TEST(DialogCollectionTest, TheEditorOpensEachKindThroughItsSlot) {
    struct Case {
        TWPCustomRtfEditDialog kind;
        int slot;
        const char* expected;
    };
    // Some kinds share a slot and are told apart by the parameter alone. Of the text "abc" passed
    // in below, only find and replace hand anything on, as "@@<FIND>@@=abc" and "=abc"; the rest
    // get a fixed word or an empty string.
    const Case cases[] = {
        {wpdiaSaveAsPDF, wpdkSaveAsPDF, ""},
        {wpdiaSpellCheck, wpdkSpellCheck, ""},
        {wpdiaThesaurus, wpdkThesaurus, ""},
        {wpdiaFind, wpdkSearchReplace, "@@<FIND>@@=abc"},
        {wpdiaReplace, wpdkSearchReplace, "=abc"},
        {wpdiaEditCurrentStyle, wpdkStyleDialog, "edit"},
        {wpdiaCreateNewStyle, wpdkStyleDialog, "new"},
        {wpdiaEditStyleSheet, wpdkStylesheetDialog, ""},
        {wpdiaSpellCheckSetup, wpdkSpellCheckConfigure, ""},
        {wpdiaPageSetup, wpdkPageDialog, ""},
        {wpdiaTabstops, wpdkTabDialog, ""},
        {wpdiaSectionPageSetup, wpdkPageDialog, "@SECT@"},
        {wpdiaInsertSymbol, wpdkInsertSymbol, ""},
        {wpdiaManageHeaderFooter, wpdkManageHeaderFooter, ""},
        {wpdiaBulletOutline, wpdkBulletAndOutlineDialog, ""},
        {wpdiaBorders, wpdkBorderDialog, ""},
        {wpdiaParagraphProp, wpdkParagraphDialog, ""},
        {wpdiaPreview, wpdkPreviewDialog, ""},
        {wpdiaReportBands, wpdkReportBandsDialog, ""},
        {wpdiaFormula, wpdkFormulaDialog, ""},
        {wpdiaTable, wpdkTableDialog, ""},
    };
    // Declared before the collection, so the editor outlives it and has to be detached at the end
    // of the test.
    DialogEditorFixture f;
    TWPDialogCollection collection;
    f.edit->SetWPDialogCollection(&collection);
    std::vector<std::unique_ptr<TestDialog>> components;
    for (int id = 1; id <= kDialogKindCount; ++id) {
        components.push_back(std::make_unique<TestDialog>(id, QStringLiteral("TSlot")));
        collection.SetSlot(id, components.back().get());
    }
    for (const Case& c : cases) {
        for (auto& s : components)
            s->Runs = 0;
        EXPECT_TRUE(f.edit->OpenDialog(c.kind, QStringLiteral("abc"))) << c.kind;
        // Slots count from 1 and the vector from 0, so slot 1 is components[0].
        TestDialog* slot = components[size_t(c.slot - 1)].get();
        EXPECT_EQ(slot->Runs, 1) << c.kind;
        EXPECT_EQ(slot->Last.EditBox, f.edit.get()) << c.kind;
        EXPECT_EQ(slot->Last.ExecuteForParams, QString::fromLatin1(c.expected)) << c.kind;
        int others = 0;
        for (auto& s : components)
            others += s->Runs;
        // The sum covers the expected slot as well; together with its own count of 1 it shows that
        // no other component ran.
        EXPECT_EQ(others, 1) << c.kind;
    }
    // Empty components answer false; find and replace fall back to the editor.
    for (int id = 1; id <= kDialogKindCount; ++id)
        collection.SetSlot(id, nullptr);
    for (const Case& c : cases) {
        EXPECT_FALSE(collection.HasDialogFor(c.kind)) << c.kind;
        // With these two slots empty the editor falls back to its own windows, which are tested
        // separately below.
        if (c.kind == wpdiaFind || c.kind == wpdiaReplace) continue;
        EXPECT_FALSE(collection.ExecuteFor(c.kind, f.edit.get(), QString())) << c.kind;
    }
    for (auto [kind, dialog] :
         {std::pair{wpdiaFind, &WPFindDialog}, std::pair{wpdiaReplace, &WPReplaceDialog}}) {
        // The fallback windows do not block: OpenDialog returns while the window is still visible,
        // so no action is queued for it.
        f.edit->OpenDialog(kind, QStringLiteral("text"));
        TWPFindDialog* own = dialog(false);
        ASSERT_NE(own, nullptr) << kind;
        EXPECT_TRUE(own->isVisible()) << kind;
        own->close();
    }
    // The collection is destroyed before the editor, which must not be left pointing to it.
    f.edit->SetWPDialogCollection(nullptr);
}

} // namespace
} // namespace verbora
