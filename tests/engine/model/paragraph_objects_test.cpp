// Object slots, and copying and moving characters: every array stays in
// step, flag bits included, and the consistency checker passes after each
// operation.
#include "paragraph_fixture.h"

#include <random>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Both bits share the 32-bit word with the attribute number, so comparing whole CharAttr words
// also notices an operation that drops the flags.
constexpr uint32_t kFlags = WPCharFlagHyphenPoint | WPCharFlagWebLink;

// Each test gets a new fixture and so an empty block. The paragraphs come from that block, and the
// tests hold only plain pointers to them, which they never delete.
class ParagraphObjects : public ::testing::Test {
protected:
    // Text with attribute words 1, 2, 3 ... and flag bits on every second
    // character.
    TParagraph* Make(const QString& text) {
        TParagraph* p = block.Append();
        // One character per call, because InsertQuickly gives its whole string a single attribute
        // word. "abc" ends up with the words 1, 2 | kFlags and 3.
        for (int i = 0; i < text.size(); ++i)
            p->InsertQuickly(i, text.mid(i, 1), uint32_t(i + 1) | (i % 2 ? kFlags : 0));
        return p;
    }
    // The object character goes in first, since SetObjectRef addresses a position that must
    // already exist. The insertion shifts everything from that position up by one, so a second
    // call has to count the first object character too. The word 77 with the link flag stands out
    // from the small numbers Make assigns.
    TWPTextObj* AddObject(TParagraph* p, int32_t at, char16_t objChar, const QString& name) {
        p->InsertQuickly(at, QString(QChar(objChar)), 77 | WPCharFlagWebLink);
        auto* obj = new TWPTextObj();
        obj->SetObjType(wpobjBookmark);
        obj->SetName(name);
        obj->SetTag(42);
        p->SetObjectRef(at, obj);
        return obj;
    }
    TestBlock block;
};

TEST_F(ParagraphObjects, ObjectIndexGrowsToCapacityPlusOne) {
    TParagraph* p = Make("abc");
    // Forgets the flags set while the text was inserted, so that paprMustInit below can only come
    // from SetObjectIndex.
    p->prop = TParProp{};
    p->SetObjectIndex(1, 0); // no array: nothing allocated
    EXPECT_TRUE(p->CharObjectIndex().empty());
    EXPECT_FALSE(p->prop.contains(paprMustInit));
    // A negative position is ignored even with a non-zero index; it must not trigger the
    // allocation either.
    p->SetObjectIndex(-1, 3);
    EXPECT_TRUE(p->CharObjectIndex().empty());
    // The first non-zero index at a valid position allocates the array for the full capacity, not
    // just up to position 1, and asks for a new layout.
    p->SetObjectIndex(1, 3);
    EXPECT_EQ(int32_t(p->CharObjectIndex().size()), p->CharMax() + 1);
    EXPECT_EQ(p->GetObjectIndex(1), 3);
    EXPECT_TRUE(p->prop.contains(paprMustInit));
    // Position CharMax lies inside the array, which has CharMax + 1 elements, yet a write there is
    // refused. Reads beyond either end answer 0, the value for "no object".
    p->SetObjectIndex(p->CharMax(), 5); // at capacity: not stored
    EXPECT_EQ(p->GetObjectIndex(p->CharMax()), 0);
    EXPECT_EQ(p->GetObjectIndex(-4), 0);
    EXPECT_EQ(p->GetObjectIndex(1000), 0);
    // An index naming an empty slot is no object.
    EXPECT_FALSE(p->IsCharObject(1));
    EXPECT_EQ(p->GetObjectRef(1), nullptr);
}

