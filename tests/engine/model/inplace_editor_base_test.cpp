// The in-place editor base: its type check, property store, copies and
// base answers, and the paragraph operations that create, find and address
// editors through the block's editor registry.
#include "engine/model/inplace_editor_base.h"
#include "paragraph_fixture.h"

#include <map>

using namespace verbora;
using namespace verbora::testing;

namespace {

// A concrete editor as the layout would register one.
class TextEditor : public TVerboraInplaceEditorAbstractBase {
public:
    // The type number goes to the base constructor untouched, so the check there also covers
    // derived editors: TextEditor{3} throws just as the base class does.
    explicit TextEditor(int32_t typ) : TVerboraInplaceEditorAbstractBase(typ) {}
    QString GetAsString() const override { return FText; }
    void SetAsString(const QString& value) override { FText = value; }
    QString InplaceClass() const override { return QStringLiteral("test.edit"); }
    // Notes the paragraph instead of reading from it, which lets a test prove that
    // CreateInplaceEditor called this hook, and with the right paragraph. Until then the pointer
    // stays null.
    void InitializeFromPar(TParagraph* par) override { initializedFrom = par; }
    TParagraph* initializedFrom = nullptr;

protected:
    // Yields an empty editor of the same class. The text and the properties are not carried over
    // here, so a copy has to get them through Assign. The casts of copies back to TextEditor rely
    // on the class being kept.
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<TextEditor>(Typ);
    }

private:
    QString FText;
};

// Differs from TextEditor in class name and lookup key, so replacing one editor by the other can
// be told from keeping it. It also answers GetChecked, for which the base throws.
class CheckEditor : public TVerboraInplaceEditorAbstractBase {
public:
    explicit CheckEditor(int32_t typ) : TVerboraInplaceEditorAbstractBase(typ) {}
    QString InplaceClass() const override { return QStringLiteral("test.check"); }
    QString GetObjClassName() const override { return QStringLiteral("CheckEditor"); }
    bool GetChecked() const override { return true; }
};

// A block whose environment knows the two editor classes.
class EditorBlock : public TestBlock {
public:
    EditorBlock() {
        for (const TVerboraInplaceEditorAbstractBaseClass& c :
             {InplaceEditorClassOf<TextEditor>(), InplaceEditorClassOf<CheckEditor>()})
            classes.push_back(c);
    }
    // Searches the list from the front with QString's exact, case-sensitive comparison and returns
    // nullptr when no entry fits. The result points into the vector, so adding to classes while a
    // caller still holds such a pointer could leave it dangling.
    const TVerboraInplaceEditorAbstractBaseClass*
    FindParEditor(const QString& InplaceClass) const override {
        // Logged before the search, so names that are not found are recorded too. An empty list
        // therefore proves that no lookup took place at all. The member is mutable because this
        // function is const.
        lookups.push_back(InplaceClass);
        for (const auto& c : classes)
            if (c.InplaceClass == InplaceClass) return &c;
        return nullptr;
    }
    std::vector<TVerboraInplaceEditorAbstractBaseClass> classes;
    mutable QStringList lookups;
};

TEST(InplaceEditorBase, TypeMustBeTheEditorType) {
    EXPECT_NO_THROW(TVerboraInplaceEditorAbstractBase{WPPAROBJ_INPLACEDITOR});
    // None of these may pass for the editor type. The neighbours 116 and 118 and a negative number
    // would expose a check by range or by sign.
    for (int32_t typ : {0, 1, 116, 118, -117}) {
        // Caught by hand rather than with EXPECT_THROW because the message is compared as well; a
        // type that is accepted is reported and the loop goes on.
        try {
            TVerboraInplaceEditorAbstractBase editor(typ);
            ADD_FAILURE() << "type " << typ << " accepted";
        } catch (const EWPException& e) {
            EXPECT_STREQ(e.what(), "Typ must be WPPAROBJ_INPLACEDITOR");
        }
    }
    EXPECT_THROW(TextEditor{3}, EWPException);
}

