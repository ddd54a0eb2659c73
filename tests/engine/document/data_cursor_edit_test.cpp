// Editing through the cursor: deleting ranges over paragraphs, cells and
// tables (each undone to the identical tree), deleting the selection, the
// selection as text and attribute change lists.
#include "cursor_fixture.h"
#include "document_dump.h"
#include "engine/document/engine_basis.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <gtest/gtest.h>

#include <functional>

using namespace verbora;
using namespace verbora::testing;

namespace {

class Editing : public ::testing::Test, public CursorFixture {
protected:
    // The fixture registers the engine with the document only. The cursor gets it here as well, so
    // that options and protection set on the engine reach the editing calls.
    Editing() { cur->SetRTFEngine(&engine); }
    // Call this after the content is built. It puts the caret at the start, turns undo recording
    // on for the body and empties the undo list, so that a later Undo takes back only the edit
    // under test and not the building of the paragraphs.
    void Start() {
        Enter();
        body->SetActivateUNDO(true);
        doc.UndoClear();
    }
};

// The start is inside the range and the end is not: 1 to 2 in "abc" deletes just the "b". The end
// may lie past the text, as the case with 99 shows.
struct Range {
    TParagraph *ps = nullptr, *pe = nullptr;
    int32_t s = 0, e = 0;
};

// The paragraphs of a case exist only once its test has a document, so the table holds a function
// that builds them and returns the range. `result` is the expected answer of ClearTextInbetween.
// `after` is the expected dump, with "|" between paragraphs and the rows and cells of a table
// indented below it.
struct DeleteCase {
    const char* name;
    std::function<Range(Editing&)> build;
    bool result;
    const char* after;
};

class ClearTextCases : public Editing, public ::testing::WithParamInterface<DeleteCase> {};

const DeleteCase kDeleteCases[] = {
    {"whole block",
     [](Editing& f) {
         // The range runs from the first position to the end of the last paragraph and so takes
         // everything. The dump of what remains is an empty string.
         f.AddPars({"ab", "cd"});
         return Range{f.Par(0), f.Par(1), 0, 2};
     },
     true, ""},
    {"one character",
     [](Editing& f) {
         f.AddPars({"abc"});
         return Range{f.Par(0), f.Par(0), 1, 2};
     },
     true, "ac"},
    {"whole table",
     [](Editing& f) {
         f.AddPars({"x"});
         // Each cell holds two characters, so position 2 in cell (1,1) is the very end of the
         // table. A range from the first cell's start to there removes the table itself and not
         // only its text.
         TParagraph* t = f.AddTable(f.Par(0), 2, 2);
         t->AppendNewPar(true)->SetText("y");
         return Range{Editing::Cell(t, 0, 0), Editing::Cell(t, 1, 1), 0, 2};
     },
     true, "x|y"},
    {"one-cell table",
     [](Editing& f) {
         f.AddPars({"x"});
         // Here the first cell is also the last, so both ends lie in the same paragraph. Only its
         // text is deleted and the table stays, unlike in the case with four cells.
         TParagraph* t = f.AddTable(f.Par(0), 1, 1);
         t->AppendNewPar(true)->SetText("y");
         return Range{Editing::Cell(t, 0, 0), Editing::Cell(t, 0, 0), 0, 2};
     },
     true, "x|table:| tr:|  td:|y"},
    {"same paragraph",
     [](Editing& f) {
         f.AddPars({"abcdef", "z"});
         return Range{f.Par(0), f.Par(0), 1, 4};
     },
     true, "aef|z"},
    {"same paragraph, end past the text",
     [](Editing& f) {
         f.AddPars({"abcdef", "z"});
         return Range{f.Par(0), f.Par(0), 2, 99};
     },
     true, "ab|z"},
    {"end in a child of a cell",
     [](Editing& f) {
         f.AddPars({"x"});
         TParagraph* t = f.AddTable(f.Par(0), 1, 2);
         TParagraph* cell = Editing::Cell(t, 0, 0);
         // The end lies in a paragraph below the starting cell. What remains of both is joined in
         // the cell: "0" from "00" and "id" from "kid" give "0id", and the child paragraph is
         // gone.
         TParagraph* kid = new TParagraph(f.body);
         kid->SetText("kid");
         cell->AppendChild(kid);
         return Range{cell, kid, 1, 1};
     },
     true, "x|table:| tr:|  td:0id|  td:01"},
    {"different cells of one table",
     [](Editing& f) {
         f.AddPars({"x"});
         // Cells are never joined. The first cell loses all its text, even the character before
         // the start position 1, and the middle one is emptied. The last loses only what stands
         // before the end position, so "02" becomes "2".
         TParagraph* t = f.AddTable(f.Par(0), 1, 3);
         return Range{Editing::Cell(t, 0, 0), Editing::Cell(t, 0, 2), 1, 1};
     },
     true, "x|table:| tr:|  td:|  td:|  td:2"},
    {"different cells, the first with a paragraph inside",
     [](Editing& f) {
         f.AddPars({"x"});
         TParagraph* t = f.AddTable(f.Par(0), 1, 3);
         // The paragraph inside the cell goes with the cell's text.
         Editing::Cell(t, 0, 0)->SplitAt(1, false);
         return Range{Editing::Cell(t, 0, 0), Editing::Cell(t, 0, 2), 1, 1};
     },
     true, "x|table:| tr:|  td:|  td:|  td:2"},
    {"unrelated paragraphs",
     [](Editing& f) {
         f.AddPars({"x"});
         // The end is in the second cell, not the first, and the start is outside the table. Such
         // a range is refused: the answer is false and the tree stays as it was.
         TParagraph* t = f.AddTable(f.Par(0), 1, 2);
         return Range{f.Par(0), Editing::Cell(t, 0, 1), 0, 1};
     },
     false, "x|table:| tr:|  td:00|  td:01"},
    {"end in the first cell of a following table",
     [](Editing& f) {
         f.AddPars({"xy"});
         // An end in the table's first cell counts as the end of the text before the table. "xy"
         // is cut to "x", while the cell keeps its "00" although the end position is 1.
         TParagraph* t = f.AddTable(f.Par(0), 1, 2);
         return Range{f.Par(0), Editing::Cell(t, 0, 0), 1, 1};
     },
     true, "x|table:| tr:|  td:00|  td:01"},
    {"siblings joined",
     [](Editing& f) {
         // The start of the first paragraph and the rest of the last are joined, "a" and "ef", and
         // the paragraph between them disappears.
         f.AddPars({"abc", "mid", "def"});
         return Range{f.Par(0), f.Par(2), 1, 1};
     },
     true, "aef"},
    {"siblings, no-join flag",
     [](Editing& f) {
         f.AddPars({"abc", "def"});
         // With this value in the flags of the first paragraph the text is still deleted at both
         // ends, but the remains stay two paragraphs, "a" and "ef".
         f.Par(0)->ASet(WPAT_ParFlags, 16);
         return Range{f.Par(0), f.Par(1), 1, 1};
     },
     true, "a|ef"},
    {"siblings of different styles",
     [](Editing& f) {
         // The option is added to those already set, so the other format options keep their
         // values. It stops the joining only because the two paragraphs have different styles,
         // which the expectation below makes sure of.
         f.doc.SetFormatOptionsEx(f.doc.FormatOptionsEx() |
                                  TWPFormatOptionsEx{wpfDontCombineDifferentStylePars});
         f.AddPars({"abc", "def"});
         TWPRTFStyleElement* style = f.doc.RTFProps()->ParStyles()->Add("Zitat");
         f.Par(1)->SetStyle(style);
         EXPECT_NE(f.Par(1)->Style(), f.Par(0)->Style());
         return Range{f.Par(0), f.Par(1), 1, 1};
     },
     true, "a|ef"},
    {"field pair kept whole across paragraphs",
     [](Editing& f) {
         // The positions are a0 b1, the opening object 2, i3 n4, the closing object 5, c6 d7. The
         // range from 4 removes "n", "cd" and the "e" of the next paragraph. The dump still shows
         // both halves of the field, with the closing one directly behind the "i", so the pair
         // stays complete.
         f.AddPars({"ab"});
         TParagraph* p = f.Par(0);
         p->AppendNewObjectPair(wpobjMergeField, "in", 0);
         p->Append("cd");
         f.AddPars({"ef"});
         // From inside the field to the next paragraph: the closing object
         // goes with the text, the opening one survives.
         return Range{p, f.Par(1), 4, 1};
     },
     true, "ab{+ @0 field}i{- @0 field}f"},
};

} // namespace