// Slot numbers start at 1, because 0 in the index array means that a character has no object.
// Attach returns the slot number, or 0 when it refuses.
TEST_F(ParagraphObjects, AttachReusesSlotsAndRefusesForeignObjects) {
    TParagraph* p = Make("abc");
    TParagraph* q = Make("xyz");
    TWPTextObj* a = AddObject(p, 0, WPObjCharSingle, "a");
    TWPTextObj* b = AddObject(p, 1, WPObjCharSingle, "b");
    EXPECT_EQ(p->GetObjectIndex(0), 1);
    EXPECT_EQ(p->GetObjectIndex(1), 2);
    // A repeated Attach returns the existing slot instead of taking a second one. A foreign
    // paragraph gets 0 and the object keeps its parent; it has to be unlinked before it can change
    // paragraphs.
    EXPECT_EQ(a->Attach(p), 1); // already there
    EXPECT_EQ(a->Attach(q), 0); // belongs to p
    EXPECT_EQ(a->ParentPar(), p);
    EXPECT_EQ(b->ParentPosInPar(), 1);
    EXPECT_EQ(p->PositionOfObject(b), 1);

    // Unlinking marks the orphaned object character for deletion.
    TWPTextObj* freed = a->Unlink();
    std::unique_ptr<TWPTextObj> own(freed);
    EXPECT_EQ(p->GetObjectIndex(0), 0);
    EXPECT_TRUE(p->CharAttr[0] & WPCharFlagDelete);
    EXPECT_TRUE(p->prop.contains(paprHasMarkedChar));
    // The slot is emptied but not removed: b keeps slot 2, and the index stored for its character
    // stays valid.
    EXPECT_EQ(p->ObjectSlot(1), nullptr);
    EXPECT_ARRAYS_OK(p);
    // The empty first slot is reused.
    auto* c = new TWPTextObj();
    EXPECT_EQ(c->Attach(p), 1);
    // Once unlinked, the object may join q, where it takes the first slot. From then on q holds
    // it, so the unique_ptr has to let go or the object would be destroyed twice.
    EXPECT_EQ(own->Attach(q), 1);
    (void)own.release();
    EXPECT_THROW(c->Attach(nullptr), EWPException);
    EXPECT_ARRAYS_OK(q);
}

// The characters are a, opening, b, c, closing, d. Index 5 is behind the closing object at 4 and
// the opening one is still returned, so a closing object does not end the search. An index past
// the text is accepted, and the type has to match.
TEST_F(ParagraphObjects, OpenObjectAtScansBackwards) {
    TParagraph* p = Make("abcd");
    TWPTextObj* open = AddObject(p, 1, WPObjCharOpening, "o");
    open->SetMode({wpobjUsedPairwise, wpobjIsOpening});
    TWPTextObj* close = AddObject(p, 4, WPObjCharClosing, "o");
    close->SetMode({wpobjUsedPairwise, wpobjIsClosing});
    EXPECT_EQ(p->OpenObjectAt(5, wpobjBookmark), open);
    EXPECT_EQ(p->OpenObjectAt(100, wpobjBookmark), open);
    EXPECT_EQ(p->OpenObjectAt(0, wpobjBookmark), nullptr);
    EXPECT_EQ(p->OpenObjectAt(5, wpobjHyperlink), nullptr);
}

TEST_F(ParagraphObjects, CopyCharKeepsWordsAndCopiesObjects) {
    TParagraph* src = Make("abcd");
    TWPTextObj* obj = AddObject(src, 2, WPObjCharSingle, "mark");
    TParagraph* dst = Make("XY");
    // The source holds five characters, a b object c d, and they land at 1 to 5 of the
    // destination. CharCount becomes 2 + 5 = 7, while Text() leaves the object character out and
    // shows six letters.
    src->CopyChar(0, 5, dst, 1); // count limited to the text
    EXPECT_ARRAYS_OK(src);
    EXPECT_ARRAYS_OK(dst);
    ASSERT_EQ(dst->CharCount, 7);
    EXPECT_EQ(dst->Text(), "XabcdY");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dst->CharAttr[size_t(1 + i)], src->CharAttr[size_t(i)]) << i;
    // Source position 2 plus destination index 1 gives 3. An object has just one parent paragraph,
    // so the copy has to be a new object carrying the same name and tag.
    TWPTextObj* copy = dst->GetObjectRef(3);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, obj);
    EXPECT_EQ(copy->Name(), "mark");
    EXPECT_EQ(copy->Tag(), 42);
    EXPECT_EQ(copy->ParentPar(), dst);
    EXPECT_EQ(obj->ParentPar(), src);
    // Out of range: nothing.
    src->CopyChar(10, dst, 0);
    src->CopyChar(-1, dst, 0);
    // Index 100 is cut down to the end of the text, so the "a" is appended. An invalid source
    // position, by contrast, copies nothing.
    src->CopyChar(0, dst, 100); // destination index limited
    EXPECT_EQ(dst->Text(), "XabcdYa");
    EXPECT_ARRAYS_OK(dst);
}

