/*
 * Tests how an object environment finds, lists, selects, moves and inserts the objects that sit as
 * single characters in a document's text, and how check box fields read and write their state. The
 * fixture builds a document with a cleared body, points the cursor at that body and hands out the
 * environment. A test adds paragraphs with NewPar and objects with AddObj or InsertClass, then
 * checks positions, sizes and undo results. The engine reaches the cursor only through UseEngine,
 * so messages, displayed text and undo need that call first. Positions count characters from zero,
 * and an object takes one of them.
 */
#include "engine/document/object_manager.h"

#include "doc_fixture.h"
#include "picture_object_fixture.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_resources.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_messages.h"
#include "engine/model/wp_units.h"
#include "platform/numbers.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace verbora {
namespace {
using testing::ImageClassScope;
using testing::RecordingEngine;
using testing::TestPictureObject;

// Single is an object that stands alone. Open and Close are the halves of a pair that encloses
// text.
enum class Role { Single, Open, Close };

// Turns the role into the two flags AppendNewObject takes: paired for Open and Close, closing for
// Close alone. Open therefore passes true and false, and Single passes false twice. The tag
// defaults to 0, which the tests use for untagged objects, and it is set afterwards only when an
// object came back.
TWPTextObj* AddObj(TParagraph* p, TWPTextObjType type, Role role, int32_t tag = 0) {
    TWPTextObj* o = p->AppendNewObject(type, role != Role::Single, role == Role::Close, 0);
    if (o) o->SetTag(tag);
    return o;
}

// Member order matters, since C++ destroys members in reverse: the engine goes first, then the
// document, and the class registrations last. The two raw pointers are borrowed from the document
// and die with it.
class ObjectManagerTest : public ::testing::Test {
protected:
    ObjectManagerTest() {
        doc.MakeRTFProps();
        engine.SetRTFDataOrProps(&doc, nullptr);
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        // Starts from a body without leftover paragraphs, so that NewPar creates the first one and
        // tests can rely on the paragraph count and on NextPar being null at the end.
        body->Clear(true);
        doc.Cursor()->SetRTFData(body);
        env = doc.TextObjects();
    }
    TParagraph* NewPar(const QString& text = QString()) {
        TParagraph* p = body->AppendNewPar(true);
        p->Append(text);
        return p;
    }
    // Attaches the engine to the cursor, with undo recording switched on or off by the edit
    // options. Tests call it after preparing their text where the preparation must not become an
    // undo step of its own.
    void UseEngine(bool undo) {
        TWPEditOptionsSet options;
        if (undo) options.insert(wpActivateUndo);
        engine.SetEditOptions(options);
        doc.Cursor()->SetRTFEngine(&engine);
    }
    ImageClassScope classes;
    TWPRTFDataCollectionBase doc;
    RecordingEngine engine; // leaves the document before it goes
    TWPRTFDataBlock* body = nullptr;
    TWPObjectEnv* env = nullptr;
};

// ---------------------------------------------------------------------
// Finding

TEST_F(ObjectManagerTest, LocateInnerFindsTheEnclosingPairOrNothing) {
    // Passed as the set of types to look for. It holds hyperlinks alone, which makes the bookmark
    // further down a foreign type for this search.
    const TWPTextObjTypes links{wpobjHyperlink};
    // A hyperlink around "link".
    TParagraph* a = NewPar("A");
    // The paragraph becomes A at 0, the opening at 1, the four letters at 2 to 5, the closing at 6
    // and Z at 7. Position 3 is thus inside the pair, and position 7 just behind it.
    TWPTextObj* open = AddObj(a, wpobjHyperlink, Role::Open, 1);
    a->Append("link");
    AddObj(a, wpobjHyperlink, Role::Close, 1);
    a->Append("Z");
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = -1, epos = -1;
    EXPECT_EQ(env->LocateInner(a, 3, links, sp, ep, spos, epos), open);
    EXPECT_EQ(sp, a);
    EXPECT_EQ(spos, 1);
    EXPECT_EQ(ep, a);
    EXPECT_EQ(epos, 6);
    // Outside the pair there is nothing.
    EXPECT_EQ(env->LocateInner(a, 7, links, sp, ep, spos, epos), nullptr);
    // A failed search resets the outputs rather than leaving the hit of the call before: the start
    // paragraph becomes null and the start position 0.
    EXPECT_EQ(sp, nullptr);
    EXPECT_EQ(spos, 0);
    // The type must be asked for.
    EXPECT_EQ(env->LocateInner(a, 3, TWPTextObjTypes{wpobjBookmark}, sp, ep, spos, epos), nullptr);

    // A closing bookmark inside the link text stops the backward search.
    TParagraph* b = NewPar("B");
    // Here the opening is at 1, the letters at 2 to 4, the bookmark's closing at 5, k at 6 and the
    // link's closing at 7. Searching back from 6 meets the bookmark first and gives up, although
    // bookmarks were not asked for.
    AddObj(b, wpobjHyperlink, Role::Open, 2);
    b->Append("lin");
    AddObj(b, wpobjBookmark, Role::Close, 3);
    b->Append("k");
    AddObj(b, wpobjHyperlink, Role::Close, 2);
    EXPECT_EQ(env->LocateInner(b, 6, links, sp, ep, spos, epos), nullptr);
}

// LocateNext takes the pair found last as its input and overwrites the same four variables with
// the next enclosing pair. LocateInner has to run first to fill them, and repeating LocateNext
// climbs from the inside out until it returns null.
TEST_F(ObjectManagerTest, LocateNextWalksOutwardAndAcrossParagraphs) {
    const TWPTextObjTypes types{wpobjHyperlink, wpobjMergeField};
    TParagraph* p = NewPar();
    TWPTextObj* outer = AddObj(p, wpobjHyperlink, Role::Open, 1);  // 0
    p->Append("a");                                                // 1
    TWPTextObj* inner = AddObj(p, wpobjMergeField, Role::Open, 2); // 2
    p->Append("b");                                                // 3
    AddObj(p, wpobjMergeField, Role::Close, 2);                    // 4
    TParagraph* q = NewPar("c");                                   // q: 0
    AddObj(q, wpobjHyperlink, Role::Close, 1);                     // q: 1

    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    ASSERT_EQ(env->LocateInner(p, 3, types, sp, ep, spos, epos), inner);
    // Comparing tuples checks both ends at once. The inner pair lies within p at 2 and 4, while
    // the outer one opens at 0 in p and closes at 1 in the following paragraph q.
    EXPECT_EQ(std::make_tuple(sp, spos, ep, epos), std::make_tuple(p, 2, p, 4));
    ASSERT_EQ(env->LocateNext(types, sp, ep, spos, epos), outer);
    EXPECT_EQ(std::make_tuple(sp, spos, ep, epos), std::make_tuple(p, 0, q, 1));
    EXPECT_EQ(env->LocateNext(types, sp, ep, spos, epos), nullptr);
    // Both ends missing: nothing.
    TParagraph* none = nullptr;
    EXPECT_EQ(env->LocateNext(types, none, none, spos, epos), nullptr);
}

// The missing half is no error: the search still returns the opening and reports the end of the
// last paragraph as the closing place. Here that is position 3 in "def", one past its last
// character.
TEST_F(ObjectManagerTest, AnOpeningWithoutClosingReachesTheEndOfTheText) {
    TParagraph* p = NewPar("x");
    TWPTextObj* open = AddObj(p, wpobjHyperlink, Role::Open, 9);
    p->Append("abc");
    TParagraph* last = NewPar("def");
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    EXPECT_EQ(env->LocateInner(p, 3, TWPTextObjTypes{wpobjHyperlink}, sp, ep, spos, epos), open);
    EXPECT_EQ(ep, last);
    EXPECT_EQ(epos, 3);
}

// FindSibling changes the position it is given: on success it becomes that of the other half, on
// failure it stays as it was. Untagged halves are matched by depth, so from 0 the opening at 1 is
// used up by the closing at 4, and the match is 5.
TEST_F(ObjectManagerTest, FindSiblingCountsNestedUntaggedPairs) {
    TParagraph* p = NewPar();
    AddObj(p, wpobjBookmark, Role::Open);   // 0
    AddObj(p, wpobjBookmark, Role::Open);   // 1
    p->Append("x");                         // 2
    AddObj(p, wpobjHyperlink, Role::Close); // 3: another type is passed
    AddObj(p, wpobjBookmark, Role::Close);  // 4
    AddObj(p, wpobjBookmark, Role::Close);  // 5
    struct Case {
        int32_t from;
        bool found;
        int32_t to;
    };
    // The first two cases search forward from an opening, the next two backward from a closing.
    // The last starts on the plain letter at 2, which has no other half, and so keeps its
    // position.
    for (const Case& c : {Case{0, true, 5}, Case{1, true, 4}, Case{5, true, 0}, Case{4, true, 1},
                          Case{2, false, 2}}) {
        SCOPED_TRACE(c.from);
        TParagraph* par = p;
        int32_t pos = c.from;
        EXPECT_EQ(env->FindSibling(par, pos), c.found);
        EXPECT_EQ(pos, c.to);
    }
    // Tags pair the halves whatever the nesting says.
    TParagraph* q = NewPar();
    // By depth alone the opening at 0 would pair with the closing at 1. That one carries tag 8, so
    // the search goes on to the closing with tag 7 at position 2.
    AddObj(q, wpobjBookmark, Role::Open, 7);
    AddObj(q, wpobjBookmark, Role::Close, 8);
    AddObj(q, wpobjBookmark, Role::Close, 7);
    TParagraph* par = q;
    int32_t pos = 0;
    EXPECT_TRUE(env->FindSibling(par, pos));
    EXPECT_EQ(pos, 2);
}

// Objects are looked up by tag. The cursor's text is the body while the tagged object sits in the
// header, so it is found only when the second argument widens the search to other blocks.
TEST_F(ObjectManagerTest, TextObjectGetLooksInOtherBlocksOnlyWhenAsked) {
    NewPar("body");
    TWPRTFDataBlock* header = doc.Append(wpIsHeader, wpraOnAllPages, QString());
    TParagraph* h = header->FirstPar();
    TWPTextObj* obj = AddObj(h, wpobjTextObject, Role::Single, 77);
    EXPECT_EQ(env->TextObjectGet(77, false), nullptr);
    EXPECT_EQ(env->TextObjectGet(77, true), obj);
    EXPECT_EQ(env->TextObjectGet(78, true), nullptr);
}

// ---------------------------------------------------------------------
// Lists, cursor and selection

TEST_F(ObjectManagerTest, ListsWalkBlocksFromTheLastToTheFirst) {
    TParagraph* p = NewPar("a");
    env->InsertClass("TWPOImage", 10, 10, wpobjSingle, p, 1);
    AddObj(p, wpobjBookmark, Role::Single);
    TWPRTFDataBlock* header = doc.Append(wpIsHeader, wpraOnAllPages, QString());
    TWPTextObj* inHeader =
        env->InsertClass("TWPOImage", 20, 20, wpobjSingle, header->FirstPar(), 0);
    ASSERT_NE(inHeader, nullptr);
    EXPECT_EQ(env->Count(), 2);
    // The header was appended after the body, and the walk starts at the last block, so the
    // header's image has index 0 in both lists.
    EXPECT_EQ(env->GetObjectList(0), inHeader->ObjRef());
    EXPECT_EQ(env->ObjCount(), 3);
    EXPECT_EQ(env->GetTextObjectList(0), inHeader);
    // With three entries the last valid index is 2. An index past the end or below zero gives null
    // instead of failing, so callers may probe for the end.
    EXPECT_EQ(env->GetTextObjectList(3), nullptr);
    EXPECT_EQ(env->GetObjectList(-1), nullptr);
}

TEST_F(ObjectManagerTest, SelectingAnObjectTellsTheEngines) {
    TParagraph* p = NewPar("ab");
    TWPTextObj* obj = env->InsertClass("TWPOImage", 10, 10, wpobjSingle, p, 1);
    env->SetSelectedObj(obj); // without an engine nothing happens
    EXPECT_EQ(env->SelectedObj(), nullptr);

    UseEngine(false);
    // Drops the messages caused by attaching the engine, so that the search below sees only those
    // sent by the selection.
    engine.Messages.clear();
    env->SetSelectedObj(obj);
    EXPECT_EQ(env->SelectedObj(), obj);
    EXPECT_EQ(env->Selected(), obj->ObjRef());
    const auto codes = engine.Codes();
    const auto released = std::find(codes.begin(), codes.end(), WPMSG_ObjectReleased);
    const auto changed = std::find(codes.begin(), codes.end(), WPMSG_SelectionChanged);
    ASSERT_NE(released, codes.end());
    ASSERT_NE(changed, codes.end());
    // Listeners must hear that the old object was released before they hear of the new selection.
    // Comparing the iterators checks that order and allows other messages in between.
    EXPECT_LT(released, changed);

    env->SetSelectedObj(nullptr);
    EXPECT_EQ(env->SelectedObj(), nullptr);
    // Selection also works from the embedded object: the environment has to find the text object
    // that holds it.
    env->SetSelected(obj->ObjRef());
    EXPECT_EQ(env->SelectedObj(), obj);
}

// Both objects sit at position 2, behind two letters. The walk crosses from p into q and back, and
// reports false at either end. The failed GotoNext leaves the cursor on the second object, since
// GotoPrior then reaches the first.
TEST_F(ObjectManagerTest, GotoMovesBetweenObjectCharacters) {
    TParagraph* p = NewPar("ab");
    TWPTextObj* first = AddObj(p, wpobjBookmark, Role::Single);
    TParagraph* q = NewPar("cd");
    TWPTextObj* second = AddObj(q, wpobjBookmark, Role::Single);
    TWPRTFDataCursor* cursor = doc.Cursor();
    ASSERT_TRUE(cursor->MoveTo(p, 0));
    ASSERT_TRUE(env->GotoNext());
    EXPECT_EQ(env->AtCP(), first);
    ASSERT_TRUE(env->GotoNext());
    EXPECT_EQ(env->AtCP(), second);
    EXPECT_FALSE(env->GotoNext());
    ASSERT_TRUE(env->GotoPrior());
    EXPECT_EQ(env->AtCP(), first);
    EXPECT_FALSE(env->GotoPrior());
    EXPECT_TRUE(env->GotoObject(second));
    EXPECT_EQ(cursor->active_paragraph, q);
    EXPECT_EQ(cursor->active_posinpar, 2);
}

// ---------------------------------------------------------------------
// Moving and placing

TEST_F(ObjectManagerTest, MoveCharObjectToAnotherParagraphWithUndo) {
    TParagraph* p = NewPar("ab");
    TWPTextObj* obj = env->InsertClass("TWPOImage", 10, 10, wpobjSingle, p, 2);
    // The text is now a, b, the image at 2, and c, four characters in all. Having a letter on both
    // sides shows later that undo puts the image back in its place and not at an end.
    p->Append("c");
    TParagraph* q = NewPar("xyz");
    UseEngine(true);
    // Building the text may have set the flag already, so it is cleared to make the later check
    // speak for the move alone.
    doc.SetModified(false);
    ASSERT_TRUE(env->MoveCharObjectTo(obj, q, 1));
    EXPECT_EQ(p->Text(), "abc");
    EXPECT_EQ(obj->ParentPar(), q);
    EXPECT_EQ(q->PositionOfObject(obj), 1);
    // The text itself holds the code 1 where a single object stands. The marker has to move
    // together with the object, or text and object list would disagree.
    EXPECT_EQ(q->CharItem[1], char16_t(1));
    EXPECT_TRUE(doc.Modified());

    EXPECT_TRUE(doc.CanUndo());
    doc.Undo();
    EXPECT_EQ(q->Text(), "xyz");
    // After the undo the place is checked, not the old pointer: four characters again, with an
    // object at 2.
    EXPECT_EQ(p->CharCount, 4);
    EXPECT_TRUE(p->IsCharObject(2));
    EXPECT_FALSE(env->MoveCharObjectTo(nullptr, q, 0));
}

TEST_F(ObjectManagerTest, MovingWithinTheParagraphKeepsTheObject) {
    TParagraph* p = NewPar("abcd");
    TWPTextObj* obj = AddObj(p, wpobjBookmark, Role::Single);
    // A null destination means the object's own paragraph. The bookmark goes from 4 to 1, and the
    // count stays at 5 because the old marker is removed when the new one is set.
    ASSERT_TRUE(env->MoveCharObjectTo(obj, nullptr, 1));
    EXPECT_EQ(p->PositionOfObject(obj), 1);
    EXPECT_EQ(p->CharCount, 5);
}

// An object placed relative to a page or paragraph no longer belongs to a spot in the line, so its
// marker goes to position 0, here from 2. The object serves as an anchor there.
TEST_F(ObjectManagerTest, ChangePositionModeMovesALineObjectToTheParagraphStart) {
    TParagraph* p = NewPar("abc");
    TWPTextObj* obj = env->InsertClass("TWPOImage", 10, 10, wpobjSingle, p, 2);
    ASSERT_EQ(obj->PositionMode(), wpotChar);
    env->ChangePositionMode(obj, wpotPage, wpwrBoth);
    EXPECT_EQ(p->PositionOfObject(obj), 0);
    EXPECT_EQ(obj->PositionMode(), wpotPage);
    EXPECT_EQ(obj->Wrap(), wpwrBoth);
    // wpwrUnchanged is a request to keep the wrap as it is, not a wrap mode to store. The mode can
    // thus change while wpwrBoth stays.
    env->ChangePositionMode(obj, wpotPar, wpwrUnchanged);
    EXPECT_EQ(obj->Wrap(), wpwrBoth);
}

TEST_F(ObjectManagerTest, MoveParObjectToSetsPlaceAndWrap) {
    TParagraph* p = NewPar("abc");
    TWPTextObj* obj = env->InsertClass("TWPOImage", 10, 10, wpobjSingle, p, 1);
    obj->SetPositionMode(wpotPar);
    // Text objects cannot hang on the table paragraph itself here. When the table is given as
    // destination, the object ends up in the first cell of its first row.
    TParagraph* table = body->CreateTable(p);
    table->AppendNewRow();
    TParagraph* cell = table->RowFirst()->AppendNewCell();
    // Offsets are passed in pixels and stored in twips, 1440 to the inch. Passing one inch worth
    // of pixels must give 1440 whatever the resolution is.
    const int32_t xres = doc.RTFProps()->FXPixelsPerInchCache;
    ASSERT_TRUE(env->MoveParObjectTo(obj, table, 0, xres, xres / 2, wpwrLeft));
    EXPECT_EQ(obj->ParentPar(), cell);
    EXPECT_EQ(obj->RelX(), 1440);
    EXPECT_EQ(obj->Wrap(), wpwrLeft);
    EXPECT_FALSE(env->MoveParObjectTo(nullptr, p, 0, 0, 0, wpwrLeft));
}

// Builds one formatted line by hand, so that page lookups can be tested without running a
// formatter. Only the top and the height vary between the lines.
TWPVirtPageImageLineRef PageLine(TParagraph* par, int32_t y, int32_t h) {
    TWPVirtPageImageLineRef l;
    l.Par = par;
    l.x = 0;
    l.Y = y;
    l.w = 500;
    l.h = h;
    return l;
}

// With a null destination the paragraph is looked up from page and Y in the formatted lines. A
// paragraph-relative object then stores its distance from the top of that paragraph, a
// page-relative one its distance from the top of the page.
TEST_F(ObjectManagerTest, MoveParObjectToFindsTheParagraphOnTheFormattedPage) {
    TParagraph* a = NewPar("first");
    TParagraph* b = NewPar("second");
    TParagraph* c = NewPar("third");
    // Page 0 shows a and b, page 1 shows c.
    body->GetPages(0)->AddLine(PageLine(a, 100, 20), 0);
    body->GetPages(0)->AddLine(PageLine(b, 120, 20), 0);
    body->GetPages(1)->AddLine(PageLine(c, 100, 20), 0);
    TWPTextObj* obj = env->InsertClass("TWPOImage", 10, 10, wpobjSingle, a, 0);
    ASSERT_NE(obj, nullptr);
    obj->SetPositionMode(wpotPar);
    const int32_t yres = doc.RTFProps()->FYPixelsPerInchCache;
    struct Case {
        int32_t page, y;
        TTextObjType mode;
        TParagraph* dest;
        int32_t relYPixels;
    };
    const Case cases[] = {
        {0, 130, wpotPar, b, 10},          // relative to b's top at 120
        {0, 105, wpotPar, a, 5},           // relative to a's top
        {7, 100 + yres, wpotPar, c, yres}, // past the last page: the last one
        {1, 50, wpotPar, c, 0},            // above all text: first paragraph, top
        {0, 130, wpotPage, b, 130},        // page-relative keeps the page's Y
    };
    for (const Case& k : cases) {
        // One object goes through all the cases, so the mode is set anew each time. The last case
        // would otherwise still be measured relative to its paragraph.
        obj->SetPositionMode(k.mode);
        ASSERT_TRUE(env->MoveParObjectTo(obj, nullptr, k.page, 0, k.y, wpwrUnchanged)) << k.y;
        EXPECT_EQ(obj->ParentPar(), k.dest) << k.page << " " << k.y;
        // The expected value is converted from pixels in the test itself, so it holds for other
        // resolutions too. At 96 pixels per inch, for example, 10 pixels become 150 twips.
        EXPECT_EQ(obj->RelY(), kesto::platform::MulDivTrunc(k.relYPixels, 1440, yres))
            << k.page << " " << k.y;
    }
    // Five moves later there is still one object, so moving neither copied it nor lost it.
    EXPECT_EQ(env->ObjCount(), 1);
}

// No page was ever requested from the body, so there are no lines to look the paragraph up in. The
// call reports false and the object stays where it was.
TEST_F(ObjectManagerTest, MoveParObjectToWithoutPagesOrDestinationMovesNothing) {
    TParagraph* a = NewPar("a");
    TWPTextObj* obj = env->InsertClass("TWPOImage", 10, 10, wpobjSingle, a, 0);
    ASSERT_NE(obj, nullptr);
    EXPECT_FALSE(env->MoveParObjectTo(obj, nullptr, 0, 0, 10, wpwrLeft));
    EXPECT_EQ(obj->ParentPar(), a);
    EXPECT_TRUE(doc.Modified());
}

TEST_F(ObjectManagerTest, TextObjectAtXYFindsThePlacedImage) {
    TParagraph* a = NewPar("ab");
    TWPTextObj* obj = env->InsertClass("TWPOImage", 10, 10, wpobjSingle, a, 1);
    ASSERT_NE(obj, nullptr);
    int32_t nr = 0;
    // Called for its effect and not its result: page 0 has to be there before the image goes onto
    // page 1.
    body->GetPages(0);
    body->GetPages(1)->AddImage(nr, obj, 200, 300, 50, 40, {});
    struct Case {
        int32_t page, x, y;
        TWPTextObj* expected;
    };
    // The image covers x from 200 to 249 and y from 300 to 339, so the second case hits its last
    // pixel. The others miss it to the left, on a page without the image, or with a page number
    // that is out of range.
    const Case cases[] = {
        {1, 210, 310, obj},     {1, 249, 339, obj},     {1, 100, 310, nullptr},
        {0, 210, 310, nullptr}, {2, 210, 310, nullptr}, {-1, 210, 310, nullptr},
    };
    for (const Case& k : cases)
        EXPECT_EQ(env->TextObjectAtXY(k.page, k.x, k.y), k.expected)
            << k.page << " " << k.x << " " << k.y;
    // The block the editor shows is asked first: a header has no such page.
    UseEngine(false);
    engine.SetDisplayedText(doc.Get(wpIsHeader, wpraOnAllPages, QString()));
    EXPECT_EQ(env->TextObjectAtXY(1, 210, 310), nullptr);
    engine.SetDisplayedText(body);
    EXPECT_EQ(env->TextObjectAtXY(1, 210, 310), obj);
}

TEST_F(ObjectManagerTest, TextObjectBoundsRecordsTheOldSize) {
    TParagraph* p = NewPar("a");
    TWPTextObj* obj = env->InsertClass("TWPOImage", 100, 50, wpobjSingle, p, 1);
    // The engine comes in after the image, so the resize is the step that Undo takes back and not
    // the insertion.
    UseEngine(true);
    env->TextObjectBounds(obj, 300, 150);
    EXPECT_EQ(obj->Width(), 300);
    EXPECT_EQ(obj->Height(), 150);
    EXPECT_TRUE(doc.CanUndo());
    doc.Undo();
    // The object is read again from its paragraph, because undo need not bring back the same
    // instance. That keeps the test from relying on the old pointer.
    TWPTextObj* restored = p->GetObjectRef(1);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Width(), 100);
    EXPECT_EQ(restored->Height(), 50);
}