// The dump with full detail is taken before the deletion and compared at the end. For a refused
// range nothing is undone, so the same comparison proves that the call left the tree alone. The
// fifth argument of ClearTextInbetween asks for undo, the sixth overrides protection.
TEST_P(ClearTextCases, DeletesAndUndoes) {
    const DeleteCase& c = GetParam();
    const Range r = c.build(*this);
    // Start comes after the build step, since it empties the undo list. It changes no paragraph,
    // so the pointers in the range remain valid.
    Start();
    const QString before = DumpBlock(body, DumpLevel::Full);
    EXPECT_EQ(cur->ClearTextInbetween(r.ps, r.s, r.pe, r.e, true, false), c.result);
    EXPECT_EQ(DumpBlock(body, DumpLevel::Objects).toStdString(), std::string(c.after));
    EXPECT_FALSE(cur->_SectionIsProtected);
    if (c.result) {
        ASSERT_TRUE(doc.CanUndo());
        doc.Undo();
    }
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), before.toStdString());
}

// The same deletions without undo give the same text.
TEST_P(ClearTextCases, SameTextWithoutUndo) {
    const DeleteCase& c = GetParam();
    const Range r = c.build(*this);
    // Enter instead of Start leaves undo recording off, and the call does not ask for it either,
    // so no undo step may appear.
    Enter();
    EXPECT_EQ(cur->ClearTextInbetween(r.ps, r.s, r.pe, r.e, false, false), c.result);
    EXPECT_EQ(DumpBlock(body, DumpLevel::Objects).toStdString(), std::string(c.after));
    EXPECT_FALSE(doc.CanUndo());
}