TEST_F(ParagraphObjects, CopyTextIntoItself) {
    TParagraph* p = Make("ab");
    AddObject(p, 1, WPObjCharSingle, "o");
    // The source is a, object, b. Inserted at index 1 of itself it gives a, a, object, b, object,
    // b. The copy must not pick up characters it has just inserted, or the text would differ from
    // "aabb".
    p->CopyText(p, 1);
    EXPECT_ARRAYS_OK(p);
    EXPECT_EQ(p->Text(), "aabb");
    EXPECT_EQ(p->CharCount, 6);
    EXPECT_NE(p->GetObjectRef(2), nullptr);
    EXPECT_NE(p->GetObjectRef(4), nullptr);
    EXPECT_NE(p->GetObjectRef(2), p->GetObjectRef(4));
}

TEST_F(ParagraphObjects, MoveCharWithinOneParagraph) {
    // The destination counts in the text as it stands before the move. Index 4 is therefore the
    // end of "abcd": moving two characters from 0 to 4 gives "cdab". A count of 9 from 0 is
    // limited to 4, which puts the destination at the end of the moved range and changes nothing.
    // A start of 5 is outside the text.
    struct Case {
        int32_t from, count, to;
        const char* result;
    } cases[] = {
        {0, 1, 2, "bacd"}, // lands before the character that was at the index
        {3, 1, 0, "dabc"}, {0, 2, 4, "cdab"},
        {2, 2, 0, "cdab"}, {1, 2, 2, "abcd"}, // into itself: nothing
        {0, 9, 4, "abcd"}, {5, 1, 0, "abcd"},
    };
    for (const auto& c : cases) {
        TParagraph* p = Make("abcd");
        const uint32_t wordOfA = p->CharAttr[0];
        const uint32_t wordOfB = p->CharAttr[1];
        // A count of 1 goes through the overload for a single character, other counts through the
        // range overload, so the table covers both.
        if (c.count == 1)
            p->MoveChar(c.from, p, c.to);
        else
            p->MoveChar(c.from, c.count, p, c.to);
        EXPECT_EQ(p->Text(), QString::fromLatin1(c.result))
            << c.from << "," << c.count << "->" << c.to;
        EXPECT_ARRAYS_OK(p);
        // The letters are looked up by value because their positions differ from case to case.
        // Their words must still be those read before the move: 1 for a, and 2 with both flags for
        // b.
        const int32_t a = int32_t(p->Text().indexOf(u'a'));
        const int32_t b = int32_t(p->Text().indexOf(u'b'));
        EXPECT_EQ(p->CharAttr[size_t(a)], wordOfA);
        EXPECT_EQ(p->CharAttr[size_t(b)], wordOfB); // flag bits travel with it
    }
}

TEST_F(ParagraphObjects, MoveCharKeepsTheObject) {
    TParagraph* p = Make("abc");
    TWPTextObj* obj = AddObject(p, 0, WPObjCharSingle, "o");
    // From object, a, b, c the object character goes behind the c, to index 3. Inside one
    // paragraph the very same object stays attached, so pointers held to it remain good.
    p->MoveChar(0, p, 4);
    EXPECT_ARRAYS_OK(p);
    EXPECT_EQ(p->GetObjectRef(3), obj);
    EXPECT_EQ(obj->ParentPar(), p);
    EXPECT_EQ(p->CharAttr[3], 77u | WPCharFlagWebLink);
}

TEST_F(ParagraphObjects, MoveCharBetweenParagraphs) {
    TParagraph* src = Make("abcd");
    TWPTextObj* obj = AddObject(src, 1, WPObjCharSingle, "o");
    TParagraph* dst = Make("XY");
    // Takes a, object, b out of the source and puts them behind the X, so the object character
    // arrives at 1 + 1 = 2.
    src->MoveChar(0, 3, dst, 1);
    EXPECT_ARRAYS_OK(src);
    EXPECT_ARRAYS_OK(dst);
    EXPECT_EQ(src->Text(), "cd");
    EXPECT_EQ(dst->Text(), "XabY");
    EXPECT_EQ(dst->CharCount, 5);
    TWPTextObj* moved = dst->GetObjectRef(2);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Name(), "o");
    EXPECT_FALSE(src->HasObjects()); // the source's object went with its character
    (void)obj;
}