// ---------------------------------------------------------------------
// Inserting

TEST_F(ObjectManagerTest, InsertClassChoosesTheObjectByName) {
    TParagraph* p = NewPar("ab");
    TWPTextObj* jpg = env->InsertClass("TWPOJpgImage", 100, 200, wpobjSingle, p, 1);
    ASSERT_NE(jpg, nullptr);
    EXPECT_EQ(jpg->ObjType(), wpobjImage);
    ASSERT_NE(jpg->ObjRef(), nullptr);
    EXPECT_EQ(jpg->ObjRef()->ClassName(), "TWPOImage");
    EXPECT_EQ(jpg->ObjRef()->WidthTW(), 100);
    EXPECT_EQ(jpg->Height(), 200);

    // A name that is not known gives null and leaves the text alone: two letters and the first
    // image still make three characters.
    EXPECT_EQ(env->InsertClass("TNoSuchObject", 1, 1, wpobjSingle, p, 0), nullptr);
    EXPECT_EQ(p->CharCount, 3);

    // Names are matched without regard to case. A horizontal line needs no embedded object, so its
    // ObjRef is null although the insertion succeeded.
    TWPTextObj* line = env->InsertClass("twpohorzline", 0, 0, wpobjSingle, p, 0);
    EXPECT_EQ(line->ObjType(), wpobjHorizontalLine);
    EXPECT_EQ(line->ObjRef(), nullptr);

    TWPTextObj* open = env->InsertClass("", 0, 0, wpobjOpening, p, 0);
    EXPECT_EQ(open->ObjType(), wpobjCustom);
    EXPECT_TRUE(open->IsOpening());
    // The marker in the text tells the role: 1 for a single object, 2 for an opening and 3 for a
    // closing one.
    EXPECT_EQ(p->CharItem[0], char16_t(2));
    // Inserting at CharCount appends. The next check reads CharCount again, as it has grown by
    // one, and looks at the last character.
    TWPTextObj* close = env->InsertClass("TWPTextObj", 0, 0, wpobjClosing, p, p->CharCount);
    EXPECT_TRUE(close->IsClosing());
    EXPECT_EQ(p->CharItem[size_t(p->CharCount - 1)], char16_t(3));
}