// GoogleTest allows only letters, digits and underscores in the names of parameterized tests, so
// other characters are replaced: "one-cell table" becomes "one_cell_table". Two cases must not end
// up with the same name.
INSTANTIATE_TEST_SUITE_P(Cases, ClearTextCases, ::testing::ValuesIn(kDeleteCases),
                         [](const ::testing::TestParamInfo<DeleteCase>& info) {
                             std::string n;
                             // The cast matters because std::isalnum is undefined for negative
                             // values, which a plain char can have.
                             for (char ch : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

TEST_F(Editing, WholeHeaderKeepsItsAttributes) {
    TWPRTFDataBlock* header = doc.Append(wpIsHeader, wpraOnAllPages, QString());
    TParagraph* h = header->FirstPar();
    h->SetText("Kopf");
    h->ASet(WPAT_IndentLeft, 720);
    TParagraph* h2 = header->AppendNewPar(true);
    h2->SetText("zeile");
    // The fixture puts the cursor in the body, so it has to be moved to the header block before it
    // can edit there. Undo is likewise switched on for this block and not for the body.
    cur->SetRTFData(header);
    header->SetActivateUNDO(true);
    doc.UndoClear();
    const QString before = DumpBlock(header, DumpLevel::Full);
    EXPECT_TRUE(cur->ClearTextInbetween(h, 0, h2, 5, true, false));
    // After the whole block is deleted, one empty paragraph is left. It takes over the indent of
    // the former first paragraph, and the caret stands in it.
    TParagraph* fresh = header->_FFirstPar();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Text(), "");
    EXPECT_EQ(fresh->NextPar(), nullptr);
    EXPECT_EQ(fresh->AGetDef(WPAT_IndentLeft, 0), 720);
    EXPECT_EQ(cur->active_paragraph, fresh);
    doc.Undo();
    EXPECT_EQ(DumpBlock(header, DumpLevel::Full).toStdString(), before.toStdString());
}

TEST_F(Editing, CaretAfterADeletionAcrossParagraphs) {
    AddPars({"abcdef", "ghijkl"});
    Enter();
    struct Case {
        int par, pos;
        int wantPar, wantPos;
    };
    // Delete from (0, 2) to (1, 3): "ab" + "jkl".
    for (const Case& c : {Case{0, 1, 0, 1}, Case{0, 4, 0, 2}, Case{0, 6, 0, 2}, Case{1, 1, 0, 2},
                          Case{1, 5, 0, 4}}) {
        // Each case needs the two paragraphs anew, because the deletion before it has joined them.
        body->Clear(true);
        AddPars({"abcdef", "ghijkl"});
        Enter();
        cur->MoveTo(Par(c.par), c.pos, false);
        ASSERT_TRUE(cur->ClearTextInbetween(Par(0), 2, Par(1), 3, false, false));
        EXPECT_EQ(DumpBlock(body, DumpLevel::Objects), "abjkl");
        EXPECT_EQ(cur->active_paragraph, Par(c.wantPar)) << c.par << "," << c.pos;
        // A caret before the range stays. One inside the deleted part of either paragraph goes to
        // the start of the range, position 2. One behind the range moves with its text: position 5
        // is two characters after the end at 3, which gives 2 + 2 = 4.
        EXPECT_EQ(cur->active_posinpar, c.wantPos) << c.par << "," << c.pos;
    }
}

TEST_F(Editing, ProtectedRangeAnswersFalseAndDeletesNothing) {
    AddPars({"ab", "cd"});
    TWPCharAttr ca;
    ca.SetCode(WPCharAttrStyleMaskCode, WPSTY_PROTECTED);
    ca.SetCode(WPCharAttrStyleOnCode, WPSTY_PROTECTED);
    // A character does not hold its attributes itself but the index of a record in the shared
    // cache. Only the "c" gets the protected record here. The range also contains the unprotected
    // "b", which must survive too when the deletion is refused.
    Par(1)->CharAttr[0] = uint32_t(doc.RTFProps()->Attributes()->GetIndex(ca));
    engine.SetProtectedProp(TProtectProp{ppProtected, ppProtectSelectedTextToo});
    Enter();
    EXPECT_FALSE(cur->ClearTextInbetween(Par(0), 1, Par(1), 2, true, false));
    EXPECT_TRUE(cur->_SectionIsProtected);
    EXPECT_EQ(DumpBlock(body, DumpLevel::Objects), "ab|cd");
    // Overriding protection deletes.
    EXPECT_TRUE(cur->ClearTextInbetween(Par(0), 1, Par(1), 2, false, true));
    EXPECT_FALSE(cur->_SectionIsProtected);
    EXPECT_EQ(DumpBlock(body, DumpLevel::Objects), "a");
}

TEST_F(Editing, OneCharacterOfAFieldTakesItsPartnerWithOrWithoutUndo) {
    for (bool undo : {true, false}) {
        body->Clear(true);
        AddPars({"a"});
        Par(0)->AppendNewObjectPair(wpobjMergeField, "xy", 0);
        Par(0)->Append("b");
        Start();
        ASSERT_EQ(DumpBlock(body, DumpLevel::Objects), "a{+ @0 field}xy{- @0 field}b");
        // The range 1 to 2 holds nothing but the opening object. Its partner at position 4 is then
        // deleted with it, while the text between them stays. When a longer range takes in one
        // half, the half is kept instead, as the next test shows.
        EXPECT_TRUE(cur->ClearTextInbetween(Par(0), 1, Par(0), 2, undo, false));
        EXPECT_EQ(DumpBlock(body, DumpLevel::Objects), "axyb") << undo;
        EXPECT_EQ(Par(0)->CheckCharArrays(), "");
    }
}

TEST_F(Editing, FieldPairsSurviveWithoutUndoToo) {
    // "a[bc]d" with "cd" in range: the closing object is rescued.
    AddPars({"a"});
    Par(0)->AppendNewObjectPair(wpobjMergeField, "bc", 0);
    Par(0)->Append("d");
    Enter();
    // The positions are a0, opening object 1, b2 c3, closing object 4, d5. The range 3 to 6
    // removes "c" and "d" but keeps the closing object. The dump alone does not prove that the
    // halves are still linked, so the end tag of the opening one is checked as well.
    EXPECT_TRUE(cur->ClearTextInbetween(Par(0), 3, Par(0), 6, false, false));
    EXPECT_EQ(DumpBlock(body, DumpLevel::Objects), "a{+ @0 field}b{- @0 field}");
    TWPTextObj* open = Par(0)->GetObjectRef(1);
    ASSERT_NE(open, nullptr);
    EXPECT_NE(open->EndTag(), nullptr);
}

TEST_F(Editing, ClearSelectionOverAllCellsRemovesTheTable) {
    AddPars({"x"});
    TParagraph* t = AddTable(Par(0), 2, 2);
    t->AppendNewPar(true)->SetText("y");
    Start();
    const QString before = DumpBlock(body, DumpLevel::Full);
    // The caret starts in a cell that is about to disappear, so the deletion has to find it a new
    // place.
    cur->MoveTo(Cell(t, 0, 0), 0, false);
    ASSERT_TRUE(cur->SelectCells({Cell(t, 0, 0), Cell(t, 0, 1), Cell(t, 1, 0), Cell(t, 1, 1)}));
    ASSERT_GT(cur->parblock_count, 0);
    EXPECT_TRUE(cur->ClearSelection(false, false, true));
    EXPECT_EQ(DumpBlock(body, DumpLevel::Objects), "x|y");
    // Whole tables go through the text path: the caret stands where the
    // table began.
    EXPECT_EQ(cur->active_paragraph, Par(1));
    EXPECT_EQ(cur->active_posinpar, 0);
    EXPECT_EQ(cur->parblock_count, 0);
    doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), before.toStdString());
}