// A range moves in one pass; the result is the one of moving it character
// by character (the last first, each to the destination index), except
// that the moved text loses its spell marks to be checked again.
TEST_F(ParagraphObjects, RangeMoveEqualsMovingEachCharacter) {
    // Both runs need equal but separate paragraphs, since each one uses up its source. The text
    // has 26 letters and two object characters, 28 in all, which makes the case {0, 28, 3} empty
    // the source. Position 12 already counts the object inserted at 3.
    auto build = [&](TParagraph*& src, TParagraph*& dst) {
        src = Make("Anfang und ein langes Ende");
        AddObject(src, 3, WPObjCharSingle, "eins");
        AddObject(src, 12, WPObjCharSingle, "zwei");
        src->CharAttr[8] |= WPCharFlagSpellMarks;
        dst = Make("XYZ");
    };
    const struct {
        int32_t from, count, to;
    } cases[] = {{5, 20, 0}, {0, 28, 3}, {2, 3, 1}, {10, 99, 2}};
    for (const auto& c : cases) {
        TParagraph *a, *b, *x, *y;
        build(a, b);
        build(x, y);
        a->MoveChar(c.from, c.count, b, c.to);
        // Has to be taken before x loses characters. For {10, 99, 2} it is min(99, 28 - 10) = 18.
        const int32_t n = std::min(c.count, x->CharCount - c.from);
        // Going down from the last character keeps the lower source positions valid, and inserting
        // at one fixed index pushes the earlier arrivals right, which restores the order. {2, 3,
        // 1} takes 4, 3, 2 and puts each at 1.
        for (int32_t i = n - 1; i >= 0; --i)
            x->MoveChar(c.from + i, y, c.to);
        const std::string at = std::to_string(c.from) + "+" + std::to_string(c.count);
        EXPECT_ARRAYS_OK(a);
        EXPECT_ARRAYS_OK(b);
        EXPECT_EQ(a->Text(), x->Text()) << at;
        EXPECT_EQ(b->Text(), y->Text()) << at;
        ASSERT_EQ(b->CharCount, y->CharCount) << at;
        for (int32_t i = 0; i < b->CharCount; ++i) {
            // The spell marks are masked on both sides because only the range move clears them;
            // the other bits must agree.
            EXPECT_EQ(b->CharAttr[size_t(i)] & ~WPCharFlagSpellMarks,
                      y->CharAttr[size_t(i)] & ~WPCharFlagSpellMarks)
                << at << " at " << i;
            const TWPTextObj* o1 = b->GetObjectRef(i);
            const TWPTextObj* o2 = y->GetObjectRef(i);
            ASSERT_EQ(o1 != nullptr, o2 != nullptr) << at << " at " << i;
            if (o1) {
                EXPECT_EQ(o1->Name(), o2->Name());
            }
        }
        EXPECT_EQ(a->ObjectSlotCount(), x->ObjectSlotCount()) << at;
    }
}

TEST_F(ParagraphObjects, FreeObjectRefs) {
    TParagraph* p = Make("ab");
    AddObject(p, 0, WPObjCharSingle, "o");
    p->FreeObjectRefs();
    EXPECT_FALSE(p->HasObjects());
    // The index array goes together with the objects, so IsCharObject has to cope with a missing
    // array.
    EXPECT_TRUE(p->CharObjectIndex().empty());
    EXPECT_FALSE(p->IsCharObject(0));
}