// Without a paragraph and a position the object goes in at the cursor, which then stands behind
// it. Two insertions in a row thus keep their order, at 1 and 2, instead of being reversed.
TEST_F(ObjectManagerTest, InsertAtTheCursorMovesItOn) {
    TParagraph* p = NewPar("ab");
    doc.Cursor()->MoveTo(p, 1);
    TWPTextObj* obj = env->InsertClass("TWPOImage", 5, 5, wpobjSingle);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(p->PositionOfObject(obj), 1);
    EXPECT_EQ(doc.Cursor()->active_posinpar, 2);
    TWPTextObj* field = env->InsertNewObject(wpobjMergeField, QStringLiteral("SRC"));
    EXPECT_EQ(p->PositionOfObject(field), 2);
    EXPECT_EQ(field->Source(), "SRC");
    EXPECT_EQ(doc.Cursor()->active_posinpar, 3);
}

TEST_F(ObjectManagerTest, InsertReplacesASelectedImageKeepingItsLayout) {
    TParagraph* p = NewPar("ab");
    doc.Cursor()->MoveTo(p, 1);
    env->SetDefaultWrapMode(wpwrRight);
    TWPTextObj* old = env->Insert(std::make_unique<TestPictureObject>(&doc), 2000, 1000);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->Wrap(), wpwrRight);
    // Wrap and offset are given values that differ from the default wrap set above. If the new
    // picture took the defaults instead of the old layout, the checks would show it.
    old->SetWrap(wpwrBoth);
    old->SetRelX(333);
    doc.Cursor()->SetSelectedObject(old);
    ASSERT_EQ(doc.Cursor()->SelectedObject(), old);

    TWPTextObj* fresh = env->Insert(std::make_unique<TestPictureObject>(&doc), 400, 300);
    ASSERT_NE(fresh, nullptr);
    // The width comes from the old picture and the height follows the new one: 2000 wide at 400 to
    // 300 gives 1500. The requested 400 by 300 only supplies the proportions.
    EXPECT_EQ(fresh->Width(), 2000);
    EXPECT_EQ(fresh->Height(), 1500); // the new picture's proportions
    EXPECT_EQ(fresh->Wrap(), wpwrBoth);
    EXPECT_EQ(fresh->RelX(), 333);
    EXPECT_EQ(env->ObjCount(), 1);
    EXPECT_EQ(p->PositionOfObject(fresh), 1);
    EXPECT_EQ(p->CharCount, 3);
}

