// Merge fields and edit fields through the editor: tokens turned into
// fields, inserting, finding, listing, renaming and deleting fields, moving
// between them and the field focus events.
#include "links_fixture.h"

#include "engine/document/text_finder.h"
#include "engine/merge/merge_text.h"
#include "engine/model/attr_codes.h"
#include "engine/model/inplace_editor_list.h"
#include "platform/string_list.h"
#include "platform/wp_exception.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::LinksTest;
using testing::Pump;

// Exercises the merge and edit field calls of the editor on small documents and checks text, tags,
// cursor, selection and events afterwards. A test fills the editor with Make, places fields with
// the building form of Fields, puts the cursor with CursorAt, runs one editor call and compares
// the result with Shape or the listing form of Fields. A field is an opening and a closing tag,
// and a tag takes one position in its paragraph like a letter, so the expected cursor numbers
// count both. Make has to come before Fields and CursorAt, since these work on the paragraphs it
// sets up. The maps open and closing are keyed by the name used in the spec, and a later Build
// with the same name replaces the entry.
class FieldsTest : public LinksTest {
protected:
    // Every opening merge field of the body as "name=text".
    QStringList Fields() {
        // The closing tag has the same object type as the opening one, so without the IsOpening
        // check a field would be listed twice. The order is that of the text, paragraph by
        // paragraph.
        QStringList out;
        for (TParagraph* p = Body()->FirstPar(); p; p = p->Next())
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (TWPTextObj* o = ObjAt(p, i);
                    o && o->ObjType() == wpobjMergeField && o->IsOpening())
                    out << o->Name() + QLatin1Char('=') + o->EmbeddedText();
        return out;
    }
    // The spec is a row of parts split by blanks: a dot starts plain text, a brace with a name is
    // a tag, and an underscore in the text stands for a blank. So ".a_ {A .x }A" gives "a {x}" in
    // the notation of Shape.
    void Fields(int par, const QString& spec) { Build(Par(par), wpobjMergeField, spec); }
    void CursorAt(int par, int32_t pos) { cur->MoveTo(Par(par), pos, true, false); }
    QStringList Names(bool all) {
        kesto::platform::StringList list;
        // The entry put in beforehand must be gone afterwards: FieldGetNames has to empty the list
        // before it fills it, or "stale" would turn up in every comparison.
        list.Add(QStringLiteral("stale"));
        edit->FieldGetNames(&list, all);
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out << list.Strings(i);
        return out;
    }
};

