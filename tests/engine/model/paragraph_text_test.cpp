// Paragraph text as a whole: reading it back with object slots, lengths,
// word offsets, trimming and the emptiness tests.
#include "paragraph_fixture.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

// Appends an object character for a new object of the given type and mode.
TWPTextObj* AppendObject(TParagraph* par, char16_t objChar, TWPTextObjType type,
                         TWPTextObjModes mode = {}) {
    // Read before the insertion, which raises CharCount; `at` is then the slot of the new object
    // character.
    const int32_t at = par->CharCount;
    par->InsertQuickly(at, QString(QChar(objChar)), 0);
    auto* obj = new TWPTextObj();
    obj->SetObjType(type);
    obj->SetMode(mode);
    // The character must be in place before the object can be tied to its slot. The paragraph
    // takes the object over; the tests never delete it.
    par->SetObjectRef(at, obj);
    return obj;
}

class ParagraphText : public ::testing::Test {
protected:
    TestBlock block;
};

TEST_F(ParagraphText, ObjectSlotsReadBackAsText) {
    // a, opening object, b, closing object
    TParagraph* p = block.Append("a");
    AppendObject(p, WPObjCharOpening, wpobjHyperlink, {wpobjUsedPairwise, wpobjIsOpening});
    p->InsertQuickly(p->CharCount, "b", 0);
    AppendObject(p, WPObjCharClosing, wpobjHyperlink, {wpobjUsedPairwise, wpobjIsClosing});
    EXPECT_ARRAYS_OK(p);
    EXPECT_EQ(p->Text(), "ab");
    EXPECT_EQ(p->WideText(), "ab");
    EXPECT_EQ(p->ANSIText(), QByteArray("ab"));
    // All four slots count here: a, opening object, b, closing object. The text functions leave
    // out the two objects and give two characters.
    EXPECT_EQ(p->ParLength(), 4);
    EXPECT_FALSE(p->IsEmpty(true, {}, {}));
    EXPECT_FALSE(p->IsEmpty());
    EXPECT_TRUE(p->IsCharObject(1));
    EXPECT_TRUE(p->IsCharObject(3));
    EXPECT_FALSE(p->IsCharObject(0));
    EXPECT_FALSE(p->IsCharObject(4));
    EXPECT_EQ(TParagraph::GetText(nullptr), QString());
}

TEST_F(ParagraphText, AnsiTextDropsLowCodesByTheirLowByte) {
    TParagraph* p = block.Append();
    // U+0101 has the low byte 1 and counts as a control code; U+20AC keeps
    // its low byte 0xAC.
    p->InsertQuickly(0, QString::fromUtf16(u"x\u0101\u20ACy\ty"), 0);
    // Character by character: x stays, U+0101 becomes 1 and is dropped, U+20AC becomes 0xAC, and
    // the tab survives although its code is low.
    EXPECT_EQ(p->ANSIText(), QByteArray("x\xAC"
                                        "y\ty"));
}