// An entry holds a number and a text under one id, and writing either resets the other. The
// caller's default is returned just when the id has no entry, not when the entry merely lacks that
// kind of value.
TEST(InplaceEditorBase, PropertyStoreKeepsOneEntryPerId) {
    TVerboraInplaceEditorAbstractBase editor(WPPAROBJ_INPLACEDITOR);
    EXPECT_EQ(editor.GetGUIProp(5, 77), 77u);
    EXPECT_EQ(editor.GetGUIStrProp(5, "dflt"), "dflt");

    editor.SetGUIProp(5, 1);
    editor.SetGUIProp(5, 2);
    EXPECT_EQ(editor.GUIPropCount(), 1);
    EXPECT_EQ(editor.GetGUIProp(5, 0), 2u);
    EXPECT_EQ(editor.GetGUIStrProp(5, "dflt"), ""); // the entry exists, without text

    editor.SetGUIStrProp(5, "Text");
    EXPECT_EQ(editor.GUIPropCount(), 1);
    EXPECT_EQ(editor.GetGUIStrProp(5, "dflt"), "Text");
    // The default 9 does not come back, since id 5 still has its entry; storing the text has reset
    // the earlier number 2 to 0.
    EXPECT_EQ(editor.GetGUIProp(5, 9), 0u);

    // The largest 32-bit value must come back unchanged, which shows that it is not kept as a
    // marker for "no value".
    editor.SetGUIProp(5, 0xFFFFFFFFu);
    EXPECT_EQ(editor.GetGUIStrProp(5, "dflt"), "");
    EXPECT_EQ(editor.GetGUIProp(5, 0), 0xFFFFFFFFu);

    editor.SetGUIStrProp(10001, "Inhalt");
    EXPECT_EQ(editor.GUIPropCount(), 2);
    ASSERT_NE(editor.GUIPropAt(1), nullptr);
    EXPECT_EQ(editor.GUIPropAt(1)->id, 10001);
    // Positions run from 0 to GUIPropCount() - 1. With two entries, 2 and -1 both lie outside and
    // give nullptr instead of an exception.
    EXPECT_EQ(editor.GUIPropAt(2), nullptr);
    EXPECT_EQ(editor.GUIPropAt(-1), nullptr);

    editor.ClearGUIProps();
    EXPECT_EQ(editor.GUIPropCount(), 0);
    EXPECT_EQ(editor.GetGUIProp(5, 3), 3u);
}

TEST(InplaceEditorBase, AssignCopiesEverythingFromAnEditorOnlyContentFromOthers) {
    TextEditor src(WPPAROBJ_INPLACEDITOR);
    src.SetAsString("Wert");
    src.SetGUIProp(1, 1);
    src.SetGUIStrProp(10001, "Wert");
    src.state.abs_x = 10;
    src.state.abs_h = 40;
    src.state.isHidden = true;
    src.mode = {wpinplaceDontCreatePopups, wpinplaceDontAutoActivate};
    src.name = "Feld1";
    src.group = 3;
    src.number = 4;

    TextEditor dst(WPPAROBJ_INPLACEDITOR);
    // Id 99 exists in the destination alone. That it is gone after Assign, with a count of 2 for
    // the ids 1 and 10001, proves that the store is replaced and not merged.
    dst.SetGUIProp(99, 1);
    dst.Assign(&src);
    EXPECT_EQ(dst.AsString(), "Wert");
    EXPECT_EQ(dst.GUIPropCount(), 2);
    EXPECT_EQ(dst.GetGUIProp(99, 0), 0u);
    EXPECT_EQ(dst.GetGUIProp(1, 0), 1u);
    EXPECT_EQ(dst.GetGUIStrProp(10001, ""), "Wert");
    EXPECT_EQ(dst.state.abs_x, 10);
    EXPECT_EQ(dst.state.abs_h, 40);
    EXPECT_TRUE(dst.state.isHidden);
    EXPECT_EQ(dst.mode, src.mode);
    EXPECT_EQ(dst.name, "Feld1");
    EXPECT_EQ(dst.group, 3);
    EXPECT_EQ(dst.number, 4);
    // The copies are the destination's own.
    src.SetGUIProp(1, 5);
    EXPECT_EQ(dst.GetGUIProp(1, 0), 1u);

    // From an object that is no editor: its content, and the store emptied.
    TextEditor other(WPPAROBJ_INPLACEDITOR);
    other.SetGUIProp(7, 7);
    other.name = "bleibt";
    // This object has the editor's type number but not its class. The emptied store and the
    // untouched name show that Assign goes by the class of the source, not by its number.
    TCustomParagraphObj plain(WPPAROBJ_INPLACEDITOR);
    other.Assign(&plain);
    EXPECT_EQ(other.GUIPropCount(), 0);
    EXPECT_EQ(other.name, "bleibt");

    // Assigning an editor to itself keeps its store.
    dst.Assign(&dst);
    // An Assign that cleared the store before reading the source would leave 0 entries here.
    EXPECT_EQ(dst.GUIPropCount(), 2);

    std::unique_ptr<TCustomParagraphObj> copy = src.CreateCopy();
    auto* editorCopy = dynamic_cast<TextEditor*>(copy.get());
    ASSERT_NE(editorCopy, nullptr);
    EXPECT_EQ(editorCopy->ParagraphObjTyp(), WPPAROBJ_INPLACEDITOR);
    // The copy holds 5, not 1, because the source was changed after it had been assigned to dst.
    EXPECT_EQ(editorCopy->GetGUIProp(1, 0), 5u);
    EXPECT_EQ(editorCopy->name, "Feld1");
}