// Tokens in the first paragraph become fields while the cursor waits in the second one, so a
// search that left the cursor or the finder settings changed would show.
TEST_F(FieldsTest, ReplaceTokensTurnsTokensIntoFields) {
    struct Case {
        const char* text;
        const char* opening;
        const char* closing;
        const char* pre;
        int count;
        const char* shape;
        QStringList fields;
    };
    // The token text serves as both name and content, and the prefix goes to the name alone:
    // "[Name]" with "DB." gives a field DB.Name that still shows Name. Delimiters may be longer
    // than one character, and an opening one without its partner stays as plain text and is not
    // counted.
    const Case cases[] = {
        {"Dear [Name],", "[", "]", "", 1, "Dear {Name},", {"Name=Name"}},
        {"Dear [Name],", "[", "]", "DB.", 1, "Dear {Name},", {"DB.Name=Name"}},
        {"[A] and [B]", "[", "]", "", 2, "{A} and {B}", {"A=A", "B=B"}},
        {"<<Ort>>, <<Datum>>", "<<", ">>", "", 2, "{Ort}, {Datum}", {"Ort=Ort", "Datum=Datum"}},
        {"no [closing", "[", "]", "", 0, "no [closing", {}},
        {"plain text", "[", "]", "", 0, "plain text", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Make({QString::fromUtf8(c.text), QStringLiteral("second")});
        CursorAt(1, 3);
        // Set to a known value first, so that the check after the call can tell whether the search
        // put it back.
        edit->Finder()->DontIgnoreObjects = false;
        EXPECT_EQ(edit->ReplaceTokens(QString::fromUtf8(c.opening), QString::fromUtf8(c.closing),
                                      QString::fromUtf8(c.pre)),
                  c.count);
        EXPECT_EQ(Shape(Par(0)), QString::fromUtf8(c.shape));
        EXPECT_EQ(Fields(), c.fields);
        // The finder is as it was, with its usual wildcard; the cursor is back.
        EXPECT_EQ(edit->Finder()->WildCard, u'*');
        EXPECT_FALSE(edit->Finder()->DontIgnoreObjects);
        EXPECT_EQ(cur->active_paragraph, Par(1));
        EXPECT_EQ(cur->active_posinpar, 3);
    }
}

// The replacement in the first paragraph changes its length, yet the selection in the second one
// must survive: positions 0 to 3 of "selected" still give "sel".
TEST_F(FieldsTest, ReplaceTokensKeepsTheSelection) {
    Make({QStringLiteral("a [X] b"), QStringLiteral("selected")});
    cur->SelectFromHere(Par(1), 0);
    cur->SelectToHere(Par(1), 3, false, false);
    EXPECT_EQ(edit->ReplaceTokens(QStringLiteral("["), QStringLiteral("]")), 1);
    EXPECT_EQ(Selected(), QStringLiteral("sel"));
}

// The count is summed over the blocks: one token in the body and two in the header make 3. The
// footer token would make it 4, but its block is read-only and is passed over.
TEST_F(FieldsTest, ReplaceTokensInAllTextsCountsEveryBlock) {
    Make({QStringLiteral("[A] body")});
    TWPRTFDataBlock* header = edit->HeaderText(wpraOnAllPages);
    header->FirstPar()->SetText(QStringLiteral("[H1] [H2]"));
    TWPRTFDataBlock* footer = edit->FooterText(wpraOnAllPages);
    footer->FirstPar()->SetText(QStringLiteral("[F]"));
    footer->SetReadonly(true);
    EXPECT_EQ(edit->ReplaceTokensInAllTexts(QStringLiteral("["), QStringLiteral("]")), 3);
    EXPECT_EQ(Shape(header->FirstPar()), QStringLiteral("{H1} {H2}"));
    EXPECT_EQ(Shape(footer->FirstPar()), QStringLiteral("[F]")); // read-only blocks stay
    // Working through the other blocks must not leave the cursor in the header or footer; it ends
    // in the body at position 0.
    EXPECT_EQ(cur->RTFData(), Body());
    EXPECT_EQ(edit->CPPosition(), 0);
}

// A field is found from its opening tag up to and including its closing tag. With the inside flag
// the opening tag no longer counts, because a cursor at position 2 still stands in front of it.
TEST_F(FieldsTest, FieldAtCursor) {
    Make();
    Fields(0, ".ab {F .xy }F .cd");
    // a b { x y } c d
    // 0 1 2 3 4 5 6 7
    struct Case {
        int32_t pos;
        bool onlyinside;
        bool found;
    };
    const Case cases[] = {
        {2, false, true},  // on the opening tag
        {2, true, false},  // on the opening tag, only inside: outside
        {3, false, true},  // inside
        {4, true, true},   // inside
        {5, false, true},  // on the closing tag
        {6, false, false}, // directly behind the closing tag
        {1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        CursorAt(0, c.pos);
        // The answer is the opening tag, whichever part of the field the cursor is on.
        TWPTextObj* field = edit->FieldAtCP(c.onlyinside);
        EXPECT_EQ(field, c.found ? open[QStringLiteral("F")] : nullptr);
    }
    CursorAt(0, 3);
    EXPECT_EQ(edit->CurrentEditField(), QStringLiteral("F"));
    // The overload with a reference answers with a bool and hands the tag back through its
    // argument.
    TWPTextObj* field = nullptr;
    EXPECT_TRUE(edit->FieldAtCP(field));
    EXPECT_EQ(field, open[QStringLiteral("F")]);
    EXPECT_EQ(edit->FieldGetNameInPar(Par(0), 4), QStringLiteral("F"));
    // A null paragraph and a negative position are valid input here and give no field. The name
    // lookup answers likewise with an empty string for position 7, the "d" behind the field.
    EXPECT_EQ(edit->FieldGetInPar(nullptr, 0), nullptr);
    EXPECT_EQ(edit->FieldGetInPar(Par(0), -1), nullptr);
    EXPECT_EQ(edit->FieldGetNameInPar(Par(0), 7), QString());
}

// Names are compared without regard to case, as "a" removes both A fields, and "*ALL*" matches
// every field. The count is of fields, not of tags.
TEST_F(FieldsTest, DeleteFieldKeepsOrRemovesTheText) {
    struct Case {
        const char* name;
        bool contents;
        int count;
        const char* shape;
    };
    // With contents, just the tags and the text between them go. The blanks on both sides stay,
    // which is why "a {x} b" becomes "a  b" with two blanks.
    const Case cases[] = {
        {"*ALL*", false, 3, "a x b y c z"},      {"A", false, 2, "a x b y c {z}"},
        {"a", true, 2, "a  b  c {z}"},           {"*ALL*", true, 3, "a  b  c "},
        {"none", false, 0, "a {x} b {y} c {z}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.contents ? " with text" : ""));
        Make();
        Fields(0, ".a_ {A .x }A ._b_ {A .y }A ._c_ {B .z }B");
        EXPECT_EQ(edit->DeleteField(QString::fromUtf8(c.name), c.contents), c.count);
        EXPECT_EQ(Shape(Par(0)), QString::fromUtf8(c.shape));
    }
    // DeleteFields without arguments drops the tags of all fields and keeps their text.
    Make();
    Fields(0, "{A .x }A {B .y }B");
    edit->DeleteFields();
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("xy"));
}

// The calls differ in scope and in how they compare names, which is why the body holds two B
// fields and an unnamed one while the header holds H.
TEST_F(FieldsTest, ReadingAndListingFields) {
    Make({QString(), QString()});
    Fields(0, "{B .b1 }B {A .a }A");
    Fields(1, "{B .b2 }B {E }E");
    open[QStringLiteral("E")]->SetName(QString()); // unnamed fields are not listed
    TWPRTFDataBlock* header = edit->HeaderText(wpraOnAllPages);
    Build(header->FirstPar(), wpobjMergeField, "{H .h }H");

    // Names come in text order and repeated names are kept, so B appears twice. Asking for all
    // texts adds H from the header, giving 4.
    EXPECT_EQ(Names(false), (QStringList{"B", "A", "B"}));
    EXPECT_EQ(Names(true).size(), 4);
    EXPECT_TRUE(Names(true).contains(QStringLiteral("H")));
    // Reading ignores case and takes the first match, b1 and not b2. It also reaches the header,
    // although no flag asks for that.
    EXPECT_EQ(edit->FieldReadText(QStringLiteral("b")), QStringLiteral("b1"));
    EXPECT_EQ(edit->FieldReadText(QStringLiteral("H")), QStringLiteral("h"));
    EXPECT_EQ(edit->FieldReadText(QStringLiteral("none")), QString());
    EXPECT_TRUE(edit->FieldExists(QStringLiteral("H")));
    EXPECT_FALSE(edit->FieldExists(QStringLiteral("none")));

    TWPTextObjList list;
    // Two B fields are found in the body. The same list object is used again below, and since the
    // next call ends with 0 entries, each call starts the list afresh.
    edit->FieldGetList(&list, false, QStringLiteral("B"));
    EXPECT_EQ(list.Count(), 2);
    edit->FieldGetList(&list, false, QStringLiteral("b")); // an exact comparison
    EXPECT_EQ(list.Count(), 0);
    // An empty name matches every field, including the unnamed one: B, A, B, the unnamed field and
    // H make 5. Without the header the next call gives 4.
    edit->FieldGetList(&list, true, QString());
    EXPECT_EQ(list.Count(), 5);
    edit->TextObjectsGetList(&list, wpobjMergeField, false);
    EXPECT_EQ(list.Count(), 4);
    edit->TextObjectsGetList(&list, wpobjHyperlink, true);
    EXPECT_EQ(list.Count(), 0);
}

// A missing list is a caller's error and raises an exception in both overloads, the one for the
// document and the one for a single paragraph. A valid list for a document without such objects
// just stays empty.
TEST_F(FieldsTest, InplaceEditorListMustExist) {
    Make();
    try {
        edit->InplaceEditorGetList(nullptr, true, true, true);
        FAIL() << "no exception";
    } catch (const kesto::platform::EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List must be initialized"));
    }
    EXPECT_THROW(edit->InplaceEditorGetList(nullptr, true, true, Par(0)),
                 kesto::platform::EWPException);
    TWPInplaceEditorList list;
    edit->InplaceEditorGetList(&list, true, true, true);
    EXPECT_EQ(list.Count(), 0);
}

// Case matters only when asked for: "name" renames both spellings or just its own, and "NAME" with
// the flag matches nothing and leaves the text as it was.
TEST_F(FieldsTest, FieldRenameByCase) {
    struct Case {
        const char* from;
        bool caseSensitive;
        int count;
        QStringList fields;
    };
    const Case cases[] = {
        {"name", false, 2, {"X=1", "X=2", "Other=3"}},
        {"name", true, 1, {"Name=1", "X=2", "Other=3"}},
        {"NAME", true, 0, {"Name=1", "name=2", "Other=3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.caseSensitive ? " sensitive" : ""));
        Make();
        Fields(0, "{Name .1 }Name {name .2 }name {Other .3 }Other");
        EXPECT_EQ(edit->FieldRename(QString::fromUtf8(c.from), QStringLiteral("X"), true,
                                    c.caseSensitive),
                  c.count);
        // The maps still use the old names as keys, so they lead to the same tag objects after the
        // rename and let the two tags of a field be compared.
        EXPECT_EQ(Fields(), c.fields);
        // Both tags carry the new name.
        for (const QString& n : {QStringLiteral("Name"), QStringLiteral("name")})
            EXPECT_EQ(open[n]->Name(), closing[n]->Name());
    }
}

// The search keeps its place between calls: with the third argument true it begins at the start,
// with false it goes on behind the last find. Limits on edit fields and on the body come from the
// options.
TEST_F(FieldsTest, FieldLocateModes) {
    Make({QString(), QString()});
    Fields(0, ".ab {A .1 }A {E .e }E");
    Fields(1, "{A .2 }A");
    // These tags are turned into those of an edit field by adding the mode to both; the search
    // with wplocIgnoreEditFields then has to pass over E.
    TWPTextObj* editField = open[QStringLiteral("E")];
    for (TWPTextObj* t : {editField, closing[QStringLiteral("E")]}) {
        TWPTextObjModes m = t->Mode();
        m.insert(wpobjWithinEditable);
        t->SetMode(m);
    }
    TWPTextObj* a1 = open[QStringLiteral("A")]; // the second Build replaced the entry
    (void)a1;
    TWPRTFDataBlock* header = edit->HeaderText(wpraOnAllPages);
    Build(header->FirstPar(), wpobjMergeField, "{H .h }H");
    TWPTextObj* h = open[QStringLiteral("H")];

    // From the start, moving the cursor onto each find.
    CursorAt(1, 0);
    // The cursor stands in the second paragraph, yet the find is in the first one, so the search
    // does not depend on where the cursor is. It lands on the opening tag: "ab" takes 0 and 1, the
    // tag 2.
    TWPTextObj* f = edit->FieldLocate(QStringLiteral("A"), QString(), true, {});
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ParentPar(), Par(0));
    EXPECT_EQ(cur->active_paragraph, Par(0));
    EXPECT_EQ(cur->active_posinpar, 2);
    f = edit->FieldLocate(QStringLiteral("A"), QString(), false, {});
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ParentPar(), Par(1));
    // There is no wrap around: after the second A the search is at its end and answers null.
    EXPECT_EQ(edit->FieldLocate(QStringLiteral("A"), QString(), false, {}), nullptr);

    // Without moving: the finds go on from the last one, the cursor stays.
    CursorAt(0, 0);
    QStringList names;
    // An empty name accepts every field, so the loop runs through the body until null ends it. H
    // is missing from the result because the header is not searched without the global option.
    for (bool first = true;; first = false) {
        TWPTextObj* g = edit->FieldLocate(QString(), QString(), first,
                                          TWPFieldLocateOptions{wplocDontMoveCursor});
        if (!g) break;
        names << g->Name();
    }
    EXPECT_EQ(names, (QStringList{"A", "E", "A"}));
    EXPECT_EQ(cur->active_paragraph, Par(0));
    EXPECT_EQ(cur->active_posinpar, 0);

    // Edit fields left out; the header only in a global search.
    EXPECT_EQ(edit->FieldLocate(QStringLiteral("E"), QString(), true,
                                TWPFieldLocateOptions{wplocIgnoreEditFields}),
              nullptr);
    EXPECT_EQ(edit->FieldLocate(QStringLiteral("H"), QString(), true, {}), nullptr);
    // The find in the header also moves the cursor there, so the active block is now the header
    // and no longer the body.
    EXPECT_EQ(edit->FieldLocate(QStringLiteral("H"), QString(), true,
                                TWPFieldLocateOptions{wplocGlobalSearch}),
              h);
    EXPECT_EQ(cur->RTFData(), header);
}

// Inserting takes several changes, two tags and the text, and a single Undo has to take them all
// back. The full dump taken before shows any trace that is left.
TEST_F(FieldsTest, InputMergeFieldIsOneUndoStep) {
    Make({QStringLiteral("Dear ,")});
    edit->SetEditOptions({wpActivateUndo});
    // Clears what the setup may have recorded, so the one Undo below can only concern the
    // insertion.
    edit->GetRTData()->UndoClear();
    const QString before = testing::DumpBlock(Body(), testing::DumpLevel::Full);
    // Position 5 is just before the comma. The opening tag then takes 5, the four letters 6 to 9
    // and the closing tag 10, which puts the cursor at 11.
    CursorAt(0, 5);
    TWPTextObj* field = edit->InputMergeField(QStringLiteral("Name"), QStringLiteral("Name"),
                                              QStringLiteral("cmd"), 7, u'#');
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("Dear {Name},"));
    EXPECT_EQ(field->Source(), QStringLiteral("cmd"));
    EXPECT_EQ(field->IParam(), 7);
    EXPECT_EQ(field->Params(), QStringLiteral("Name"));
    EXPECT_EQ(field->CParam(), int32_t(u'#'));
    EXPECT_EQ(field->EmbeddedText(), QStringLiteral("Name"));
    // The cursor is behind the closing tag.
    EXPECT_EQ(cur->active_posinpar, 11);
    EXPECT_EQ(edit->FieldAtCP(false), nullptr);
    // The counter must be back at zero when the call is over; a value left behind would carry over
    // into later calls.
    EXPECT_EQ(edit->Memo()->NotingIsProtectedCount(), 0);
    ASSERT_TRUE(edit->GetRTData()->CanUndo());
    edit->GetRTData()->Undo();
    EXPECT_EQ(testing::DumpBlock(Body(), testing::DumpLevel::Full), before);
}

// With a selection and no text given, the tags go around the selected letters 5 to 9, and "Paul"
// becomes the content instead of being replaced.
TEST_F(FieldsTest, InputMergeFieldAroundTheSelection) {
    Make({QStringLiteral("Dear Paul,")});
    cur->SelectFromHere(Par(0), 5);
    cur->SelectToHere(Par(0), 9, false, false);
    TWPTextObj* field = edit->InputMergeField(QStringLiteral("Name"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("Dear {Paul},"));
    EXPECT_EQ(field->EmbeddedText(), QStringLiteral("Paul"));
}

// The mode must be on both tags, not just on the opening one. For "a{xyz}b" the closing tag is at
// position 5, so the caret is at 5 in front of it or at 6 behind it.
TEST_F(FieldsTest, InputEditFieldMarksBothTags) {
    for (bool placeCaret : {false, true}) {
        SCOPED_TRACE(placeCaret);
        Make({QStringLiteral("ab")});
        CursorAt(0, 1);
        TWPTextObj* field =
            edit->InputEditField(QStringLiteral("Feld"), QStringLiteral("xyz"), placeCaret);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(Shape(Par(0)), QStringLiteral("a{xyz}b"));
        TWPTextObj* end = field->EndTag();
        ASSERT_NE(end, nullptr);
        EXPECT_TRUE(field->Mode().contains(wpobjWithinEditable));
        EXPECT_TRUE(end->Mode().contains(wpobjWithinEditable));
        EXPECT_EQ(field->CParam(), 0xAB);
        // Before the closing tag with PlaceCaret, behind it without.
        EXPECT_EQ(cur->active_posinpar, placeCaret ? 5 : 6);
    }
}

// Position 4 is the closing tag, which still counts as being in the field. Tags and text go
// together, no selection is left, and the second call finds no field and answers false.
TEST_F(FieldsTest, DeleteFieldAtCursor) {
    Make();
    Fields(0, ".a {F .xy }F .b");
    CursorAt(0, 4);
    EXPECT_TRUE(edit->DeleteFieldAtCP());
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("ab"));
    EXPECT_FALSE(edit->IsSelected());
    EXPECT_FALSE(edit->DeleteFieldAtCP());
}

// Each move goes to the opening tag of the field reached, and an empty name says that there was
// none, which ends the loops.
TEST_F(FieldsTest, MovingFromFieldToField) {
    Make({QString(), QString()});
    Fields(0, ".a {A .1 }A .b {B .2 }B");
    Fields(1, ".c {C .3 }C");
    CursorAt(0, 0);
    QStringList reached;
    for (QString name = edit->MoveToNextField(); !name.isEmpty(); name = edit->MoveToNextField())
        reached << name;
    EXPECT_EQ(reached, (QStringList{"A", "B", "C"}));
    // No further field: the cursor stays on the last one.
    EXPECT_EQ(cur->active_paragraph, Par(1));
    EXPECT_EQ(cur->active_posinpar, 1);
    EXPECT_EQ(edit->MoveToNextField(), QString());
    EXPECT_EQ(cur->active_paragraph, Par(1));
    EXPECT_EQ(cur->active_posinpar, 1);

    reached.clear();
    // The walk starts on the tag of C, so C itself is not reported again and the first stop is B.
    for (QString name = edit->MoveToPreviousField(); !name.isEmpty();
         name = edit->MoveToPreviousField())
        reached << name;
    EXPECT_EQ(reached, (QStringList{"B", "A"}));
    // With true the search ignores the present place: forwards it begins at the start of the text
    // and finds A, backwards it begins at the end and finds C.
    EXPECT_EQ(edit->MoveToNextField(true), QStringLiteral("A"));
    EXPECT_EQ(edit->MoveToPreviousField(true), QStringLiteral("C"));
    EXPECT_TRUE(edit->MoveToField(QStringLiteral("B"), true));
    EXPECT_EQ(cur->active_posinpar, 5);
    // A name that does not exist leaves the cursor where the last successful move put it, on the
    // tag of B.
    EXPECT_FALSE(edit->MoveToField(QStringLiteral("none"), true));
    EXPECT_EQ(cur->active_posinpar, 5);
}

// A descendant whose cursor display asks for the field again while the
// first selection is under way.
class ReenteringEditor : public TWPCustomRtfEdit {
public:
    // Armed is cleared before the nested call. Otherwise a cursor display caused by that call
    // would come back here and nest again without end.
    void ShowCursor() override {
        TWPCustomRtfEdit::ShowCursor();
        if (!Armed) return;
        Armed = false;
        Inner.push_back(SelectFieldAtCP(false, true));
    }
    bool Armed = false;
    std::vector<bool> Inner;
};

TEST_F(FieldsTest, SelectFieldAtCPCalledInsideItselfAnswersFalse) {
    auto made = testing::ShownEditor::Make<ReenteringEditor>();
    // The plain pointer is taken before ownership moves to edit, as the members Armed and Inner
    // cannot be reached through the base type. It stays valid as long as edit holds the object.
    ReenteringEditor* reentering = made.get();
    edit = std::move(made);
    testing::FillAndFormat(*edit, {QString()}, 12240, 15840, &device);
    // The fixture's cursor pointer has to follow the new editor, since Fields and CursorAt work
    // through it.
    cur = edit->Memo()->Cursor();
    Fields(0, ".a {F .bc }F .d");
    CursorAt(0, 3);
    reentering->Armed = true;
    EXPECT_TRUE(edit->SelectFieldAtCP(true, true));
    // Exactly one nested call took place and it was refused, while the outer call still answered
    // true.
    EXPECT_EQ(reentering->Inner, std::vector<bool>{false});
    // The outer call's selection stands: the field with its tags.
    int32_t s = -1, e = -1;
    cur->GetBlockStart(s);
    cur->GetBlockEnd(e);
    // The opening tag is at 1 and the closing tag at 4. The end is the position behind the last
    // selected one, hence 5.
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 5);
    // Once it is done the next call is served again.
    cur->HideSelection();
    CursorAt(0, 3);
    EXPECT_TRUE(edit->SelectFieldAtCP(false, true));
    // The size is still 1 because Armed was not set again, so this call ran without a nested one.
    EXPECT_EQ(reentering->Inner.size(), 1u);
}