// The three ways to insert have to treat a selection alike: delete it, join the remaining
// paragraphs and put the object at the seam.
TEST_F(ObjectManagerTest, InsertingReplacesASelectedText) {
    struct Case {
        const char* name;
        std::function<TWPTextObj*(TWPObjectEnv*, TWPRTFDataCollectionBase*)> insert;
    };
    const Case cases[] = {
        {"Insert",
         [](TWPObjectEnv* e, TWPRTFDataCollectionBase* d) {
             return e->Insert(std::make_unique<TestPictureObject>(d), 100, 100);
         }},
        {"InsertClass",
         [](TWPObjectEnv* e, TWPRTFDataCollectionBase*) {
             return e->InsertClass("TWPOImage", 5, 5, wpobjSingle);
         }},
        {"InsertMovableImage",
         [](TWPObjectEnv* e, TWPRTFDataCollectionBase* d) {
             return e->InsertMovableImage(std::make_unique<TestPictureObject>(d));
         }},
    };
    for (const Case& c : cases) {
        body->Clear(true);
        TParagraph* p = NewPar("Hallo Welt");
        TParagraph* q = NewPar("zweite Zeile");
        // "lo Welt" + "zweite " selected across two paragraphs.
        ASSERT_TRUE(doc.CursorSelectText(p, 3, q, 7)) << c.name;
        TWPTextObj* obj = c.insert(env, &doc);
        ASSERT_NE(obj, nullptr) << c.name;
        EXPECT_FALSE(doc.Cursor()->IsSelected()) << c.name;
        TParagraph* at = obj->ParentPar();
        ASSERT_NE(at, nullptr) << c.name;
        // "Hal" stays from the first paragraph and "Zeile" from the second. The object stands
        // between them at 3, which makes 3 + 1 + 5 = 9 characters in one paragraph.
        EXPECT_EQ(at->PositionOfObject(obj), 3) << c.name;
        EXPECT_EQ(at->CharCount, 9) << c.name;
        EXPECT_EQ(at->Text().remove(QChar(1)), QStringLiteral("HalZeile")) << c.name;
        EXPECT_EQ(at->NextPar(), nullptr) << c.name;
    }
}