TEST_F(Editing, ClearSelectionOfSomeCellsEmptiesThem) {
    AddPars({"x"});
    TParagraph* t = AddTable(Par(0), 2, 2);
    Enter();
    // These two cells form the right column and do not cover the table. They lose their text but
    // stay in their rows, and both are entered in the list of cleared paragraphs.
    ASSERT_TRUE(cur->SelectCells({Cell(t, 0, 1), Cell(t, 1, 1)}));
    EXPECT_TRUE(cur->ClearSelection(false, false, true));
    EXPECT_EQ(DumpBlock(body, DumpLevel::Objects),
              "x|table:| tr:|  td:00|  td:| tr:|  td:10|  td:");
    EXPECT_EQ(cur->FClearedParList.size(), 2u);
}

TEST_F(Editing, SelectionAsText) {
    // The fixture expects UTF-8. The temporary byte array lives until the end of the whole
    // statement, so the pointer into it is valid during the call.
    AddPars({"ab", "cd", QStringLiteral("e\u2013f").toUtf8().constData()});
    Par(1)->AppendNewObject(wpobjBookmark, false, false, 0);
    Enter();
    cur->SelectFromHere(Par(0), 0);
    // Position 2 lies just before the bookmark object, so the first text does not contain it. With
    // the end moved to the third paragraph, GetSelText writes the object as \x01 and the dash as a
    // plain hyphen. GetSelTextW leaves the object out and keeps the dash. Both put \r between
    // paragraphs.
    cur->SelectToHere(Par(1), 2);
    EXPECT_EQ(cur->GetSelText(1252), QString("ab\rcd"));
    cur->SelectToHere(Par(2), 3);
    EXPECT_EQ(cur->GetSelText(1252), QString("ab\rcd\x01\re-f"));
    EXPECT_EQ(cur->GetSelTextW(), QString("ab\rcd\re") + QChar(0x2013) + "f");
}

TEST_F(Editing, ApplyChangesRecMakesTheSelectionBold) {
    AddPars({"abcd", "efgh"});
    engine.SetEditOptions(TWPEditOptionsSet{wpActivateUndo});
    Start();
    const QString before = DumpBlock(body, DumpLevel::Full);
    cur->SelectFromHere(Par(0), 2);
    cur->SelectToHere(Par(1), 1);
    TWPTextStyleApplyRec bold;
    // Adding a bit to the style code also sets it in the mask code. That is why the check below
    // wants both: the mask says that the style is defined, the other code that it is on.
    bold.Op = wpCharAAdd;
    bold.CValue = WPCharAttrStyleOnCode;
    bold.BValue = WPSTY_BOLD;
    cur->ApplyChangesRec(true, true, wpRecordForUndo, {bold});
    TWPAttrCache* cache = doc.RTFProps()->Attributes();
    auto isBold = [&](TParagraph* p, int i) {
        TWPCharAttr ca;
        cache->GetCharAttr(p->CharAttr[size_t(i)], ca);
        return (ca.Value(WPCharAttrStyleMaskCode) & WPSTY_BOLD) &&
               (ca.Value(WPCharAttrStyleOnCode) & WPSTY_BOLD);
    };
    // The selection from (0, 2) to (1, 1) covers "cd" and "e". The other five characters must stay
    // as they were.
    const bool expected[2][4] = {{false, false, true, true}, {true, false, false, false}};
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(isBold(Par(p), i), expected[p][i]) << p << "," << i;
    // One undo level restores everything.
    doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), before.toStdString());
}