TEST(InplaceEditorBase, BaseAnswersAndAbstractOperations) {
    TVerboraInplaceEditorAbstractBase editor(WPPAROBJ_INPLACEDITOR);
    EXPECT_EQ(editor.InplaceClass(), "BASE");
    EXPECT_EQ(editor.GetObjClassName(), "TVerboraInplaceEditorAbstractBase");
    EXPECT_FALSE(editor.HandleClick(1, 2, nullptr));
    EXPECT_FALSE(editor.NeedFocus());
    editor.SetFocus(true);
    EXPECT_TRUE(editor.NeedFocus());
    // Starts as true so that the false below can only come from the call, which has to write the
    // flag even with null arguments.
    bool abortSaving = true;
    editor.SaveAsText(nullptr, nullptr, abortSaving);
    EXPECT_FALSE(abortSaving);
    EXPECT_EQ(editor.ReadSelectableItems(), ""); // no owner

    TestBlock block;
    TParagraph* par = block.Append("x");
    par->ASetStringProp(WPAT_ParOptions, "rot,grün,blau");
    // The paragraph takes the object over in ParagraphObjAdd, so it is not deleted here. The list
    // of items is then found through the owning paragraph's WPAT_ParOptions, which the ownerless
    // editor above could not reach.
    auto* owned = new TVerboraInplaceEditorAbstractBase(WPPAROBJ_INPLACEDITOR);
    par->ParagraphObjAdd(owned);
    EXPECT_EQ(owned->ReadSelectableItems(), "rot,grün,blau");

    QRect bounds;
    QVariant data;
    char16_t key = 'a';
    bool allow = true;
    int32_t x = 0, y = 0, w = 0, h = 0;
    QString value;
    EXPECT_THROW(editor.Checked(), EWPAbstractError);
    EXPECT_THROW(editor.InternalPaint(nullptr, bounds, 0, wpPaintData, data, 1, 1),
                 EWPAbstractError);
    EXPECT_THROW(editor.Key(nullptr, par, 0, {}, key, wpKeyPress), EWPAbstractError);
    EXPECT_THROW(editor.Event(nullptr, par, wpEditorEnter, allow), EWPAbstractError);
    EXPECT_THROW(editor.IsValidChar(nullptr, par, 0, key), EWPAbstractError);
    EXPECT_THROW(editor.GetCursorPos(nullptr, par, 0, x, y, w, h), EWPAbstractError);
    EXPECT_THROW(editor.SetProp(par, "a", "b"), EWPAbstractError);
    EXPECT_THROW(editor.GetProp(par, "a", value), EWPAbstractError);
    // Checked() hands over to the virtual GetChecked, so overriding that one method is enough to
    // replace the exception by an answer.
    EXPECT_TRUE(CheckEditor(WPPAROBJ_INPLACEDITOR).Checked());
}

class ParagraphInplaceEditor : public ::testing::Test {
protected:
    void SetUp() override {
        par = block.Append("Feld");
        par->SetName("Vorname");
    }
    // Walks the paragraph's object chain and adds the comparison's result, 1 or 0. It goes by type
    // number alone, so an object of another class with that number is counted as well.
    int32_t EditorObjects() const {
        int32_t n = 0;
        for (TCustomParagraphObj* o = par->ParagraphObjects(); o; o = o->Next())
            n += o->ParagraphObjTyp() == WPPAROBJ_INPLACEDITOR;
        return n;
    }
    // The result of AGetStringProp is ignored: a paragraph without the attribute gives an empty
    // string, the same as one that stores an empty name.
    QString ParInplace() const {
        QString s;
        par->AGetStringProp(WPAT_ParInplace, s);
        return s;
    }
    EditorBlock block;
    TParagraph* par = nullptr;
};