// A picture put in at the cursor (from a file, pasted or dropped) is one
// undo step: undone, the text is as before, also where the picture took
// the place of selected text or of a selected picture; redone, the picture
// is back with its data. Before, nothing was recorded: Ctrl+Z left the
// picture and undid the step before it instead.
TEST_F(ObjectManagerTest, APicturePutInIsUndoneAndRedoneAsOneStep) {
    struct Case {
        const char* name;
        // Returns nothing because ASSERT macros may only be used in functions returning void. A
        // failure there ends the lambda and not the whole test.
        std::function<void(TParagraph* p, TParagraph* q)> select;
        std::function<TWPTextObj*()> insert;
    };
    TWPObjectEnv* e = env;
    TWPRTFDataCollectionBase* d = &doc;
    const auto picture = [e, d] {
        return e->Insert(std::make_unique<TestPictureObject>(d), 400, 300);
    };
    const Case cases[] = {
        {"at the cursor", [d](TParagraph* p, TParagraph*) { d->Cursor()->MoveTo(p, 3); }, picture},
        {"over selected text",
         [d](TParagraph* p, TParagraph* q) { ASSERT_TRUE(d->CursorSelectText(p, 3, q, 7)); },
         picture},
        {"over a selected picture",
         [e, d](TParagraph* p, TParagraph*) {
             d->Cursor()->MoveTo(p, 2);
             TWPTextObj* old = e->Insert(std::make_unique<TestPictureObject>(d), 2000, 1000);
             ASSERT_NE(old, nullptr);
             // Forgets the insertion of the old picture, so that undo cannot go back beyond the
             // state with that picture in the text.
             d->UndoClear();
             d->Cursor()->SetSelectedObject(old);
         },
         picture},
        {"movable", [d](TParagraph* p, TParagraph*) { d->Cursor()->MoveTo(p, 3); },
         [e, d] { return e->InsertMovableImage(std::make_unique<TestPictureObject>(d)); }},
    };
    // Turns the body into comparable strings, one for each paragraph, with an object shown by its
    // size. A picture swapped for another at the same place is thus still a difference:
    // [2000x1000] becomes [2000x1500].
    const auto texts = [this] {
        QStringList all;
        for (TParagraph* p = body->FirstPar(); p; p = p->NextPar()) {
            QString text;
            for (int i = 0; i < p->CharCount; ++i)
                text += p->IsCharObject(i) && p->GetObjectRef(i)
                            ? QStringLiteral("[%1x%2]")
                                  .arg(p->GetObjectRef(i)->Width())
                                  .arg(p->GetObjectRef(i)->Height())
                            : QString(QChar(p->CharItem[size_t(i)]));
            all << text;
        }
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        body->Clear(true);
        TParagraph* p = NewPar("Hallo Welt");
        TParagraph* q = NewPar("zweite Zeile");
        UseEngine(true);
        doc._ActivateRedo = true;
        c.select(p, q);
        const QStringList before = texts();
        // Taken after the selection is made, so for the third case the state to return to already
        // contains the old picture. Clearing here leaves the insertion as the sole entry.
        doc.UndoClear();
        ASSERT_NE(c.insert(), nullptr);
        const QStringList after = texts();
        ASSERT_NE(after, before);
        ASSERT_TRUE(doc.CanUndo());
        doc.Undo();
        EXPECT_EQ(texts(), before);
        // Nothing is left after a single Undo, which proves that deleting the selection and
        // inserting the picture were recorded as one step.
        EXPECT_FALSE(doc.CanUndo());
        ASSERT_TRUE(doc.CanRedo());
        doc.Redo();
        EXPECT_EQ(texts(), after);
        // Redo may create a new object, so it is looked for in the text. The cast then shows that
        // the embedded picture came back too, not just its marker.
        TWPTextObj* back = nullptr;
        for (TParagraph* par = body->FirstPar(); par; par = par->NextPar())
            for (int i = 0; i < par->CharCount; ++i)
                if (par->IsCharObject(i) && par->GetObjectRef(i) && par->GetObjectRef(i)->ObjRef())
                    back = par->GetObjectRef(i);
        ASSERT_NE(back, nullptr);
        EXPECT_NE(dynamic_cast<TestPictureObject*>(back->ObjRef()), nullptr);
    }
}

