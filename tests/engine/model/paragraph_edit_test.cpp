// The basic edits the paragraph's text operations are built on: capacity,
// inserting, deleting and clearing keep the arrays in step.
#include "paragraph_fixture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace verbora;
using namespace verbora::testing;

namespace {

class ParagraphEdit : public ::testing::Test {
protected:
    TestBlock block;
};

TEST_F(ParagraphEdit, NewParagraphState) {
    TParagraph p(&block);
    EXPECT_EQ(p.prop, (TParProp{paprMustInit, paprMustReformat}));
    EXPECT_EQ(p.ParagraphType(), wpIsSTDPar);
    EXPECT_EQ(p.CharCount, 0);
    EXPECT_EQ(p.CharMax(), 0);
    EXPECT_TRUE(p.CharItem.empty());
    EXPECT_FALSE(p.HasObjects());
    EXPECT_FALSE(p.HasCustomParameters());
    EXPECT_EQ(p.RTFProps(), block.RTFProps());
    EXPECT_ARRAYS_OK(&p);
    TParagraph q(&block);
    EXPECT_EQ(q.IDPTR(), p.IDPTR() + 1);
    EXPECT_EQ(TParagraph::IDPTR(nullptr), 0u);
}

TEST_F(ParagraphEdit, CapacityGrowsToCountPlusOneAndNeverShrinks) {
    TParagraph* p = block.Append();
    p->Insert(0, "abc", 0);
    EXPECT_EQ(p->CharMax(), 4);
    p->NeedCharPos();
    EXPECT_EQ(int32_t(p->CharPos.size()), p->CharMax());
    p->SetCapacity(10);
    EXPECT_EQ(p->CharMax(), 11);
    EXPECT_EQ(int32_t(p->CharPos.size()), 11); // present metrics grow along
    p->SetCapacity(2);
    EXPECT_EQ(p->CharMax(), 11);
    p->DeleteChar(0);
    EXPECT_EQ(p->CharMax(), 11);
    p->Optimize();
    EXPECT_EQ(p->CharMax(), 3);
    EXPECT_EQ(p->CharItem.size(), 3u);
    EXPECT_EQ(p->CharPos.size(), 3u);
    // The storage is given back, not only the length (down to the room
    // the arrays have in themselves).
    EXPECT_EQ(p->CharItem.capacity(), std::max<size_t>(3u, p->CharItem.InlineCapacity()));
    EXPECT_EQ(p->CharAttr.capacity(), std::max<size_t>(3u, decltype(p->CharAttr)::kInline));
    EXPECT_EQ(p->CharPos.capacity(), 3u);
    EXPECT_EQ(p->Text(), QStringLiteral("bc"));
    EXPECT_ARRAYS_OK(p);
    // A paragraph that never had room gets none.
    TParagraph fresh(&block);
    fresh.Optimize();
    EXPECT_EQ(fresh.CharMax(), 0);
    EXPECT_ARRAYS_OK(&fresh);
}

TEST_F(ParagraphEdit, WithoutAttributeUse) {
    TWPRTFProps props;
    props.NoAttrUse = true;
    TestBlock plain(&props);
    TParagraph* p = plain.Append();
    p->Insert(0, "abc", 7);
    EXPECT_TRUE(p->CharAttr.empty());
    EXPECT_FALSE(p->NeedAttr());
    EXPECT_ARRAYS_OK(p);
    EXPECT_TRUE(block.Append("x")->NeedAttr());
}

TEST_F(ParagraphEdit, InsertClampsAndShiftsEveryArray) {
    TParagraph* p = block.Append();
    p->Insert(0, "ad", 1);
    p->SetObjectIndex(1, 0); // nothing allocated for 0
    p->Insert(1, "bc", 2);
    EXPECT_EQ(p->Text(), "abcd");
    EXPECT_EQ(p->Insert(99, "e", 3), 5); // beyond the end appends
    EXPECT_EQ(p->Insert(-5, "_", 4), 1);
    EXPECT_EQ(p->Text(), "_abcde");
    const uint32_t expected[] = {4, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p->CharAttr[size_t(i)], expected[i]) << i;
    EXPECT_ARRAYS_OK(p);
}

TEST_F(ParagraphEdit, InsertClearsSpellMarksAroundThePoint) {
    TParagraph* p = block.Append();
    const uint32_t word = 5 | WPCharFlagHyphenPoint;
    p->InsertQuickly(0, "abcd", word);
    p->SpellMarks.Change(0, 4, 0, WPCharFlagSpellChecked | WPCharFlagMisspelled);
    p->Insert(2, "X", 9);
    // b, c and d (before, at and after the point) lose their marks, a keeps
    // them, X comes unmarked; the attribute words keep the hyphenation bit.
    EXPECT_EQ(DumpSpellMarks(p), "m....");
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(p->CharAttr[size_t(i)], word) << i;
    EXPECT_EQ(p->CharAttr[2], 9u);
    p->SpellMarks.Change(1, 5, 0, WPCharFlagSpellChecked);
    p->DeleteChar(2);
    // The neighbours of X lose theirs, d moves down with its own.
    EXPECT_EQ(DumpSpellMarks(p), "m..c");
    p->DeleteChars(0, 2);
    EXPECT_EQ(DumpSpellMarks(p), ".c");
    p->ClearText(false);
    EXPECT_TRUE(p->SpellMarks.empty());
    EXPECT_ARRAYS_OK(p);
}

// Inserting shifts the object indexes with their characters, also when
// the paragraph has room to spare beyond its text; appending leaves the
// indexes where they are.
TEST_F(ParagraphEdit, InsertQuicklyMovesObjectIndexesWithTheirCharacters) {
    struct Case {
        int32_t at;
        const char* text;
        int32_t objectAt; // where the object character ends up
    } cases[] = {{0, "xy", 3}, {1, "xyz", 4}, {2, "x", 1}, {3, "xy", 1}};
    for (const Case& c : cases) {
        TParagraph* p = block.Append("a");
        p->SetCapacity(200);
        p->InsertQuickly(1, QString(QChar(WPObjCharSingle)) + QStringLiteral("b"), 0);
        auto* obj = new TWPTextObj();
        p->SetObjectRef(1, obj);
        p->InsertQuickly(c.at, QLatin1String(c.text), 0);
        EXPECT_EQ(p->GetObjectRef(c.objectAt), obj) << c.at;
        EXPECT_EQ(p->PositionOfObject(obj), c.objectAt) << c.at;
        EXPECT_ARRAYS_OK(p);
    }
}

// The room a quick insert grows by is taken by the text at once: whatever
// the storage held there before, the text, the attribute words (as a run
// and on the heap), the positions and the cleared slot past the text come
// out as from a paragraph grown by SetCapacity. A reader appends its text
// runs this way.
TEST_F(ParagraphEdit, InsertQuicklyGrowsWithoutLeavingStaleRoom) {
    struct Case {
        const char* start;  // text before
        uint32_t startAttr; // its attribute word
        bool positions;     // layout metrics kept
        int32_t at;
        const char* text;
        uint32_t attr;
        const char* expected;
    };
    const Case cases[] = {
        {"", 0, false, 0, "abc", 0, "abc"},
        {"ab", 5, false, 2, "cdefghijklmnopqrstuvwxyz", 5, "abcdefghijklmnopqrstuvwxyz"},
        {"ab", 5, false, 2, "cdefghij", 6, "abcdefghij"},     // attributes on the heap
        {"abcdef", 5, false, 3, "XYZUVW", 6, "abcXYZUVWdef"}, // the tail moves into new room
        {"abcdef", 5, true, 6, "ghijklmnop", 5, "abcdefghijklmnop"},
        {"abcdef", 5, true, 0, "0123456789", 7, "0123456789abcdef"},
    };
    for (const Case& c : cases) {
        // The pool hands out blocks it handed out before: fill some with
        // characters first, so that stale storage would show.
        for (int i = 0; i < 4; ++i) {
            auto junk = std::make_unique<TParagraph>(&block);
            junk->InsertQuickly(0, QString(40, QLatin1Char('#')), 9);
            junk->InsertQuickly(3, QString(40, QLatin1Char('%')), 8);
        }
        TParagraph* p = block.Append();
        p->InsertQuickly(0, QLatin1String(c.start), c.startAttr);
        if (c.positions) p->NeedCharPos();
        const int32_t oldMax = p->CharMax();
        const int32_t end = p->InsertQuickly(c.at, QLatin1String(c.text), c.attr);
        const int32_t n = int32_t(std::strlen(c.text));
        EXPECT_EQ(end, c.at + n) << c.text;
        EXPECT_EQ(p->Text(), QLatin1String(c.expected)) << c.text;
        EXPECT_GE(p->CharMax(), std::max(oldMax, p->CharCount + 1)) << c.text;
        for (int32_t i = 0; i < p->CharCount; ++i) {
            const bool inserted = i >= c.at && i < c.at + n;
            EXPECT_EQ(std::as_const(p->CharAttr)[size_t(i)], inserted ? c.attr : c.startAttr)
                << c.text << " " << i;
        }
        for (int32_t i = p->CharCount; i < p->CharMax(); ++i)
            EXPECT_EQ(std::as_const(p->CharAttr)[size_t(i)], 0u) << c.text << " " << i;
        if (c.positions) {
            EXPECT_EQ(int32_t(p->CharPos.size()), p->CharMax()) << c.text;
        }
        EXPECT_ARRAYS_OK(p); // includes: nothing stands past the text
    }
}

// Trimming a paragraph that holds an object leaves its object slots where
// they are when only the slot past CharMax would go, and the object stays
// attached.
TEST_F(ParagraphEdit, OptimizeKeepsTheObjectIndexesOfAnExactParagraph) {
    TParagraph* p = block.Append();
    p->InsertQuickly(0, QStringLiteral("ab") + QChar(WPObjCharSingle) + QStringLiteral("cd"), 0);
    auto* obj = new TWPTextObj();
    p->SetObjectRef(2, obj);
    ASSERT_EQ(int32_t(p->CharObjectIndex().size()), p->CharMax() + 1);
    const uint16_t* indexes = p->CharObjectIndex().data();
    p->Optimize();
    EXPECT_EQ(p->CharMax(), 6);
    EXPECT_EQ(int32_t(p->CharObjectIndex().size()), p->CharMax());
    EXPECT_EQ(p->CharObjectIndex().data(), indexes);
    EXPECT_EQ(p->GetObjectRef(2), obj);
    EXPECT_ARRAYS_OK(p);
    // Room well beyond the text is given back.
    p->SetCapacity(100);
    p->SetObjectIndex(3, 0);
    p->SetObjectRef(4, nullptr);
    EXPECT_GT(p->CharObjectIndex().capacity(), 100u);
    p->Optimize();
    EXPECT_LE(p->CharObjectIndex().capacity(), size_t(p->CharMax()) + 1);
    EXPECT_EQ(p->GetObjectRef(2), obj);
    EXPECT_ARRAYS_OK(p);
}

// A paragraph of exactly its text's room: Optimize still gives attribute
// words on the heap their one-value form when they allow it, and leaves
// them as they are otherwise, also when called again.
TEST_F(ParagraphEdit, OptimizeOfAnExactParagraphCompactsItsAttributeWords) {
    struct Case {
        std::vector<uint32_t> words; // the four words: three characters and the end
        bool uniformAfter;
    };
    const Case cases[] = {
        {{5, 5, 5, 0}, true},  {{5, 5, 0, 0}, true},  {{0, 0, 0, 0}, true},  {{5, 7, 5, 0}, false},
        {{5, 0, 5, 0}, false}, {{0, 5, 5, 0}, false}, {{5, 5, 7, 0}, false}, {{5, 5, 5, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        TParagraph* p = block.Append();
        p->InsertQuickly(0, QStringLiteral("abc"), 0);
        p->Optimize();
        ASSERT_EQ(p->CharMax(), 4);
        uint32_t* words = p->CharAttr.data(); // on the heap from here
        std::copy(c.words.begin(), c.words.end(), words);
        ASSERT_FALSE(p->CharAttr.IsUniform());
        ASSERT_EQ(p->CharAttr.capacity(), 4u);
        for (int round = 0; round < 2; ++round) {
            p->Optimize();
            EXPECT_EQ(p->CharAttr.IsUniform(), c.uniformAfter);
            EXPECT_EQ(std::vector<uint32_t>(std::as_const(*p).CharAttr), c.words);
            EXPECT_EQ(p->CharMax(), 4);
            EXPECT_EQ(p->Text(), QStringLiteral("abc"));
            EXPECT_ARRAYS_OK(p);
        }
    }
}

TEST_F(ParagraphEdit, DeleteCharFreesItsObjectWhenNoOtherCharacterRefersToIt) {
    TParagraph* p = block.Append("ab");
    p->InsertQuickly(1, QString(QChar(WPObjCharClosing)), 0);
    auto* obj = new TWPTextObj();
    p->SetObjectRef(1, obj);
    EXPECT_FALSE(p->DeleteChar(3));
    EXPECT_FALSE(p->DeleteChar(-1));
    EXPECT_TRUE(p->DeleteChar(1));
    EXPECT_FALSE(p->HasObjects());
    EXPECT_EQ(p->Text(), "ab");
    EXPECT_EQ(p->CharItem[2], 0);
    EXPECT_ARRAYS_OK(p);
}

TEST_F(ParagraphEdit, DeleteCharsAndLines) {
    TParagraph* p = block.Append("abcdefgh");
    p->Lines = {{0, 4}, {4, 4}};
    p->DeleteChar(1);
    EXPECT_EQ(p->Lines[0].CharPLen, 3);
    EXPECT_EQ(p->Lines[1].CharStart, 3);
    EXPECT_FALSE(p->DeleteChars(7, 1));
    EXPECT_FALSE(p->DeleteChars(0, 0));
    EXPECT_TRUE(p->DeleteChars(-3, 2));
    EXPECT_EQ(p->Text(), "defgh");
    EXPECT_TRUE(p->DeleteChars(3, 99));
    EXPECT_EQ(p->Text(), "def");
    EXPECT_ARRAYS_OK(p);
}

TEST_F(ParagraphEdit, ClearTextWithChildren) {
    TParagraph* cellTable = TParagraph::CreateTable(block.Append("x"));
    TParagraph* cell = cellTable->AppendNewRow(true)->AppendNewCell(true);
    cell->ASet(WPAT_SpaceBetween, 100);
    TParagraph* child = cell->AppendChild();
    child->ASet(WPAT_SpaceBetween, 240);
    cell->SetTemplatePar(new TParagraph(&block));
    cell->InsertQuickly(0, "abc", 0);
    cell->ClearText(true);
    EXPECT_EQ(cell->CharCount, 0);
    EXPECT_FALSE(cell->HasChildren());
    EXPECT_EQ(cell->TemplatePar(), nullptr);
    EXPECT_EQ(cell->AGetDef(WPAT_SpaceBetween, 0), 240);
    EXPECT_ARRAYS_OK(cell);
}

TEST_F(ParagraphEdit, DeleteParagraphEndJoinsTheNextParagraph) {
    TParagraph* a = block.Append("ab");
    TParagraph* b = block.Append("cd");
    auto* obj = new TWPTextObj();
    b->InsertQuickly(2, QString(QChar(WPObjCharSingle)), 3);
    b->SetObjectRef(2, obj);
    EXPECT_TRUE(a->DeleteParagraphEnd());
    EXPECT_EQ(DumpTree(block.FirstPar()), "abcd");
    EXPECT_EQ(a->GetObjectRef(4), obj);
    EXPECT_EQ(obj->ParentPar(), a);
    EXPECT_ARRAYS_OK(a);
    EXPECT_FALSE(a->DeleteParagraphEnd()); // nothing follows
    TParagraph::CreateTable(a)->AppendNewRow(true)->AppendNewCell(true);
    EXPECT_FALSE(a->DeleteParagraphEnd()); // a table follows
}

TEST_F(ParagraphEdit, DeleteParagraphEndTakesUpTheFirstChild) {
    TParagraph* a = block.Append("a");
    TParagraph* c = a->AppendChild();
    c->InsertQuickly(0, "c", 0);
    c->AppendChild()->InsertQuickly(0, "g1", 0);
    c->AppendChild()->InsertQuickly(0, "g2", 0);
    a->AppendChild()->InsertQuickly(0, "d", 0);
    EXPECT_TRUE(a->DeleteParagraphEnd());
    EXPECT_EQ(DumpTree(block.FirstPar()), "ac| g1| g2| d");
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

} // namespace

// A paragraph whose characters share one attribute keeps its attribute
// words without a heap block through the edits a reader and a typist make;
// an edit that gives a character another attribute moves them to the heap,
// and trimming gives the block back once they share one again. The text and
// the words read back are the same either way.
TEST_F(ParagraphEdit, AttributeWordsOfOneAttributeNeedNoHeapBlock) {
    constexpr uint32_t A = 0x21, B = 0x22;
    struct Case {
        const char* name;
        std::function<void(TParagraph*)> edit;
        QString text;
        std::vector<uint32_t> words; // of the text, in order
        bool uniform;
    };
    const auto appendOneByOne = [](TParagraph* p, const QString& s, uint32_t attr) {
        for (QChar c : s) {
            if (p->CharCount + 1 >= p->CharMax()) p->SetCapacity(std::max(15, p->CharCount * 2));
            p->InsertQuickly(p->CharCount, QString(c), attr);
        }
    };
    const std::vector<Case> cases = {
        {"loaded character by character and trimmed",
         [&](TParagraph* p) {
             appendOneByOne(p, "Zeile", A);
             p->Optimize();
         },
         "Zeile",
         {A, A, A, A, A},
         true},
        {"typed at the start, inside and at the end",
         [&](TParagraph* p) {
             p->Insert(0, "bd", A);
             p->Insert(0, "a", A);
             p->Insert(2, "c", A);
             p->Insert(4, "e", A);
         },
         "abcde",
         {A, A, A, A, A},
         true},
        {"deleted at the start, inside and at the end",
         [&](TParagraph* p) {
             p->Insert(0, "abcdef", A);
             p->DeleteChar(0);
             p->DeleteChars(1, 2);
             p->DeleteChar(p->CharCount - 1);
         },
         "be",
         {A, A},
         true},
        {"split one by one and in bulk",
         [&](TParagraph* p) {
             p->Insert(0, "abcdefgh", A);
             p->SplitAt(6, false, TWPSplitMoveMode::OneByOne);
             p->SplitAt(3, false, TWPSplitMoveMode::Bulk);
         },
         "abc",
         {A, A, A},
         true},
        {"spell marks cleared where there are none",
         [&](TParagraph* p) {
             p->Insert(0, "abc", A);
             p->DelFlagAttr(0, 3, WPCharFlagSpellChecked);
             p->SetCharAttr(1, A);
         },
         "abc",
         {A, A, A},
         true},
        {"another attribute inside",
         [&](TParagraph* p) {
             p->Insert(0, "abc", A);
             p->SetCharAttr(1, B);
         },
         "abc",
         {A, B, A},
         false},
        {"a flag on one character",
         [&](TParagraph* p) {
             p->Insert(0, "abc", A);
             p->AddFlagAttr(2, 3, WPCharFlagHyphenPoint);
         },
         "abc",
         {A, A, A | WPCharFlagHyphenPoint},
         false},
        {"the other attribute gone again and trimmed",
         [&](TParagraph* p) {
             p->Insert(0, "abc", A);
             p->SetCharAttr(1, B);
             p->SetCharAttr(1, A);
             p->Optimize();
         },
         "abc",
         {A, A, A},
         true},
        {"a writable reference",
         [&](TParagraph* p) {
             p->Insert(0, "ab", A);
             p->CharAttr[0] |= 0;
         },
         "ab",
         {A, A},
         false},
    };
    for (const Case& c : cases) {
        TParagraph* p = block.Append();
        c.edit(p);
        EXPECT_EQ(p->Text(), c.text) << c.name;
        const TParagraph* cp = p;
        ASSERT_EQ(size_t(cp->CharCount), c.words.size()) << c.name;
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(cp->CharAttr[i], c.words[i]) << c.name << " at " << i;
        // The room after the text holds zeros.
        for (size_t i = c.words.size(); i < cp->CharAttr.size(); ++i)
            EXPECT_EQ(cp->CharAttr[i], 0u) << c.name << " at " << i;
        EXPECT_EQ(p->CharAttr.IsUniform(), c.uniform) << c.name;
        EXPECT_ARRAYS_OK(p);
    }
}

// A reader's paragraph: room made ahead, the text put in run by run, each
// run shifted in with its first part's attribute and its other parts
// written in place, then trimmed. The attribute words take a heap block
// only as far as the text goes, trimming copies none of them, and a second
// trim (as the end of a read does) changes nothing.
TEST_F(ParagraphEdit, RunsReadIntoRoomAreTrimmedWithoutCopyingTheirAttributes) {
    constexpr uint32_t A = 0x31, B = 0x32, C = 0x33;
    struct Part {
        int32_t length;
        uint32_t attr;
    };
    struct Case {
        const char* name;
        int32_t room;
        std::vector<std::vector<Part>> runs;
        bool uniform; // the words end without a heap block
    };
    const std::vector<Case> cases = {
        {"one run of one attribute", 100, {{{40, A}}}, true},
        {"one run of two parts", 100, {{{10, A}, {30, B}}}, false},
        {"two runs of several parts", 100, {{{5, A}, {7, B}}, {{20, C}, {9, A}, {3, B}}}, false},
        // The run and the default words after it: the one-value form.
        {"a text that ends in the default format", 100, {{{6, A}, {30, 0}}}, true},
        {"the first attribute again after the default one",
         100,
         {{{6, A}, {9, 0}, {5, A}, {30, 0}}},
         false},
        {"the default format first", 100, {{{12, 0}, {8, B}}}, false},
        {"parts that give one attribute after all", 100, {{{10, A}, {30, A}}, {{5, A}}}, true},
        {"runs that outgrow the room",
         16,
         {{{10, A}, {10, B}}, {{30, C}, {30, 0}}, {{7, B}}},
         false},
    };
    for (const Case& c : cases) {
        TParagraph* p = block.Append();
        p->SetCapacity(c.room);
        std::vector<uint32_t> words;
        QString text;
        for (const std::vector<Part>& run : c.runs) {
            int32_t n = 0;
            for (const Part& part : run)
                n += part.length;
            if (p->CharCount + n >= p->CharMax())
                p->SetCapacity(std::max(p->CharCount * 2, p->CharCount + n + 1));
            const int32_t at = p->CharCount;
            const size_t held = p->CharAttr.HeapLength();
            const QString chars(n, QLatin1Char(char('a' + words.size() % 26)));
            p->InsertQuickly(at, chars, run.front().attr);
            uint32_t* e = run.size() > 1 ? p->CharAttr.DataUpTo(size_t(at + n)) + at : nullptr;
            int32_t from = 0;
            for (const Part& part : run) {
                if (from > 0) std::fill(e + from, e + from + part.length, part.attr);
                from += part.length;
                words.insert(words.end(), size_t(part.length), part.attr);
            }
            text += chars;
            // The block grows in few steps, never by the room at once.
            EXPECT_LE(p->CharAttr.HeapLength(), std::max(size_t(p->CharCount), 4 * held)) << c.name;
        }
        p->Optimize();
        EXPECT_EQ(p->Text(), text) << c.name;
        EXPECT_EQ(p->CharMax(), p->CharCount + 1) << c.name;
        const TParagraph* cp = p;
        ASSERT_EQ(cp->CharAttr.size(), words.size() + 1) << c.name;
        for (size_t i = 0; i < words.size(); ++i)
            ASSERT_EQ(cp->CharAttr[i], words[i]) << c.name << " at " << i;
        EXPECT_EQ(cp->CharAttr[words.size()], 0u) << c.name;
        EXPECT_EQ(p->CharAttr.IsUniform(), c.uniform) << c.name;
        EXPECT_EQ(p->CharAttr.capacity(), p->CharAttr.size()) << c.name;
        EXPECT_ARRAYS_OK(p);
        const uint32_t* attrBlock = p->CharAttr.HeapData();
        const void* textBlock = cp->CharItem.StorageAddress();
        p->Optimize();
        EXPECT_EQ(p->CharAttr.HeapData(), attrBlock) << c.name;
        EXPECT_EQ(cp->CharItem.StorageAddress(), textBlock) << c.name;
        EXPECT_EQ(std::vector<uint32_t>(cp->CharAttr.begin(), cp->CharAttr.end() - 1), words)
            << c.name;
    }
}

// Appending one character at the end in place stores what InsertQuickly at
// the end stores, and declines (changing nothing) where the paragraph needs
// more than that.
TEST_F(ParagraphEdit, AppendQuicklyStoresWhatInsertQuicklyStores) {
    constexpr uint32_t A = 0x21, B = 0x22;
    struct Case {
        const char* name;
        std::function<void(TParagraph*)> prepare;
        char16_t c;
        uint32_t attr;
        bool stored;
    };
    const std::vector<Case> cases = {
        {"empty paragraph with room", [](TParagraph* p) { p->SetCapacity(10); }, u'x', A, true},
        {"same attribute as the text",
         [](TParagraph* p) {
             p->SetCapacity(10);
             p->InsertQuickly(0, "ab", A);
         },
         u'c', A, true},
        {"another attribute than the text",
         [](TParagraph* p) {
             p->SetCapacity(10);
             p->InsertQuickly(0, "ab", A);
         },
         u'c', B, true},
        {"attribute 0 after attributed text",
         [](TParagraph* p) {
             p->SetCapacity(10);
             p->InsertQuickly(0, "ab", A);
         },
         u'c', 0, true},
        {"attribute words already on the heap",
         [](TParagraph* p) {
             p->SetCapacity(10);
             p->InsertQuickly(0, "a", A);
             p->InsertQuickly(1, "b", B);
         },
         u'c', A, true},
        {"the last free place",
         [](TParagraph* p) {
             p->SetCapacity(3);
             p->InsertQuickly(0, "ab", A);
         },
         u'c', A, true},
        {"no room left",
         [](TParagraph* p) {
             p->SetCapacity(2);
             p->InsertQuickly(0, "ab", A);
         },
         u'c', A, false},
        {"never given room", [](TParagraph*) {}, u'x', A, false},
        {"positions measured",
         [](TParagraph* p) {
             p->SetCapacity(10);
             p->InsertQuickly(0, "ab", A);
             p->NeedCharPos();
         },
         u'c', A, false},
        {"object slot at the end of the text",
         [](TParagraph* p) {
             p->SetCapacity(10);
             p->InsertQuickly(0, QString(QChar(WPObjCharSingle)), A);
             p->SetObjectRef(0, new TWPTextObj());
         },
         u'c', A, false},
    };
    for (const Case& c : cases) {
        TParagraph* quick = block.Append();
        TParagraph* twin = block.Append();
        c.prepare(quick);
        c.prepare(twin);
        quick->prop.clear();
        twin->prop.clear();
        const QString before = quick->Text();
        const int32_t maxBefore = quick->CharMax();
        const uint64_t generation = TParagraph::TextGeneration();
        EXPECT_EQ(quick->AppendQuickly(c.c, c.attr), c.stored) << c.name;
        if (!c.stored) {
            EXPECT_EQ(quick->Text(), before) << c.name;
            EXPECT_EQ(quick->CharMax(), maxBefore) << c.name;
            EXPECT_TRUE(quick->prop.empty()) << c.name;
            EXPECT_EQ(TParagraph::TextGeneration(), generation) << c.name;
            EXPECT_ARRAYS_OK(quick);
            continue;
        }
        EXPECT_NE(TParagraph::TextGeneration(), generation) << c.name;
        twin->InsertQuickly(twin->CharCount, QString(QChar(c.c)), c.attr);
        EXPECT_EQ(quick->Text(), twin->Text()) << c.name;
        EXPECT_EQ(quick->CharCount, twin->CharCount) << c.name;
        EXPECT_EQ(quick->CharMax(), twin->CharMax()) << c.name;
        EXPECT_EQ(std::vector<uint32_t>(std::as_const(quick->CharAttr).begin(),
                                        std::as_const(quick->CharAttr).end()),
                  std::vector<uint32_t>(std::as_const(twin->CharAttr).begin(),
                                        std::as_const(twin->CharAttr).end()))
            << c.name;
        EXPECT_EQ(quick->prop, twin->prop) << c.name;
        EXPECT_EQ(quick->prop, (TParProp{paprMustInit, paprMustReformat})) << c.name;
        EXPECT_ARRAYS_OK(quick);
    }
}