TEST_F(ParagraphObjects, GetObjListWalksChildrenInOrder) {
    TParagraph* p = Make("ab");
    AddObject(p, 1, WPObjCharSingle, "one");
    TParagraph* c1 = p->AppendChild();
    AddObject(c1, 0, WPObjCharSingle, "Two");
    TParagraph* c2 = p->AppendChild();
    AddObject(c2, 0, WPObjCharSingle, "three");
    // Same type as the others but in closing mode. It is left out of the list, so a pair shows up
    // once.
    TWPTextObj* closing = AddObject(c2, 1, WPObjCharClosing, "three");
    closing->SetMode({wpobjIsClosing});
    std::vector<TWPTextObj*> list;
    p->GetObjList({wpobjBookmark}, &list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->Name(), "one");
    EXPECT_EQ(list[2]->Name(), "three");
    list.clear();
    p->GetObjList({wpobjBookmark}, &list, c1);
    EXPECT_EQ(list.size(), 2u);
    list.clear();
    // The name filter ignores case: "two" finds the object named "Two".
    p->GetObjList({wpobjBookmark}, &list, nullptr, "two");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Name(), "Two");
    list.clear();
    p->GetObjList({wpobjImage}, &list);
    EXPECT_TRUE(list.empty());
    try {
        p->GetObjList({wpobjBookmark}, nullptr);
        FAIL();
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), "We need a List : TList!");
    }
}

// A long random sequence of edits, copies and moves over a few paragraphs;
// the arrays must stay consistent after every single step.
TEST_F(ParagraphObjects, RandomOperationsKeepArraysConsistent) {
    // The fixed seed makes a failing step come back on the next run with the same standard
    // library.
    std::mt19937 rng(1234);
    std::vector<TParagraph*> pars = {Make("hello"), Make("world"), Make("")};
    // Both ends are included, so pick(2) gives 0, 1 or 2. A negative limit counts as 0, because
    // the distribution needs its lower bound not to exceed the upper.
    auto pick = [&](int n) {
        return int32_t(std::uniform_int_distribution<int>(0, std::max(n, 0))(rng));
    };
    for (int step = 0; step < 3000; ++step) {
        TParagraph* p = pars[size_t(pick(2))];
        // May be the same paragraph as p, so copies and moves within one paragraph are covered as
        // well.
        TParagraph* q = pars[size_t(pick(2))];
        const int op = pick(14);
        switch (op) {
        case 0:
            // Positions run from -1 to CharCount + 1, one step outside the valid range at either
            // end.
            p->Insert(pick(p->CharCount + 2) - 1, QStringLiteral("xy"),
                      uint32_t(pick(50)) | kFlags);
            break;
        case 1:
            p->DeleteChar(pick(p->CharCount + 1) - 1);
            break;
        case 2:
            p->DeleteChars(pick(p->CharCount), pick(4));
            break;
        case 3:
            AddObject(p, pick(p->CharCount), char16_t(1 + pick(2)), "r");
            break;
        case 4:
            p->CopyChar(pick(p->CharCount), pick(3), q, pick(q->CharCount + 1));
            break;
        case 5:
            p->MoveChar(pick(p->CharCount), pick(3), q, pick(q->CharCount + 1));
            break;
        case 6:
            p->MoveChar(pick(p->CharCount), q, pick(q->CharCount + 1));
            break;
        case 7:
            // Clears only longer texts, so that object characters and flags have time to build up
            // between two clearings.
            if (p->CharCount > 40) p->ClearText(false);
            break;
        case 8:
            p->Optimize();
            break;
        case 9:
            p->OptimizeObjectRefs();
            break;
        case 10:
            if (p != q) p->Assign(q, true);
            break;
        case 11:
            p->LastChar(true, u' ');
            break;
        case 12:
            p->DeleteWPTextObj(pick(p->ObjectSlotCount()));
            break;
        case 13:
            // Slots are numbered from 1, so this asks for 1 up to the slot count. Without slots
            // pick gives 0 and slot 1 must answer null. Unlink passes the object to the caller,
            // which is why it is deleted here.
            if (TWPTextObj* obj = p->ObjectSlot(1 + pick(p->ObjectSlotCount() - 1)))
                delete obj->Unlink();
            break;
        case 14:
            p->SetText(QStringLiteral("text %1").arg(step));
            break;
        }
        // All three paragraphs are checked, not just p and q, and ASSERT ends the run at the first
        // broken step, whose number and operation are printed.
        for (TParagraph* r : pars) {
            const QString why = r->CheckCharArrays();
            ASSERT_EQ(why, QString()) << "step " << step << " op " << op;
        }
    }
}

} // namespace