// Leaving a field is announced before the next one is entered, so a handler that aborts stops the
// move before B hears of it. The cursor starts at 3, the closing tag of A, which still counts as
// in A.
TEST_F(FieldsTest, FocusHandlerThatAbortsKeepsTheCursor) {
    Make();
    Fields(0, ".a {A .1 }A .b {B .2 }B");
    QStringList events;
    bool abortOn = false;
    edit->OnEditFieldFocus = [&](TWPCustomRtfEdit*, const QString& name, bool enter, TWPTextObj*,
                                 bool& abort) {
        events << name + (enter ? QStringLiteral("+") : QStringLiteral("-"));
        abort = abortOn;
    };
    CursorAt(0, 3);
    abortOn = true;
    EXPECT_EQ(edit->MoveToNextField(), QString());
    EXPECT_EQ(cur->active_posinpar, 3);
    EXPECT_EQ(events, (QStringList{"A-"}));
    abortOn = false;
    events.clear();
    EXPECT_EQ(edit->MoveToNextField(), QStringLiteral("B"));
    EXPECT_EQ(events, (QStringList{"A-", "B+"}));
    // Backwards nothing is told about the field left.
    events.clear();
    EXPECT_EQ(edit->MoveToPreviousField(), QStringLiteral("A"));
    EXPECT_EQ(events, (QStringList{"A+"}));
}