TEST_F(Editing, ClearSelectionIntoATable) {
    AddPars({"abc"});
    TParagraph* t = AddTable(Par(0), 1, 2);
    Enter();
    // From the middle of "abc" into the first cell: the text after the start
    // goes, and of the cell the text before the end position.
    cur->SelectFromHere(Par(0), 1);
    cur->SelectToHere(Cell(t, 0, 0), 1);
    EXPECT_TRUE(cur->ClearSelection(false, false, true));
    EXPECT_EQ(DumpBlock(body, DumpLevel::Objects), "a|table:| tr:|  td:0|  td:01");
    EXPECT_FALSE(cur->IsSelected());
    // A selection that ends in the table's last cell covers the table.
    cur->SelectFromHere(Par(0), 0);
    // The end is position 1 of "01", not the end of the cell, and still the table goes as a whole.
    cur->SelectToHere(Cell(t, 0, 1), 1);
    EXPECT_TRUE(cur->ClearSelection(false, false, true));
    EXPECT_EQ(DumpBlock(body, DumpLevel::Objects), "");
}

TEST_F(Editing, SelectionProtection) {
    AddPars({"ab", "", "cd"});
    TWPCharAttr ca;
    ca.SetCode(WPCharAttrStyleMaskCode, WPSTY_PROTECTED);
    ca.SetCode(WPCharAttrStyleOnCode, WPSTY_PROTECTED);
    // Only the "d" is protected. With the end at 1 the selection stops right before it, with the
    // end at 2 it contains it. The empty paragraph in between must not disturb the search.
    Par(2)->CharAttr[1] = uint32_t(doc.RTFProps()->Attributes()->GetIndex(ca));
    Enter();
    cur->SelectFromHere(Par(0), 0);
    cur->SelectToHere(Par(2), 1);
    EXPECT_FALSE(cur->IsSelectionProtected()); // no options
    engine.SetProtectedProp(TProtectProp{ppProtected});
    EXPECT_FALSE(cur->IsSelectionProtected()); // "d" lies outside
    cur->SelectToHere(Par(2), 2);
    EXPECT_TRUE(cur->IsSelectionProtected());
    EXPECT_TRUE(cur->_SectionIsProtected);
    // Disabling protection changes the answer although selection and options are the same as
    // before.
    engine.DisableProtection();
    EXPECT_FALSE(cur->IsSelectionProtected());
    engine.EnableProtection();
}

TEST_F(Editing, WalkReportsParentsAndRuns) {
    AddPars({"ab"});
    TParagraph* t = AddTable(Par(0), 1, 2);
    TParagraph* after = t->AppendNewPar(true);
    after->SetText("z");
    const uint32_t bold = [&] {
        TWPCharAttr ca;
        ca.SetCode(WPCharAttrStyleMaskCode, 1);
        ca.SetCode(WPCharAttrStyleOnCode, 1);
        return uint32_t(doc.RTFProps()->Attributes()->GetIndex(ca));
    }();
    // A different attribute on the second character splits the first cell into two runs.
    Cell(t, 0, 0)->CharAttr[1] = bold;
    Enter();
    QStringList pars;
    int runs = 0;
    auto parCb = [&](void*, TParagraph* p, bool parent, int32_t from, int32_t to, bool&) {
        pars << QStringLiteral("%1%2:%3-%4")
                    .arg(parent ? "P" : "")
                    .arg(p->ParagraphType() == wpIsTable      ? "T"
                         : p->ParagraphType() == wpIsTableRow ? "R"
                                                              : p->Text())
                    .arg(from)
                    .arg(to);
    };
    auto runCb = [&](void*, uint32_t&, TParagraph*, int32_t, bool&) { ++runs; };
    // Tables and rows are reported as parents with the range 0 to -1. Paragraphs before the last
    // one end at their length plus one, so "00" gives 0-3. The last one ends at the given
    // position, so "z" gives 0-1. Callbacks that are not needed are passed empty.
    cur->CallForSelectedText(nullptr,
                             TWPCallForSelectedTextOptions{wpReportParentTables, wpReportParentRows,
                                                           wpReportUniqueCharAttr},
                             parCb, runCb, {}, {}, Cell(t, 0, 0), after, 0, 1);
    EXPECT_EQ(pars.join(' '), "PT:0--1 PR:0--1 00:0-3 01:0-3 z:0-1");
    EXPECT_EQ(runs, 2 + 1 + 1); // "0" "0"(bold) | "01" | "z"
    // An empty last paragraph is not reported with the option.
    pars.clear();
    // "z" does have text, but with the end at 0 nothing of it is in the range, and this is what
    // the option goes by. The first paragraph reports the given start, hence 1-3. Without the
    // parent options the table and its row are not listed.
    cur->CallForSelectedText(nullptr, TWPCallForSelectedTextOptions{wpDontReportEmptyLastPar},
                             parCb, {}, {}, {}, Par(0), after, 1, 0);
    EXPECT_EQ(pars.join(' '), "ab:1-3 00:0-3 01:0-3");
    // Abort ends the walk.
    int seen = 0;
    cur->CallForSelectedText(
        nullptr, {}, {}, {},
        [&](void*, char16_t&, TParagraph*, int32_t, bool& Abort) { Abort = ++seen == 3; }, {},
        Par(0), after, 0, 1);
    EXPECT_EQ(seen, 3);
}