// Index 3 equals CharCount and reads as 13, the paragraph end; anything further out reads as 0.
// The euro sign gives 255 here, not the low byte that ANSIText() keeps.
TEST_F(ParagraphText, AnsiChrTable) {
    TParagraph* p = block.Append();
    p->InsertQuickly(0, QString::fromUtf16(u"A\u20ACz"), 0);
    struct Case {
        int32_t i;
        uint8_t expected;
    } cases[] = {{-1, 0}, {0, 'A'}, {1, 255}, {2, 'z'}, {3, 13}, {4, 0}, {100, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(p->ANSIChr(c.i), c.expected) << c.i;
    p->SetANSIChr(2, 'q');
    p->SetANSIChr(3, 'r'); // at the end: ignored
    p->SetANSIChr(-1, 'r');
    EXPECT_EQ(p->Text(), QString::fromUtf16(u"A\u20ACq"));
    EXPECT_ARRAYS_OK(p);
}

TEST_F(ParagraphText, SettingTextRecordsOneUndoEntryFirst) {
    RecordingDocument doc;
    block.document = &doc;
    // Switched on before Append, yet only SetText leaves an entry, as the count of one shows.
    block.undoActive = true;
    TParagraph* p = block.Append("old text");
    // Only the first character gets 5, so finding 5 on each new character proves that the first
    // one is the source.
    p->CharAttr[0] = 5;
    p->SetText("neu");
    ASSERT_EQ(doc.entries.size(), 1u);
    EXPECT_EQ(doc.entries[0].style, p);
    EXPECT_EQ(doc.entries[0].type, wpuReplaceParText);
    EXPECT_EQ(doc.entries[0].kind, wputDeleteText);
    EXPECT_EQ(p->Text(), "neu");
    // The new characters take the attribute word of the first old one.
    for (int32_t i = 0; i < p->CharCount; ++i)
        EXPECT_EQ(p->CharAttr[size_t(i)], 5u);
    EXPECT_ARRAYS_OK(p);

    block.undoActive = false;
    // Byte 0x80 is the euro sign in Windows-1252, hence U+20AC below. With undo off, the entry
    // count stays at one.
    p->SetANSIText(QByteArray("\x80 5"));
    EXPECT_EQ(doc.entries.size(), 1u);
    EXPECT_EQ(p->Text(), QString::fromUtf16(u"\u20AC 5"));
}

TEST_F(ParagraphText, SettingTextFreesObjects) {
    TParagraph* p = block.Append("a");
    AppendObject(p, WPObjCharSingle, wpobjImage);
    ASSERT_TRUE(p->HasObjects());
    p->SetText("b");
    EXPECT_FALSE(p->HasObjects());
    // Index 0 stands for "no object", so the new character has not inherited the slot of the old
    // image.
    EXPECT_EQ(p->GetObjectIndex(0), 0);
    EXPECT_ARRAYS_OK(p);
}

TEST_F(ParagraphText, LengthsOverChildren) {
    TParagraph* p = block.Append("abc");
    TParagraph* c1 = p->AppendChild();
    c1->InsertQuickly(0, "de", 0);
    TParagraph* c2 = c1->AppendChild();
    c2->InsertQuickly(0, "f", 0);
    EXPECT_EQ(p->GetCharCount(true, false), 3);
    // The first flag counts the paragraph's own text, the second that of its descendants: 2 from
    // c1 and 1 from c2.
    EXPECT_EQ(p->GetCharCount(false, true), 3);
    EXPECT_EQ(p->GetCharCount(true, true), 6);
    // Each paragraph adds one position for its end: 4 for p, 3 for c1 and 2 for c2 make 9.
    EXPECT_EQ(p->TotalLength(), 3 + 1 + 2 + 1 + 1 + 1);

    int32_t pos = 2;
    EXPECT_EQ(p->SubPar(pos), p);
    EXPECT_EQ(pos, 2);
    // SubPar takes an offset into the whole tree and writes back the offset within the paragraph
    // found: 5 less the 4 positions of p is 1 in c1. So pos has to be set again before each call.
    pos = 5; // offsets: p 0..3, c1 4..6, c2 7..8
    EXPECT_EQ(p->SubPar(pos), c1);
    EXPECT_EQ(pos, 1);
    pos = 8;
    EXPECT_EQ(p->SubPar(pos), c2);
    EXPECT_EQ(pos, 1);
    // Past the last position the result is held at the end of the last paragraph, offset 1 in c2.
    pos = 50;
    EXPECT_EQ(p->SubPar(pos), c2);
    EXPECT_EQ(pos, 1);
}

TEST_F(ParagraphText, LastChar) {
    TParagraph* p = block.Append("ab");
    EXPECT_EQ(p->LastChar(false, u'?'), u'b');
    // With true, the character returned is also removed, which leaves "a".
    EXPECT_EQ(p->LastChar(true, u'?'), u'b');
    EXPECT_EQ(p->Text(), "a");
    EXPECT_ARRAYS_OK(p);
    AppendObject(p, WPObjCharSingle, wpobjImage);
    // An object at the end is neither returned nor removed; the caller gets the fallback and
    // CharCount stays at 2.
    EXPECT_EQ(p->LastChar(true, u'?'), u'?');
    EXPECT_EQ(p->CharCount, 2);
    TParagraph* empty = block.Append();
    EXPECT_EQ(empty->LastChar(true, u'x'), u'x');
}

TEST_F(ParagraphText, WordOffsets) {
    TParagraph* p = block.Append("  ab cd");
    struct Case {
        int32_t word;
        int32_t offset;
    } cases[] = {{0, 2}, {1, 5}, {2, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(p->GetWordOffset(c.word), c.offset) << c.word;
    // A decimal number is one word.
    p->SetText("x 3.5 y");
    // Were 3.5 split at the point, word 2 would be the 5 at offset 4 instead of y at offset 6.
    EXPECT_EQ(p->GetWordOffset(2), 6);
}

TEST_F(ParagraphText, TrimRemovesBlanksTabsAndEmptyTrailingChildren) {
    TParagraph* p = block.Append(" \t text \t");
    p->Trim();
    EXPECT_EQ(p->Text(), "text");
    EXPECT_ARRAYS_OK(p);

    TParagraph* q = block.Append("  head");
    TParagraph* c1 = q->AppendChild();
    c1->InsertQuickly(0, "one  ", 0);
    TParagraph* c2 = q->AppendChild();
    c2->InsertQuickly(0, " \t", 0);
    // Three effects at once: q loses its leading blanks, c1 its trailing ones, and c2, which holds
    // only blanks and a tab, is removed from the tree.
    q->Trim();
    EXPECT_EQ(DumpTree(q->ChildPar()), "one");
    EXPECT_EQ(q->Text(), "head");
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

TEST_F(ParagraphText, TrimTakesUpTheFirstChildOfAnEmptyParagraph) {
    TParagraph* q = block.Append();
    TParagraph* c1 = q->AppendChild();
    c1->InsertQuickly(0, "  inner ", 0);
    // q has no text of its own, so the trimmed text of c1 moves up into it and c1 disappears.
    q->Trim();
    EXPECT_EQ(q->Text(), "inner");
    EXPECT_FALSE(q->HasChildren());
    EXPECT_ARRAYS_OK(q);
}

TEST_F(ParagraphText, DebugTreeString) {
    TParagraph* table = TParagraph::CreateTable(block.Append("x"));
    TParagraph* row = table->AppendNewRow(true);
    TParagraph* cell = row->AppendNewCell(true);
    cell->InsertQuickly(0, "c", 0);
    // Though called on the cell, the string starts at the table and works down, one line per
    // level. The paragraph "x" beside the table is not part of it.
    EXPECT_EQ(cell->GetDebugTreeString(), "table\"\"\r\ntr\"\"\r\ntd\"c\"\r\n");
}

TEST_F(ParagraphText, EmptinessTests) {
    const TWPTextObjTypes none;
    const TWPTextObjTypes links{wpobjHyperlink};
    TParagraph* blanks = block.Append(" \t\n ");
    EXPECT_TRUE(blanks->IsEmpty(true, none, none));
    EXPECT_FALSE(blanks->IsEmpty(false, none, none));
    EXPECT_TRUE(blanks->Empty(none, true, false));
    EXPECT_FALSE(blanks->Empty(none, false, false));
    EXPECT_FALSE(blanks->IsNonSpace(none, false));

    TParagraph* link = block.Append();
    AppendObject(link, WPObjCharOpening, wpobjHyperlink, {wpobjUsedPairwise, wpobjIsOpening});
    link->InsertQuickly(link->CharCount, " ", 0);
    AppendObject(link, WPObjCharClosing, wpobjHyperlink, {wpobjUsedPairwise, wpobjIsClosing});
    EXPECT_FALSE(link->IsEmpty(true, none, links));
    EXPECT_FALSE(link->IsEmpty(true, links, none));
    // Hyperlink objects are ignored only when both sets name them; either set alone still leaves
    // the paragraph non-empty.
    EXPECT_TRUE(link->IsEmpty(true, links, links));
    EXPECT_TRUE(link->Empty(links, true, false));
    EXPECT_FALSE(link->Empty(links, true, true)); // the opening object counts
    EXPECT_FALSE(link->Empty(none, true, false));
    EXPECT_TRUE(link->IsNonSpace(none, false));
    EXPECT_FALSE(link->IsNonSpace(links, false));

    TParagraph* parent = block.Append();
    parent->AppendChild()->InsertQuickly(0, "x", 0);
    EXPECT_FALSE(parent->IsEmpty());
    // The overload with arguments looks at the paragraph's own characters alone, while IsEmpty()
    // also takes the child into account.
    EXPECT_TRUE(parent->IsEmpty(false, none, none)); // no characters
    EXPECT_TRUE(parent->IsNonSpace(none, false));
    // The second flag leaves out the children, and the parent has no characters of its own.
    EXPECT_FALSE(parent->IsNonSpace(none, true));
    EXPECT_TRUE(parent->IsEmptyWithEmptyChildren());

    TParagraph* withText = block.Append("t");
    EXPECT_FALSE(withText->IsEmptyWithEmptyChildren());
    withText->AppendChild();
    // Appending a child is enough to turn the answer to true here, with the text "t" still in
    // place.
    EXPECT_TRUE(withText->IsEmptyWithEmptyChildren());

    TParagraph* table = TParagraph::CreateTable(withText);
    EXPECT_TRUE(table->Empty(none, false, false));
    table->AppendNewRow(true);
    // One row makes the table non-empty even with blanks ignored, although the row has no cells
    // yet.
    EXPECT_FALSE(table->Empty(none, true, false));
    EXPECT_TRUE(TParagraph::Empty(nullptr, none, false, false));
}

} // namespace