TEST_F(ObjectManagerTest, InsertPicturesFieldsAndMovableImages) {
    TParagraph* p = NewPar("ab");
    doc.Cursor()->MoveTo(p, 2);
    QImage picture(96, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // A width and height of 0 ask for the picture's own size, converted from pixels at screen
    // resolution. At 96 pixels per inch, 96 by 48 pixels give 1440 by 720 twips.
    TWPTextObj* image = env->InsertCopy(picture, 0, 0, "pic", "pic.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 1440 * 96 / WPScreenResolution());
    EXPECT_EQ(image->Height(), 1440 * 48 / WPScreenResolution());
    EXPECT_EQ(image->Name(), "pic");
    auto* shown = dynamic_cast<TestPictureObject*>(image->ObjRef());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Picture.size(), picture.size());

    TWPTextObj* field = env->InsertField("NAME", "mask", 0, 0);
    EXPECT_EQ(field->ObjType(), wpobjTextObject);
    EXPECT_EQ(field->Name(), "NAME");
    EXPECT_EQ(field->Source(), "mask");

    auto movable = std::make_unique<TestPictureObject>(&doc);
    movable->SetWidthTW(700);
    movable->Setobjname("m");
    // The object is handed over, and its width and name pass to the text object. Unlike Insert,
    // this call places it relative to the paragraph with text on both sides.
    TWPTextObj* m = env->InsertMovableImage(std::move(movable));
    EXPECT_EQ(m->PositionMode(), wpotPar);
    EXPECT_EQ(m->Wrap(), wpwrBoth);
    EXPECT_EQ(m->Width(), 700);
    EXPECT_EQ(m->Name(), "m");

    // Without a cursor paragraph nothing is inserted.
    doc.Cursor()->ForgetParagraphs();
    EXPECT_EQ(env->Insert(picture, 0, 0), nullptr);
    EXPECT_EQ(env->InsertMovableImage(std::make_unique<TestPictureObject>(&doc)), nullptr);
}

TEST_F(ObjectManagerTest, PicturesNeedARegisteredClass) {
    QImage picture(4, 4, QImage::Format_RGB32);
    auto made = env->MakeEmbeddableObject(picture);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->CreatedForClassName(), "BMP");
    // Takes the class out of the global registry, so no class is left to hold a picture. The
    // direct call reports this with an exception, whereas Insert falls back to a plain TWPObject.
    GlobalVerboraEnvironment()->UnRegisterWPObject({TestPictureObject::Class()});
    try {
        env->MakeEmbeddableObject(picture);
        ADD_FAILURE() << "no exception";
    } catch (const kesto::platform::EWPIOClassError& e) {
        EXPECT_EQ(e.Message(), GetEngineMessage(meObjGraphicNotLinked));
    }
    // Inserting still puts an (empty) object into the text.
    TParagraph* p = NewPar("a");
    doc.Cursor()->MoveTo(p, 0);
    TWPTextObj* t = env->Insert(picture, 100, 100);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ObjRef()->ClassName(), "TWPObject");
    // The registry is shared by the whole process, so the class is put back for the tests that
    // follow.
    GlobalVerboraEnvironment()->RegisterWPObject({TestPictureObject::Class()});
}