TEST_F(Editing, ApplyChangesRecOverSelectedCellsIsOneUndoStep) {
    AddPars({"x"});
    TParagraph* t = AddTable(Par(0), 2, 2);
    engine.SetEditOptions(TWPEditOptionsSet{wpActivateUndo});
    Start();
    const QString before = DumpBlock(body, DumpLevel::Full);
    ASSERT_TRUE(cur->SelectCells({Cell(t, 0, 1), Cell(t, 1, 1)}));
    TWPTextStyleApplyRec size;
    size.Op = wpCharASet;
    size.CValue = WPAT_CharFontSize;
    size.AValue = 1600;
    TWPTextStyleApplyRec indent;
    indent.Op = wpStyleASet;
    indent.CValue = WPAT_IndentLeft;
    indent.AValue = 240;
    // The list mixes a character operation with a paragraph operation, and it is applied to two
    // separate cells. A single Undo must take back all of it, and nothing may be left to undo
    // afterwards.
    cur->ApplyChangesRec(true, true, wpRecordForUndo, {size, indent});
    TWPAttrCache* cache = doc.RTFProps()->Attributes();
    auto sizeAt = [&](TParagraph* p) {
        TWPCharAttr ca;
        cache->GetCharAttr(p->CharAttr[0], ca);
        return int(ca.Value(WPAT_CharFontSize));
    };
    EXPECT_EQ(sizeAt(Cell(t, 0, 1)), 1600);
    EXPECT_EQ(sizeAt(Cell(t, 1, 1)), 1600);
    EXPECT_EQ(sizeAt(Cell(t, 0, 0)), 0);
    EXPECT_EQ(Cell(t, 1, 1)->AGetDef(WPAT_IndentLeft, 0), 240);
    EXPECT_EQ(Cell(t, 1, 0)->AGetDef(WPAT_IndentLeft, 0), 0);
    doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), before.toStdString());
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(Editing, WithoutPreservingObjectsAHalfGoesWithItsPartner) {
    // "a[bc]d" (a0 [1 b2 c3 ]4 d5): deleting "c]d" takes the opening too.
    AddPars({"a"});
    Par(0)->AppendNewObjectPair(wpobjMergeField, "bc", 0);
    Par(0)->Append("d");
    engine.SetEditOptionsEx(TWPEditOptionsEx{wpDontPreserveObjectsAgainstDeletion});
    Enter();
    // With this option the closing object in the range is not rescued. It is deleted, and the
    // opening one at position 1 goes with it although it lies outside the range, so no half is
    // left alone.
    EXPECT_TRUE(cur->ClearTextInbetween(Par(0), 3, Par(0), 6, false, false));
    EXPECT_EQ(DumpBlock(body, DumpLevel::Objects), "ab");
    EXPECT_EQ(Par(0)->CheckCharArrays(), "");
    // An opening object in the range is kept (its partner follows).
    body->Clear(true);
    AddPars({"a"});
    Par(0)->AppendNewObjectPair(wpobjMergeField, "bc", 0);
    Par(0)->Append("d");
    Enter();
    EXPECT_TRUE(cur->ClearTextInbetween(Par(0), 0, Par(0), 3, false, false));
    EXPECT_EQ(DumpBlock(body, DumpLevel::Objects), "{+ @0 field}c{- @0 field}d");
}

TEST_F(Editing, ClearSelectionOfTheWholeBlock) {
    AddPars({"ab", "cd"});
    Par(0)->ASet(WPAT_IndentLeft, 360);
    Start();
    const QString before = DumpBlock(body, DumpLevel::Full);
    // Set after the dump and before the deletion: clearing the whole text must not reset the
    // attributes that new text will get.
    doc.DefaultAttr()->SetIntValue(WPAT_CharFontSize, 1300);
    const uint32_t defaultAttr = doc.DefaultAttr()->CharAttr();
    cur->SelectFromHere(Par(0), 0);
    cur->SelectToHere(Par(1), 2);
    EXPECT_TRUE(cur->ClearSelection(false, false, true));
    EXPECT_EQ(DumpBlock(body, DumpLevel::Objects), "");
    EXPECT_EQ(doc.DefaultAttr()->CharAttr(), defaultAttr);
    EXPECT_EQ(cur->active_paragraph, body->_FFirstPar());
    EXPECT_FALSE(cur->IsSelected());
    doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), before.toStdString());
    // Protected whole text is deleted through the range path instead, which
    // checks every position.
    TWPCharAttr ca;
    ca.SetCode(WPCharAttrStyleMaskCode, WPSTY_PROTECTED);
    ca.SetCode(WPCharAttrStyleOnCode, WPSTY_PROTECTED);
    body->_FFirstPar()->CharAttr[0] = uint32_t(doc.RTFProps()->Attributes()->GetIndex(ca));
    engine.SetProtectedProp(
        TProtectProp{ppProtected, ppProtectSelectedTextToo, ppProtectSelectedWholeTextToo});
    cur->SelectFromHere(Par(0), 0);
    cur->SelectToHere(Par(1), 2);
    EXPECT_FALSE(cur->ClearSelection(false, false, true));
    EXPECT_TRUE(cur->_SectionIsProtected);
    EXPECT_EQ(DumpBlock(body, DumpLevel::Objects), "ab|cd");
}