TEST_F(FieldsTest, FieldFocusEventsFollowTheCursor) {
    Make();
    Fields(0, ".a {A .xx }A .b {B .yy }B .c");
    // a { x x } b { y y } c
    // 0 1 2 3 4 5 6 7 8 9 10
    ASSERT_TRUE(testing::GiveFocus(edit.get()));
    QStringList events;
    edit->OnEditFieldFocus = [&](TWPCustomRtfEdit*, const QString& name, bool enter, TWPTextObj*,
                                 bool&) {
        events << name + (enter ? QStringLiteral("+") : QStringLiteral("-"));
    };
    // The tests set the position directly and then call DoChangeCursorPos, which compares the
    // field now under the cursor with the one before and raises the events.
    auto moveTo = [&](int32_t pos) {
        CursorAt(0, pos);
        edit->DoChangeCursorPos();
    };
    moveTo(0);
    moveTo(3);
    EXPECT_TRUE(events.isEmpty()); // only with the option
    // The set is read, extended and written back, so options that were already on stay on.
    TWPEditOptionsEx2 ex2 = edit->Memo()->EditOptionsEx2();
    ex2.insert(wpAlwaysTriggerFieldFocusEvent);
    edit->Memo()->SetEditOptionsEx2(ex2);
    // Starts from a place outside the fields and throws away whatever this move reports, so that
    // the next list holds just the entry into A.
    moveTo(0);
    events.clear();
    moveTo(3);
    EXPECT_EQ(events, (QStringList{"A+"}));
    events.clear();
    moveTo(8);
    EXPECT_EQ(events, (QStringList{"A-", "B+"}));
    events.clear();
    moveTo(10);
    EXPECT_EQ(events, (QStringList{"B-"}));
    events.clear();
    // From behind B to before A the cursor jumps over both fields, but it is in neither before or
    // after, so nothing is reported.
    moveTo(0);
    EXPECT_TRUE(events.isEmpty());
    // Not in form completion (where the cursor reports fields itself).
    edit->Memo()->SetProtectedProp(TProtectProp{ppAllExceptForEditFields});
    edit->Memo()->Cursor()->DisableForms();
    moveTo(3);
    edit->Memo()->Cursor()->EnableForms();
    EXPECT_TRUE(events.isEmpty());
}

