/*
 * Exercises the editor's calls for finding and selecting a field, reading, replacing and clearing
 * the selection, typing text or an object, and carrying character attributes from one place to
 * another. The tests first fill the document with Make, then place the cursor or a selection
 * through cur and call edit. The outcome is read back from paragraph texts, block positions,
 * returned objects or a full dump. Positions count characters within a paragraph, and an object
 * takes up one position like a letter.
 */
#include "links_fixture.h"

#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/rtf_props.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::DumpBlock;
using testing::DumpLevel;
using testing::LinksTest;

TEST_F(LinksTest, FieldAtCPInsideAtAndBehindAField) {
    Make();
    // a0 {1 b2 c3 }4 d5
    Build(Par(0), wpobjMergeField, ".a {F .bc }F .d");
    // The opening object stands for the whole field: FieldAtCP is expected to return it from the
    // positions of the content and the closing object too.
    TWPTextObj* F = open["F"];
    struct Case {
        int pos;
        TWPTextObj* any;        // FieldAtCP(false)
        TWPTextObj* onlyInside; // FieldAtCP(true)
    };
    // The plain call finds the field from 1 to 4, the strict one from 2 to 4. Position 4 still
    // counts as inside, because the cursor there stands in front of the closing object.
    const Case cases[] = {
        {0, nullptr, nullptr},
        {1, F, nullptr}, // on the opening object
        {2, F, F},
        {4, F, F},             // on the closing object
        {5, nullptr, nullptr}, // just behind the field
    };
    for (const Case& c : cases) {
        cur->MoveTo(Par(0), c.pos);
        EXPECT_EQ(edit->FieldAtCP(false), c.any) << c.pos;
        EXPECT_EQ(edit->FieldAtCP(true), c.onlyInside) << c.pos;
    }
}

TEST_F(LinksTest, SelectFieldAtCPWithAndWithoutTheObjects) {
    struct Case {
        bool tags, place;
        int cursorFrom;
        bool ok;
        int from, to; // selection
    };
    // Without the objects the range 2 to 4 covers "bc"; with them 1 to 5 takes in the opening
    // object at 1 and the closing one at 4. The end is exclusive.
    const Case cases[] = {
        {false, false, 3, true, 2, 4}, {true, false, 3, true, 1, 5},   {false, true, 3, true, 2, 4},
        {true, true, 1, true, 1, 5},   {false, false, 0, false, 0, 0}, // outside any field
    };
    for (const Case& c : cases) {
        Make();
        Build(Par(0), wpobjMergeField, ".a {F .bc }F .d");
        cur->MoveTo(Par(0), c.cursorFrom);
        EXPECT_EQ(edit->SelectFieldAtCP(c.tags, c.place), c.ok) << c.tags << c.place;
        // A failed call must not leave a selection behind, and from and to mean nothing in such a
        // case.
        if (!c.ok) {
            EXPECT_FALSE(cur->IsSelected());
            continue;
        }
        int32_t s = -1, e = -1;
        cur->GetBlockStart(s);
        cur->GetBlockEnd(e);
        EXPECT_EQ(s, c.from) << c.tags << c.place;
        EXPECT_EQ(e, c.to) << c.tags << c.place;
    }
}

TEST_F(LinksTest, SelTextReadsAndReplacesTheSelection) {
    Make({QStringLiteral("eins zwei drei")});
    EXPECT_EQ(edit->SelText(), QString());
    // "eins " is five characters long, so "zwei" starts at 5.
    edit->SetSelPosLen(5, 4);
    EXPECT_EQ(edit->SelText(), QStringLiteral("zwei"));
    int32_t pos = 0, len = 0;
    EXPECT_TRUE(edit->GetSelPosLen(pos, len));
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(len, 4);
    // The carriage return becomes a paragraph end, which Shapes shows as a bar. The inserted text
    // stays selected across that end and reads back with the same \r.
    edit->SetSelText(QStringLiteral("vier\rfünf"));
    EXPECT_EQ(Shapes(), QStringLiteral("eins vier|fünf drei"));
    EXPECT_EQ(edit->SelText(), QStringLiteral("vier\rfünf"));
    // Without a selection the text goes in at the cursor and is selected.
    cur->HideSelection();
    cur->MoveTo(Par(1), 0);
    edit->SetSelText(QStringLiteral("x"));
    EXPECT_EQ(Shape(Par(1)), QStringLiteral("xfünf drei"));
    EXPECT_EQ(edit->SelText(), QStringLiteral("x"));
}