// A range that starts at a paragraph's start and ends inside a later
// paragraph leaves that later paragraph's text, and with it its look: its
// attributes and its paragraph style. A heading cut with the text under it
// must not hand its style to the heading that follows. A range from inside
// the first paragraph keeps the first paragraph's look.
TEST_F(Editing, ARangeFromAParagraphStartLeavesTheLastParagraphsStyle) {
    struct Case {
        const char* name;
        int32_t from, to;
        const char* text;
        bool lastLook;
    };
    const Case cases[] = {{"from the start to the next start", 0, 0, "Kapitel", true},
                          {"from the start into the next", 0, 3, "itel", true},
                          {"from inside", 2, 0, "AbKapitel", false}};
    TWPRTFStyleCollection* styles = doc.RTFProps()->ParStyles();
    TWPRTFStyleElement* small = styles->Add("Heading 3");
    TWPRTFStyleElement* big = styles->Add("Heading 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds its three paragraphs after the ones before.
        TParagraph* section = AddPar(QStringLiteral("Abschnitt"));
        AddPar(QStringLiteral("Text darunter"));
        TParagraph* chapter = AddPar(QStringLiteral("Kapitel"));
        section->SetStyle(small);
        section->ASet(WPAT_NumberLevel, 3);
        chapter->SetStyle(big);
        chapter->ASet(WPAT_NumberLevel, 1);
        Start();
        const QString before = DumpBlock(body, DumpLevel::Full);
        EXPECT_TRUE(cur->ClearTextInbetween(section, c.from, chapter, c.to, true, false));
        // The undo at the end of each round brings its paragraphs back, so the body grows. The new
        // ones are always last, and after the join nothing may follow `section`.
        ASSERT_EQ(section->NextPar(), nullptr) << DumpBlock(body, DumpLevel::Objects).toStdString();
        EXPECT_EQ(section->Text(), QString::fromLatin1(c.text));
        EXPECT_EQ(section->ABaseStyleName().toStdString(), c.lastLook ? "Heading 1" : "Heading 3");
        EXPECT_EQ(section->AGetDef(WPAT_NumberLevel, 0), c.lastLook ? 1 : 3);
        doc.Undo();
        EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), before.toStdString());
    }
}

// A paragraph deleted with its end right before a table (the selection
// ends at the table's first cell) leaves an empty paragraph: it keeps its
// own look and takes none of the table's (its padding made the empty line
// 6 points taller until the page was saved and read again).
TEST_F(Editing, AParagraphDeletedBeforeATableTakesNothingOfTheTable) {
    AddPars({"Die Schulleiterin"});
    TParagraph* t = AddTable(Par(0), 1, 2);
    t->ASet(WPAT_PaddingAll, 60);
    t->ASet(WPAT_BorderFlags, 15);
    Start();
    const QString before = DumpBlock(body, DumpLevel::Full);
    cur->SelectFromHere(Par(0), 0);
    cur->SelectToHere(Cell(t, 0, 0), 0);
    EXPECT_TRUE(cur->ClearSelection(false, false, true));
    TParagraph* left = body->FirstPar();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->ParagraphType(), wpIsSTDPar);
    EXPECT_EQ(left->CharCount, 0);
    // Both codes were set on the table only, so finding one on the empty paragraph would mean that
    // it was copied over.
    for (const uint8_t code : {WPAT_PaddingAll, WPAT_BorderFlags})
        EXPECT_FALSE(left->AHasAttrib(code)) << int(code);
    EXPECT_EQ(left->NextPar(), t);
    EXPECT_EQ(t->AGetDef(WPAT_PaddingAll, 0), 60);
    doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), before.toStdString());
}