// Here the refusal comes after the cursor has already moved, so it has to be put back. It returns
// to its exact old position 3, not to the start of the field.
TEST_F(FieldsTest, RefusedLeavingKeepsTheCursorInItsField) {
    Make();
    Fields(0, ".a {A .xx }A .b {B .yy }B .c");
    ASSERT_TRUE(testing::GiveFocus(edit.get()));
    TWPEditOptionsEx2 ex2 = edit->Memo()->EditOptionsEx2();
    ex2.insert(wpAlwaysTriggerFieldFocusEvent);
    edit->Memo()->SetEditOptionsEx2(ex2);
    QStringList events;
    edit->OnEditFieldFocus = [&](TWPCustomRtfEdit*, const QString& name, bool enter, TWPTextObj*,
                                 bool& abort) {
        events << name + (enter ? QStringLiteral("+") : QStringLiteral("-"));
        abort = !enter; // A may not be left
    };
    CursorAt(0, 3);
    edit->DoChangeCursorPos();
    EXPECT_EQ(events, (QStringList{"A+"}));
    events.clear();
    CursorAt(0, 8);
    edit->DoChangeCursorPos();
    // Back in A; B is not told it was entered.
    EXPECT_EQ(events, (QStringList{"A-"}));
    EXPECT_EQ(cur->active_posinpar, 3);
}