TEST(InplaceEditorClass, EntryNamesAndConstructsItsClass) {
    const TVerboraInplaceEditorAbstractBaseClass entry = InplaceEditorClassOf<CheckEditor>();
    EXPECT_EQ(entry.ClassName, "CheckEditor");
    EXPECT_EQ(entry.InplaceClass, "test.check");
    std::unique_ptr<TVerboraInplaceEditorAbstractBase> made = entry.Create(WPPAROBJ_INPLACEDITOR);
    EXPECT_NE(dynamic_cast<CheckEditor*>(made.get()), nullptr);
    // Create passes the type on to the constructor, so the registry offers no way around the type
    // check.
    EXPECT_THROW(entry.Create(0), EWPException);
}

TEST_F(ParagraphInplaceEditor, CreatesFindsAndReplaces) {
    EXPECT_EQ(par->InplaceEditor(), nullptr);
    par->ParagraphObjAdd(new TCustomParagraphObj(5)); // another kind of object stays
    TVerboraInplaceEditorAbstractBase* editor = par->CreateInplaceEditor("test.edit");
    auto* text = dynamic_cast<TextEditor*>(editor);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->ParentPar(), par);
    EXPECT_EQ(text->initializedFrom, par);
    EXPECT_EQ(text->name, "Vorname");
    EXPECT_EQ(par->ParagraphObjects(), editor); // head of the chain
    EXPECT_EQ(par->InplaceEditor(), editor);
    // Creating the editor sets this bit in the paragraph's flags, and the class name is stored
    // beside it. Both change together with the editor, so the tests check them together.
    EXPECT_EQ(par->AGetDef(WPAT_ParFlags, 0), 0x20000);
    EXPECT_EQ(ParInplace(), "test.edit");

    // The same class again: the same editor, nothing looked up.
    block.lookups.clear();
    EXPECT_EQ(par->CreateInplaceEditor("test.edit"), editor);
    EXPECT_TRUE(block.lookups.isEmpty());
    // An empty name means the class the paragraph names.
    EXPECT_EQ(par->CreateInplaceEditor(""), editor);

    // A different class replaces the editor. From here on, editor and text refer to an object the
    // paragraph no longer has and must not be used.
    TVerboraInplaceEditorAbstractBase* check = par->CreateInplaceEditor("test.check");
    ASSERT_NE(dynamic_cast<CheckEditor*>(check), nullptr);
    EXPECT_EQ(EditorObjects(), 1);
    // The two objects are the one of type 5 added at the start and the new check editor; only the
    // old editor has gone.
    EXPECT_EQ(par->ParagraphObjCount(), 2);
    EXPECT_EQ(par->InplaceEditor(), check);
    EXPECT_EQ(ParInplace(), "test.check");
    EXPECT_EQ(par->AGetDef(WPAT_ParFlags, 0), 0x20000);
}

TEST_F(ParagraphInplaceEditor, ClassNamesCompareExactly) {
    // The first two differ from a registered name by case and by a trailing space. "BASE" is the
    // name the base class reports, but the block has no entry for it.
    for (const char* name : {"TEST.EDIT", "test.edit ", "BASE", "unbekannt"}) {
        EXPECT_EQ(par->CreateInplaceEditor(name), nullptr) << name;
        EXPECT_EQ(EditorObjects(), 0);
    }
}

TEST_F(ParagraphInplaceEditor, UnregisteredClassLeavesTheAttributesAlone) {
    EXPECT_EQ(par->CreateInplaceEditor("fehlt"), nullptr);
    int32_t flags = 0;
    // AGet returning false proves that the attribute is absent, whereas AGetDef with a default of
    // 0 could not tell that from a stored 0.
    EXPECT_FALSE(par->AGet(WPAT_ParFlags, flags));
    EXPECT_EQ(ParInplace(), "");

    // With another bit already present, a failed creation must neither add 0x20000 nor drop the
    // 0x4.
    par->ASet(WPAT_ParFlags, 0x4);
    EXPECT_EQ(par->CreateInplaceEditor("fehlt"), nullptr);
    EXPECT_EQ(par->AGetDef(WPAT_ParFlags, 0), 0x4);

    // Outside a document's environment no class is known.
    TestBlock plain;
    TParagraph* lone = plain.Append("x");
    EXPECT_EQ(lone->CreateInplaceEditor("test.edit"), nullptr);
    EXPECT_EQ(lone->ParagraphObjCount(), 0);
}

TEST_F(ParagraphInplaceEditor, AnEditorOfAnUnknownClassIsFreed) {
    ASSERT_NE(par->CreateInplaceEditor("test.edit"), nullptr);
    // Asking for an unknown class is not harmless to an existing editor: nullptr is returned and
    // the old editor is removed as well.
    EXPECT_EQ(par->CreateInplaceEditor("fehlt"), nullptr);
    EXPECT_EQ(par->InplaceEditor(), nullptr);
    EXPECT_EQ(EditorObjects(), 0);
    // The default of -1 tells the cases apart: 0 means that the attribute is still stored and only
    // the editor bit was cleared.
    EXPECT_EQ(par->AGetDef(WPAT_ParFlags, -1), 0);
}