// Each operation of a change list on characters 1 and 2 of "abcd" whose
// characters are bold at 10 pt and carry the hyphenation flag.
TEST_F(Editing, CharacterOperationsOfChangeLists) {
    // The members a, b and c go to AValue, BValue and CValue of the change record. Which of them
    // an operation reads depends on the operation. `check` gets the decoded attributes and also
    // the raw word, because the flags are kept in the word and not in the record.
    struct Case {
        const char* name;
        TWPTextStyleApplyRecOp op;
        int32_t a;
        uint32_t b;
        int32_t c;
        std::function<void(const TWPCharAttr&, uint32_t word)> check;
    };
    constexpr uint32_t hyphen = WPCharFlagHyphenPoint;
    // The increments start from size 1000. Adding 200 gives 1200. With 5000 in BValue as the lower
    // limit the same sum is raised to 5000. Adding 65000 would give 66000, which is held at 65535,
    // the largest 16-bit value.
    const Case cases[] = {
        {"set", wpCharASet, 1200, 0, WPAT_CharFontSize,
         [](const TWPCharAttr& ca, uint32_t) { EXPECT_EQ(ca.Value(WPAT_CharFontSize), 1200); }},
        {"delete", wpCharADel, 0, 0, WPAT_CharFontSize,
         [](const TWPCharAttr& ca, uint32_t) { EXPECT_FALSE(ca.HasCode(WPAT_CharFontSize)); }},
        {"add italic", wpCharAAdd, 0, WPSTY_ITALIC, WPCharAttrStyleOnCode,
         [](const TWPCharAttr& ca, uint32_t) {
             EXPECT_EQ(ca.Value(WPCharAttrStyleOnCode), WPSTY_BOLD | WPSTY_ITALIC);
             EXPECT_EQ(ca.Value(WPCharAttrStyleMaskCode), WPSTY_BOLD | WPSTY_ITALIC);
         }},
        {"remove bold", wpCharASub, 0, WPSTY_BOLD, WPCharAttrStyleOnCode,
         [](const TWPCharAttr& ca, uint32_t) {
             // The mask bit stays set while the style bit is cleared. Bold is thus explicitly off,
             // which differs from not being defined at all.
             EXPECT_EQ(ca.Value(WPCharAttrStyleOnCode), 0);
             EXPECT_EQ(ca.Value(WPCharAttrStyleMaskCode), WPSTY_BOLD);
         }},
        {"mask bold off", wpCharAMask, WPSTY_BOLD, 0, 0,
         [](const TWPCharAttr& ca, uint32_t) {
             EXPECT_EQ(ca.Value(WPCharAttrStyleOnCode) & WPSTY_BOLD, 0);
             EXPECT_NE(ca.Value(WPCharAttrStyleMaskCode) & WPSTY_BOLD, 0);
         }},
        {"increment", wpCharAIncrement, 200, 0, WPAT_CharFontSize,
         [](const TWPCharAttr& ca, uint32_t) { EXPECT_EQ(ca.Value(WPAT_CharFontSize), 1200); }},
        {"increment to the minimum", wpCharAIncrement, 200, 5000, WPAT_CharFontSize,
         [](const TWPCharAttr& ca, uint32_t) { EXPECT_EQ(ca.Value(WPAT_CharFontSize), 5000); }},
        {"increment capped", wpCharAIncrement, 65000, 0, WPAT_CharFontSize,
         [](const TWPCharAttr& ca, uint32_t) { EXPECT_EQ(ca.Value(WPAT_CharFontSize), 65535); }},
        {"clear", wpClearCharAttr, 0, 0, 0,
         [](const TWPCharAttr& ca, uint32_t word) {
             EXPECT_TRUE(ca.IsEmpty());
             // The lower 24 bits hold the index of the attribute record and become 0. The
             // hyphenation flag lies above them and survives the clearing.
             EXPECT_EQ(word & 0xFFFFFFu, 0u);
             EXPECT_NE(word & hyphen, 0u);
         }},
        {"flag added", wpAddCAFS, 0, WPCharFlagCheckMark2, 0,
         [](const TWPCharAttr& ca, uint32_t word) {
             EXPECT_EQ(ca.Value(WPAT_CharFontSize), 1000);
             EXPECT_NE(word & WPCharFlagCheckMark2, 0u);
         }},
        {"flag removed", wpDelCAFS, 0, hyphen, 0,
         [](const TWPCharAttr&, uint32_t word) { EXPECT_EQ(word & hyphen, 0u); }},
    };
    TWPAttrCache* cache = doc.RTFProps()->Attributes();
    TWPCharAttr start;
    start.SetCode(WPAT_CharFontSize, 1000);
    start.SetCode(WPCharAttrStyleMaskCode, WPSTY_BOLD);
    start.SetCode(WPCharAttrStyleOnCode, WPSTY_BOLD);
    const uint32_t startWord = uint32_t(cache->GetIndex(start)) | hyphen;
    for (const Case& c : cases) {
        body->Clear(true);
        AddPars({"abcd"});
        TParagraph* p = Par(0);
        for (uint32_t& w : p->CharAttr)
            w = startWord;
        Enter();
        TWPTextStyleApplyRec e;
        e.Op = c.op;
        e.AValue = c.a;
        e.BValue = c.b;
        e.CValue = c.c;
        // The range is given directly, so no selection is needed. It covers positions 1 and 2, and
        // the characters on both sides must keep their exact word.
        cur->ApplyChangesRec(true, true, wpNoUndoRecording, {e}, -1, p, p, 1, 3);
        for (int i : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(i));
            TWPCharAttr ca;
            cache->GetCharAttr(p->CharAttr[size_t(i)], ca);
            c.check(ca, p->CharAttr[size_t(i)]);
        }
        EXPECT_EQ(p->CharAttr[0], startWord) << c.name;
        EXPECT_EQ(p->CharAttr[3], startWord) << c.name;
    }
}

TEST_F(Editing, ParagraphOperationsOfChangeListsSkipTheLastParagraphAtItsStart) {
    AddPars({"ab", "cd"});
    Enter();
    TWPTextStyleApplyRec e;
    e.Op = wpStyleASet;
    e.CValue = WPAT_SpaceBefore;
    e.AValue = 120;
    // A paragraph operation applies to whole paragraphs, so the start at position 1 still changes
    // the first one. The last is left out when the range ends at its position 0, because none of
    // it is covered. With the end at 1 it is changed too.
    cur->ApplyChangesRec(true, true, wpNoUndoRecording, {e}, -1, Par(0), Par(1), 1, 0);
    EXPECT_EQ(Par(0)->AGetDef(WPAT_SpaceBefore, 0), 120);
    EXPECT_EQ(Par(1)->AGetDef(WPAT_SpaceBefore, 0), 0);
    cur->ApplyChangesRec(true, true, wpNoUndoRecording, {e}, -1, Par(0), Par(1), 1, 1);
    EXPECT_EQ(Par(1)->AGetDef(WPAT_SpaceBefore, 0), 120);
}

TEST_F(Editing, FindMovesTheCaretToTheMatch) {
    AddPars({"eins zwei", "drei zwei"});
    Enter();
    EXPECT_TRUE(cur->Find("zwei", false, true));
    EXPECT_EQ(cur->active_paragraph, Par(0));
    // "zwei" begins at 5 in both paragraphs. The first search leaves the caret behind the match, 5
    // + 4 = 9, the second in front of it at 5. A search without a match leaves the caret in its
    // paragraph.
    EXPECT_EQ(cur->active_posinpar, 9);
    EXPECT_TRUE(cur->Find("zwei", true, false));
    EXPECT_EQ(cur->active_paragraph, Par(1));
    EXPECT_EQ(cur->active_posinpar, 5);
    EXPECT_FALSE(cur->Find("vier", false, false));
    EXPECT_EQ(cur->active_paragraph, Par(1));
}