TEST_F(ObjectManagerTest, InsertFromHTTPGoesThroughTheInstalledService) {
    TParagraph* p = NewPar("ab");
    doc.Cursor()->MoveTo(p, 1);
    QStringList requests;
    // A reference to the one global service. The functions set below capture local variables by
    // reference, so they have to be removed before this test ends.
    TWPHTTPAccessService& service = WPHTTPAccessService();
    // Any pointer other than null will do as the handle, because the functions here do not look at
    // it.
    service.Open = [](const QString&) -> void* { return reinterpret_cast<void*>(1); };
    service.Request = [&](void*, const QString& url) {
        requests << url;
        return url == "http://h/pic.png";
    };
    bool sent = false;
    // Delivers the data in one chunk. The second call hands out an empty chunk and returns false,
    // which ends the download.
    service.Read = [&](void*, QByteArray& chunk) {
        chunk = sent ? QByteArray() : QByteArray("BYTES");
        sent = true;
        return !chunk.isEmpty();
    };
    service.Close = [](void*) {};

    TWPTextObj* now = env->InsertFromHTTP("http://h/pic.png", false);
    ASSERT_NE(now, nullptr);
    auto* image = dynamic_cast<TestPictureObject*>(now->ObjRef());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Data, "BYTES");
    EXPECT_EQ(image->StreamName(), "http://h/pic.png");
    EXPECT_FALSE(now->Mode().contains(wpobjImageNotLoaded));

    TWPTextObj* later = env->InsertFromHTTP("http://h/other.png", true);
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->Mode().contains(wpobjImageNotLoaded));
    // The second picture was inserted with the deferred flag, so the list still holds one request.
    // Its place in the text exists, marked as not loaded.
    EXPECT_EQ(requests, QStringList({"http://h/pic.png"}));
    EXPECT_EQ(env->InsertFromHTTP("http://h/file.unknownext", false), nullptr);
    // Restores the empty service. This drops the references to the local variables and also sets
    // up the offline case below.
    service = TWPHTTPAccessService{};

    // Without a service nothing is fetched and the picture waits.
    TWPTextObj* offline = env->InsertFromHTTP("http://h/pic.png", false);
    ASSERT_NE(offline, nullptr);
    EXPECT_TRUE(offline->Mode().contains(wpobjImageNotLoaded));
}