TEST_F(ParagraphInplaceEditor, WrongObjectInTheEditorSlotIsReported) {
    // Carries the editor's type number without being an editor, a state that InplaceEditor must
    // report and not cast blindly.
    par->ParagraphObjAdd(new TCustomParagraphObj(WPPAROBJ_INPLACEDITOR));
    try {
        par->InplaceEditor();
        ADD_FAILURE() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_STREQ(e.what(), "ParagraphObj uses wrong type id");
    }
    // The exception has to come before any attribute is written; the missing WPAT_ParFlags below
    // confirms that order.
    EXPECT_THROW(par->CreateInplaceEditor("test.edit"), EWPException);
    int32_t flags = 0;
    EXPECT_FALSE(par->AGet(WPAT_ParFlags, flags));
    // Addressing editors passes over the wrong object.
    EXPECT_NO_THROW(par->HideInplaceEditors(true));
}

TEST_F(ParagraphInplaceEditor, BlockHookCreatesThroughTheParagraph) {
    par->ASetStringProp(WPAT_ParInplace, "test.check");
    // The empty name makes the paragraph's own WPAT_ParInplace decide, which was set to
    // "test.check" just before.
    block.CreateInplaceEditor(par, "");
    EXPECT_NE(dynamic_cast<CheckEditor*>(par->InplaceEditor()), nullptr);
    block.CreateInplaceEditor(nullptr, "test.edit"); // nothing to give an editor
}

TEST_F(ParagraphInplaceEditor, PropertiesReachEditorsOfTheSubtree) {
    // The tree is a table with one row of three cells. The table and the first two cells get
    // editors; the third stays without one, to show that addressing a subtree neither fails on
    // such a cell nor creates an editor there.
    TParagraph* table = TParagraph::CreateTable(par);
    TParagraph* row = table->AppendNewRow(true);
    TParagraph* c1 = row->AppendNewCell(true);
    TParagraph* c2 = row->AppendNewCell(true);
    TParagraph* c3 = row->AppendNewCell(true);
    for (TParagraph* c : {c1, c2})
        ASSERT_NE(c->CreateInplaceEditor("test.edit"), nullptr);
    ASSERT_NE(table->CreateInplaceEditor("test.check"), nullptr);

    // False as the last argument keeps the property on the table's own editor, so the cell still
    // answers with the default 0.
    table->SetInplaceEditorIProp(20, 7, false);
    EXPECT_EQ(table->InplaceEditor()->GetGUIProp(20, 0), 7u);
    EXPECT_EQ(c1->InplaceEditor()->GetGUIProp(20, 0), 0u);

    table->HideInplaceEditors(true);
    // A default of 9 rules out a missing entry: 1 must have been written to each of these editors,
    // and below, 0 is a stored value too.
    for (TParagraph* p : {table, c1, c2})
        EXPECT_EQ(p->InplaceEditor()->GetGUIProp(WPINPL_HIDDEN, 9), 1u);
    EXPECT_EQ(c3->InplaceEditor(), nullptr);
    // Started from a cell, the call reaches that cell's subtree only, so its neighbour c2 stays
    // hidden.
    c1->HideInplaceEditors(false);
    EXPECT_EQ(c1->InplaceEditor()->GetGUIProp(WPINPL_HIDDEN, 9), 0u);
    EXPECT_EQ(c2->InplaceEditor()->GetGUIProp(WPINPL_HIDDEN, 9), 1u);
}

TEST_F(ParagraphInplaceEditor, CopiedParagraphsCarryEditorCopies) {
    TVerboraInplaceEditorAbstractBase* editor = par->CreateInplaceEditor("test.edit");
    editor->SetGUIStrProp(10001, "Max");
    TParagraph* other = block.Append("");
    other->Assign(par, true);
    TVerboraInplaceEditorAbstractBase* copy = other->InplaceEditor();
    ASSERT_NE(dynamic_cast<TextEditor*>(copy), nullptr);
    EXPECT_NE(copy, editor);
    // The copy has to name its new paragraph as owner; one still pointing to the source would read
    // and change the wrong paragraph.
    EXPECT_EQ(copy->ParentPar(), other);
    EXPECT_EQ(copy->GetGUIStrProp(10001, ""), "Max");
}

} // namespace