// Once the document is removed, each call has to return its empty answer, be it null, false, zero
// or an empty string, instead of reaching into data that is gone. The last two calls return
// nothing and just have to come back.
TEST_F(FieldsTest, WithoutDocumentEveryOperationAnswersNeutrally) {
    Make();
    edit->RemoveRTFData();
    ASSERT_FALSE(edit->Memo()->HasData());
    EXPECT_EQ(edit->FieldAtCP(false), nullptr);
    EXPECT_EQ(edit->CurrentEditField(), QString());
    EXPECT_EQ(edit->DeleteField(QStringLiteral("*ALL*"), true), 0);
    EXPECT_FALSE(edit->DeleteFieldAtCP());
    EXPECT_EQ(edit->FieldReadText(QStringLiteral("A")), QString());
    EXPECT_FALSE(edit->FieldExists(QStringLiteral("A")));
    EXPECT_EQ(Names(true), QStringList());
    EXPECT_EQ(edit->FieldRename(QStringLiteral("A"), QStringLiteral("B"), true, false), 0);
    EXPECT_EQ(edit->FieldLocate(QString(), QString(), true, {}), nullptr);
    EXPECT_FALSE(edit->MoveToField(QStringLiteral("A"), true));
    EXPECT_EQ(edit->MoveToNextField(true), QString());
    EXPECT_EQ(edit->MoveToPreviousField(true), QString());
    EXPECT_EQ(edit->ReplaceTokens(QStringLiteral("["), QStringLiteral("]")), 0);
    EXPECT_EQ(edit->ReplaceTokensInAllTexts(QStringLiteral("["), QStringLiteral("]")), 0);
    EXPECT_FALSE(edit->MergeText(QString(), true));
    edit->MergeEnumFields();
    edit->MergeActiveText(QString());
}