TEST_F(LinksTest, ClearSelectionRecordsUndoAndLeavesPartsOfTables) {
    Make({QStringLiteral("abc def"), QStringLiteral("ghi")});
    edit->SetEditOptions(edit->EditOptions() | TWPEditOptionsSet{wpActivateUndo});
    // Empties the undo list, so that the single Undo below can concern just the clearing.
    Doc()->UndoClear();
    const QString before = DumpBlock(Body(), DumpLevel::Full);
    // The selection runs from behind "ab" to behind "g". Removing it also removes the paragraph
    // end, so "ab" and "hi" join.
    cur->SelectFromHere(Par(0), 2);
    cur->SelectToHere(Par(1), 1);
    EXPECT_TRUE(edit->ClearSelection());
    EXPECT_EQ(Shapes(), QStringLiteral("abhi"));
    ASSERT_TRUE(Doc()->CanUndo());
    Doc()->Undo();
    EXPECT_EQ(DumpBlock(Body(), DumpLevel::Full), before);

    // Two of four cells: nothing goes outside a cut.
    Make({QStringLiteral("vor")});
    TParagraph* table = TParagraph::CreateTable(Par(0));
    for (int r = 0; r < 2; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        for (int c = 0; c < 2; ++c)
            row->AppendNewCell(true)->SetText(QStringLiteral("z%1%2").arg(r).arg(c));
    }
    TParagraph* first = table->ChildPar()->ChildPar();
    TParagraph* second = first->NextPar();
    ASSERT_TRUE(cur->SelectCells({first, second}));
    EXPECT_FALSE(edit->ClearSelection());
    EXPECT_EQ(first->Text(), QStringLiteral("z00"));
}

TEST_F(LinksTest, InputStringWAndInputNewObject) {
    Make({QStringLiteral("ab")});
    cur->MoveTo(Par(0), 1);
    // The pair \r\n makes one paragraph end, not two: "ab" split at 1 gives "ax" and "yb".
    EXPECT_TRUE(edit->InputStringW(QStringLiteral("x\r\ny")));
    EXPECT_EQ(Shapes(), QStringLiteral("ax|yb"));
    EXPECT_FALSE(edit->InputStringW(QString()));
    TWPTextObj* obj = edit->InputNewObject(wpobjReference, false, false, 0);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->ObjType(), wpobjReference);
    EXPECT_EQ(Shape(Par(1)), QStringLiteral("y#b"));
    EXPECT_EQ(cur->active_posinpar, 2); // behind it in insert mode
}

TEST_F(LinksTest, PasteAttrOntoTheSelectionOrTheWritingAttributes) {
    Make({QStringLiteral("fett normal")});
    TWPCharAttr bold;
    bold.SetCode(WPAT_CharStyleMask, WPSTY_BOLD);
    bold.SetCode(WPAT_CharStyleON, WPSTY_BOLD);
    TWPAttrCache* cache = Doc()->RTFProps()->Attributes();
    // Characters hold an index into the attribute cache, not the attributes themselves, so bold
    // needs an index first.
    const uint32_t index = uint32_t(cache->GetIndex(bold));
    for (int i = 0; i < 4; ++i)
        Par(0)->CharAttr[size_t(i)] = index;
    cur->MoveTo(Par(0), 2);
    // Nothing is selected here, so the attributes come from the cursor's place inside the bold
    // "fett".
    const QString copied = edit->CopyAttr();
    EXPECT_FALSE(copied.isEmpty());
    cur->SelectFromHere(Par(0), 5);
    cur->SelectToHere(Par(0), 11);
    edit->PasteAttr();
    for (int i = 5; i < 11; ++i) {
        TWPCharAttr got;
        // The low 24 bits are the cache index; the bits above them must be masked off before the
        // lookup.
        cache->GetCharAttr(Par(0)->CharAttr[size_t(i)] & 0xFFFFFF, got);
        EXPECT_TRUE(got.Value(WPAT_CharStyleON) & WPSTY_BOLD) << i;
    }
    // The space at 4 lies just before the selection and must stay as it was.
    TWPCharAttr space;
    cache->GetCharAttr(Par(0)->CharAttr[4] & 0xFFFFFF, space);
    EXPECT_FALSE(space.Value(WPAT_CharStyleON) & WPSTY_BOLD);
}

} // namespace
} // namespace verbora