// ---------------------------------------------------------------------
// Form check boxes

TEST(FormCheckbox, StatesKeepTheirSpellingFamily) {
    struct Case {
        const char* params;
        bool state;
        const char* on;
        const char* off;
    };
    const Case cases[] = {
        {"on", true, "on", "off"},       {"OFF", false, "on", "off"},
        {"Yes", true, "yes", "no"},      {"no", false, "yes", "no"},
        {"t", true, "T", "F"},           {"F", false, "T", "F"},
        {"1", true, "1", "0"},           {"0", false, "1", "0"},
        {"TRUE", true, "true", "false"}, {"whatever", false, "true", "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        TWPTextObj box;
        box.SetObjType(wpobjTextObject);
        box.SetName(QString::fromLatin1(WPFieldFORMCHECKBOX));
        box.SetParams(c.params);
        EXPECT_EQ(GetFormCheckboxState(&box), c.state);
        SetFormCheckboxState(&box, true);
        EXPECT_EQ(box.Params(), c.on);
        EXPECT_TRUE(GetFormCheckboxState(&box));
        // Goes back to the original word, so that switching off is tested from the same start as
        // switching on and not from its result.
        box.SetParams(c.params);
        SetFormCheckboxState(&box, false);
        EXPECT_EQ(box.Params(), c.off);
        EXPECT_FALSE(GetFormCheckboxState(&box));
    }
}

// The name is that of a check box, but the type is a merge field, and both have to fit. With true
// as second argument the reader answers false instead of throwing; the setter has no such way out
// and throws for null as well.
TEST(FormCheckbox, OtherObjectsAreRefused) {
    TWPTextObj other;
    other.SetObjType(wpobjMergeField);
    other.SetName(QString::fromLatin1(WPFieldFORMCHECKBOX));
    EXPECT_FALSE(GetFormCheckboxState(&other, true));
    try {
        GetFormCheckboxState(&other);
        ADD_FAILURE() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QString::fromLatin1(WPMsgNotFormCheckbox));
    }
    EXPECT_THROW(SetFormCheckboxState(&other, true), EWPException);
    EXPECT_THROW(SetFormCheckboxState(nullptr, true), EWPException);
}

} // namespace
} // namespace verbora