// Paragraph protection does not stop the calls made by the program: tokens are replaced, a field
// is inserted and the merge writes its values, all in a protected paragraph.
TEST_F(FieldsTest, ProtectedTextTakesFieldsAndMerges) {
    Make({QStringLiteral("Dear [Name],")});
    edit->Memo()->SetProtectedProp(TProtectProp{ppParProtected});
    Par(0)->ASet(WPAT_ParProtected, 1);
    EXPECT_EQ(edit->ReplaceTokens(QStringLiteral("["), QStringLiteral("]")), 1);
    CursorAt(0, 0);
    EXPECT_NE(edit->InputMergeField(QStringLiteral("X"), QStringLiteral("x")), nullptr);
    // The handler gives the same value for every field, so both contents must change to "v". X
    // comes first in the result because it was inserted at position 0, before the field made from
    // the token.
    edit->OnMailMergeGetText = [](TWPCustomRtfEdit*, const QString&,
                                  TWPMMInsertTextContents* contents) {
        contents->SetStringValue(QStringLiteral("v"));
    };
    EXPECT_TRUE(edit->MergeText(QString(), true));
    EXPECT_EQ(Fields(), (QStringList{"X=v", "Name=v"}));
    EXPECT_EQ(edit->Memo()->NotingIsProtectedCount(), 0);
}

} // namespace
} // namespace verbora
