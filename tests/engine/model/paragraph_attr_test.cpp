// Paragraph-level attribute rules: the neutral setter, assigning attributes
// between paragraphs, inheritance from parent nodes and the block style,
// spacing, hidden, protected and new-page properties, sections.
#include "engine/model/attr_cache.h"
#include "engine/model/style_sheet.h"
#include "paragraph_attr_fixture.h"

#include <QRegularExpression>

using namespace verbora;
using namespace verbora::testing;

namespace {

// ASetNeutral treats 0 as "no setting": it deletes the attribute while nothing above defines it,
// but must store an explicit 0 once the parent does, or the child would fall back to the parent's
// 1.
TEST(ParagraphAttr, SetNeutralRespectsTheParent) {
    TestBlock block;
    TParagraph* parent = block.Append();
    TParagraph* child = parent->AppendChild();
    child->ASet(WPAT_ParKeepN, 1);
    child->ASetNeutral(WPAT_ParKeepN, 0);
    EXPECT_FALSE(child->AHasAttrib(WPAT_ParKeepN));
    parent->ASet(WPAT_ParKeepN, 1);
    child->ASetNeutral(WPAT_ParKeepN, 0);
    // Starting from -1 tells a stored 0 apart from an attribute that is absent and left the
    // variable alone.
    int32_t v = -1;
    EXPECT_TRUE(child->AGet(WPAT_ParKeepN, v));
    EXPECT_EQ(v, 0);
    // Any value other than the neutral 0 is simply stored, whatever the parent holds.
    child->ASetNeutral(WPAT_ParKeepN, 5);
    EXPECT_EQ(child->AGetDef(WPAT_ParKeepN, 0), 5);
    parent->ASetNeutral(WPAT_ParKeepN, 0); // top level: removed
    EXPECT_FALSE(parent->AHasAttrib(WPAT_ParKeepN));
}

// With false as second argument, Assign leaves the target's characters alone and brings over
// paragraph attributes plus a single character word, which becomes the target's loaded word.
TEST(ParagraphAttr, AssignWithoutTextTakesAttributesAndTheFirstCharacterWord) {
    TestBlock block;
    TParagraph* src = block.Append();
    src->ASet(WPAT_IndentFirst, 360);
    // Three different words are in play, 11 on the object character, 12 with the web link flag on
    // the text and 13 as loaded word, so the result shows which one was picked. The object
    // character comes first and must be skipped.
    src->InsertQuickly(0, QString(QChar(WPObjCharSingle)), 11);
    src->SetObjectRef(0, new TWPTextObj());
    src->InsertQuickly(1, "ab", 12 | WPCharFlagWebLink);
    src->SetLoadedCharAttr(13);
    TParagraph* dst = block.Append("keep");
    dst->Assign(src, false);
    EXPECT_EQ(dst->AGetDef(WPAT_IndentFirst, 0), 360);
    EXPECT_EQ(dst->LoadedCharAttr(), 12 | WPCharFlagWebLink); // the first plain character
    EXPECT_EQ(dst->Text(), "keep");
    EXPECT_TRUE(dst->prop.contains(paprMustInit));
    // A source without characters has only its loaded word to offer, so 7 replaces the word taken
    // before.
    TParagraph* empty = block.Append();
    empty->SetLoadedCharAttr(7);
    dst->Assign(empty, false);
    EXPECT_EQ(dst->LoadedCharAttr(), 7u);
    // A null source is accepted and changes nothing; the 7 from the previous step is still there.
    dst->Assign(nullptr, false);
    EXPECT_EQ(dst->LoadedCharAttr(), 7u);
}

// With true, Assign replaces the whole text, including object characters. Objects are duplicated
// rather than shared, so each paragraph refers to its own.
TEST(ParagraphAttr, AssignWithTextCopiesCharactersAndObjects) {
    TestBlock block;
    TParagraph* src = block.Append("ab");
    src->CharAttr[1] = 3 | WPCharFlagNotCopied;
    // Inserting at 1 pushes the "b" and its flagged word to index 2, which is why CharAttr[2] is
    // checked below. Text() leaves the object character out, hence "ab" beside a CharCount of 3.
    src->InsertQuickly(1, QString(QChar(WPObjCharSingle)), 4);
    auto* obj = new TWPTextObj();
    obj->SetObjType(wpobjImage);
    src->SetObjectRef(1, obj);
    TParagraph* dst = block.Append("old");
    dst->Assign(src, true);
    EXPECT_ARRAYS_OK(dst);
    EXPECT_EQ(dst->Text(), "ab");
    EXPECT_EQ(dst->CharCount, 3);
    EXPECT_EQ(dst->CharAttr[2], 3 | WPCharFlagNotCopied); // same tables: words as they are
    ASSERT_NE(dst->GetObjectRef(1), nullptr);
    EXPECT_NE(dst->GetObjectRef(1), obj);
    TParagraph* skip = block.Append();
    // An object type in the skip set loses its character as well as its object: three source
    // characters become two, and no dangling object code remains.
    skip->Assign(src, true, {wpobjImage});
    EXPECT_EQ(skip->CharCount, 2);
    EXPECT_FALSE(skip->HasObjects());
}

// A character word is an index into the attribute table of one TWPRTFProps, and font and colour
// values are indexes too. Between blocks with separate tables, Assign has to translate all of
// them, so the test compares font name and colour value, never the raw indexes.
TEST(ParagraphAttr, AssignAcrossFormatTablesCarriesFontsAndColours) {
    TestBlock a, b;
    TWPRTFProps* pa = a.RTFProps();
    TWPRTFProps* pb = b.RTFProps();
    pb->AddFontName("Courier New"); // different indexes in the two tables
    TWPCharAttr rec;
    rec.SetCode(WPAT_CharFont, pa->AddFontName("Arial"));
    rec.SetCode(WPAT_CharColor, pa->AddColor(0x123456));
    // GetIndex registers the combination in the first block's table; the number means nothing in
    // the second one until Assign has mapped it.
    const uint32_t index = uint32_t(pa->Attributes()->GetIndex(rec));
    TParagraph* src = a.Append();
    src->InsertQuickly(0, "xy", index | WPCharFlagNotCopied);
    TParagraph* dst = b.Append();
    dst->Assign(src, true);
    ASSERT_EQ(dst->CharCount, 2);
    EXPECT_EQ(dst->CharAttr[0] & WPCharFlagNotCopied, 0u); // dropped across tables
    TWPCharAttr got;
    ASSERT_TRUE(pb->Attributes()->GetCharAttr(dst->CharAttr[0], got));
    EXPECT_EQ(pb->GetFontName(got.Value(WPAT_CharFont)), "Arial");
    EXPECT_EQ(pb->GetColor(got.Value(WPAT_CharColor)), 0x123456);
    EXPECT_ARRAYS_OK(dst);
}

} // namespace

// ---------------------------------------------------------------------------
// Inheritance from parent nodes, the block style and the rules around them.

namespace {

// One row of the rule table: which code is asked on which node, under which document options, and
// what AGetInherited must answer.
struct InheritCase {
    const char* name;
    // This code is set on all seven parent nodes, so a wrong stop or a wrong step shows up as
    // another node's value.
    uint8_t code;
    // Which node is asked: 0 the table, 1 the row, 2 the cell, 3 a paragraph
    // in the cell, 4 a paragraph below a text box, 5 below a report group,
    // 6 below an XML level node, 7 a plain child of a plain paragraph.
    int asked;
    bool divTree;
    bool noCellInherit;
    // When this is false, value is not compared and the 0 in the table is only a filler.
    bool found;
    int32_t value;
};

class ParagraphInherit : public ::testing::TestWithParam<InheritCase> {};

// Builds one tree holding every kind of parent, gives each parent a distinct value and asks a
// single node. The hundreds digit of the answer names the ancestor that supplied it.
TEST_P(ParagraphInherit, RuleTable) {
    const InheritCase& c = GetParam();
    OptionsBlock block;
    if (c.divTree) block.doc.options.insert(TWPDocFormatOption::UseDIVTree);
    if (c.noCellInherit) block.doc.options.insert(TWPDocFormatOption::DontInheritCellAttr);
    TParagraph* table = MakeGrid(block.Append("before"), 1, 1);
    TParagraph* row = table->rows(0);
    TParagraph* cell = row->cols(0);
    TParagraph* inCell = cell->AppendChild();
    auto parentOfKind = [&](TWPParagraphType kind) {
        TParagraph* p = block.Append();
        p->SetParagraphType(kind);
        return p;
    };
    TParagraph* box = parentOfKind(wpIsTextBoxPar);
    TParagraph* group = parentOfKind(wpIsReportGroup);
    TParagraph* xml = parentOfKind(wpIsXMLTopLevel);
    TParagraph* plain = block.Append("plain");
    // The order must match the numbers documented at InheritCase::asked, since that field indexes
    // this array directly.
    TParagraph* nodes[] = {table,
                           row,
                           cell,
                           inCell,
                           box->AppendChild(),
                           group->AppendChild(),
                           xml->AppendChild(),
                           plain->AppendChild()};
    // Every parent defines the code, with its own value.
    int32_t v = 100;
    // Changing the order of this list changes the expected values in the table below, as each node
    // takes the next hundred.
    for (TParagraph* p : {table, row, cell, box, group, xml, plain}) {
        p->ASet(c.code, v);
        v += 100;
    }
    TParagraph* asked = nodes[c.asked];
    // The table, row and cell also received a value of their own. Removing it forces the answer to
    // come from above: for shading asked on the cell, 300 goes away and the row's 200 is found.
    asked->ADel(c.code);
    int32_t got = -1;
    EXPECT_EQ(asked->AGetInherited(c.code, got), c.found) << c.name;
    if (c.found) {
        EXPECT_EQ(got, c.value) << c.name;
    }
}

// Parent values: table 100, row 200, cell 300, text box 400, report group
// 500, XML level 600, plain paragraph 700.
INSTANTIATE_TEST_SUITE_P(
    Rules, ParagraphInherit,
    ::testing::Values(
        InheritCase{"row from table", WPAT_SpaceBefore, 1, false, false, true, 100},
        InheritCase{"cell never inherits indents", WPAT_IndentLeft, 2, false, false, false, 0},
        InheritCase{"cell never inherits spacing", WPAT_SpaceBetween, 2, true, false, false, 0},
        InheritCase{"cell never inherits alignment", WPAT_Alignment, 2, true, false, false, 0},
        InheritCase{"cell never inherits vertical alignment", WPAT_VertAlignment, 2, true, false,
                    false, 0},
        InheritCase{"cell inherits shading", WPAT_ShadingValue, 2, false, false, true, 200},
        InheritCase{"cell with the option inherits nothing", WPAT_ShadingValue, 2, false, true,
                    false, 0},
        InheritCase{"paragraph in a cell: indent of the cell", WPAT_IndentLeft, 3, false, false,
                    true, 300},
        InheritCase{"alignment only in the DIV tree", WPAT_Alignment, 3, false, false, false, 0},
        InheritCase{"alignment in the DIV tree", WPAT_Alignment, 3, true, false, true, 300},
        InheritCase{"name is never inherited", WPAT_PAR_NAME, 3, false, false, false, 0},
        InheritCase{"command is never inherited", WPAT_PAR_COMMAND, 7, false, false, false, 0},
        InheritCase{"stop at a text box", WPAT_IndentLeft, 4, false, false, false, 0},
        InheritCase{"stop at a report group", WPAT_IndentLeft, 5, false, false, false, 0},
        InheritCase{"stop at an XML level", WPAT_IndentLeft, 6, false, false, false, 0},
        InheritCase{"plain parent passes indents", WPAT_IndentLeft, 7, false, false, true, 700}),
    [](const ::testing::TestParamInfo<InheritCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names. Each other
        // character becomes one underscore, so "row from table" turns into "row_from_table"; case
        // names must remain distinct after that.
        QString n = QString::fromLatin1(info.param.name);
        n.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
        return n.toStdString();
    });

// Two exceptions to inheritance: a table nested in a cell does not take the cell's alignment, even
// with the DIV tree option that lets ordinary paragraphs do so, and a shading type is not
// inherited by a paragraph that has shading of its own.
TEST(ParagraphAttr, TableDoesNotPassAlignmentUpAndShadingTypeStaysWithOwnShading) {
    OptionsBlock block;
    block.doc.options.insert(TWPDocFormatOption::UseDIVTree);
    TParagraph* outer = MakeGrid(block.Append("x"), 1, 1);
    TParagraph* cell = outer->rows(0)->cols(0);
    cell->ASet(WPAT_Alignment, paralRight);
    TParagraph* inner = TParagraph::CreateTable(cell);
    int32_t v = -1;
    EXPECT_FALSE(inner->AGetInherited(WPAT_Alignment, v));
    inner->ASet(WPAT_BorderFlags, 0);
    EXPECT_TRUE(inner->AGetInherited(WPAT_IndentRight, v) == false);

    TParagraph* parent = block.Append("p");
    parent->ASet(WPAT_ShadingType, 3);
    TParagraph* child = parent->AppendChild();
    EXPECT_TRUE(child->AGetInherited(WPAT_ShadingType, v));
    EXPECT_EQ(v, 3);
    // A background colour alone counts as own shading. From here the parent's type 3 must no
    // longer apply, because it belongs to the parent's colours.
    child->ASet(WPAT_BGColor, 2);
    EXPECT_FALSE(child->AGetInherited(WPAT_ShadingType, v));
}

// The lookup order is own style, then parent, then block style. SpaceAfter is defined at all three
// levels as 11, 44 and 22, so the value tells which level answered; SpaceBefore exists in the
// block style only.
TEST(ParagraphAttr, StyleComesBeforeTheParentAndTheBlockStyleLast) {
    OptionsBlock block;
    TWPRTFStyleCollection* styles = block.RTFProps()->ParStyles();
    TWPRTFStyleElement* own = styles->Add(QStringLiteral("Own"));
    own->TextStyle()->ASet(WPAT_SpaceAfter, 11);
    TWPRTFStyleElement* blockStyle = styles->Add(QStringLiteral("Block"));
    blockStyle->TextStyle()->ASet(WPAT_SpaceAfter, 22);
    blockStyle->TextStyle()->ASet(WPAT_SpaceBefore, 33);
    TParagraph* parent = block.Append("p");
    parent->ASet(WPAT_SpaceAfter, 44);
    TParagraph* child = parent->AppendChild();
    child->ASetBaseStyle(own->id());
    int32_t v = 0;
    EXPECT_TRUE(child->AGetInherited(WPAT_SpaceAfter, v));
    EXPECT_EQ(v, 11);
    // Style 0 means no style, so the search moves on to the parent and finds 44, not the 22 of the
    // block style.
    child->ASetBaseStyle(0);
    EXPECT_TRUE(child->AGetInherited(WPAT_SpaceAfter, v));
    EXPECT_EQ(v, 44);
    // The block still reports style number 0 here, so the 33 is out of reach until the next line
    // sets it.
    EXPECT_FALSE(child->AGetInherited(WPAT_SpaceBefore, v));
    block.blockStyle = blockStyle->id();
    EXPECT_TRUE(child->AGetInherited(WPAT_SpaceBefore, v));
    EXPECT_EQ(v, 33);
    // A paragraph with a style of its own does not ask the block style (a
    // child still gets it through a parent without style).
    parent->ASetBaseStyle(own->id());
    // The own style defines SpaceAfter but not SpaceBefore. The gap is not filled from the block
    // style's 33.
    EXPECT_FALSE(parent->AGetInherited(WPAT_SpaceBefore, v));
    // Both nodes now have a style of their own, which closes the last way to the block style:
    // neither the child nor its parent asks it.
    child->ASetBaseStyle(own->id());
    EXPECT_FALSE(child->AGetInherited(WPAT_SpaceBefore, v));
}

// Compares three lookups: AGetInherited, which filters names, AGetInheritedFromPar, which follows
// parents and does pass names, and AGetInheritedFromCell, which looks to the surrounding cell and
// also works through a style outside tables.
TEST(ParagraphAttr, InheritedFromParAndFromCell) {
    OptionsBlock block;
    TParagraph* table = MakeGrid(block.Append("x"), 1, 1);
    TParagraph* cell = table->rows(0)->cols(0);
    TParagraph* inCell = cell->AppendChild();
    table->ASetStringProp(WPAT_PAR_NAME, QStringLiteral("grid"));
    int32_t v = 0;
    EXPECT_FALSE(inCell->AGetInherited(WPAT_PAR_NAME, v));
    // The plain parent walk passes names, but cells still keep their
    // indents and the table its alignment.
    EXPECT_TRUE(table->rows(0)->AGetInheritedFromPar(WPAT_PAR_NAME, v));
    // The table's 50 does not get past the cell, because cells take no indents from above. Once
    // the cell has its own 60, the paragraph inside finds that.
    table->ASet(WPAT_IndentLeft, 50);
    EXPECT_FALSE(inCell->AGetInheritedFromPar(WPAT_IndentLeft, v));
    cell->ASet(WPAT_IndentLeft, 60);
    EXPECT_TRUE(inCell->AGetInheritedFromPar(WPAT_IndentLeft, v));
    EXPECT_EQ(v, 60);

    EXPECT_TRUE(inCell->AGetInheritedFromCell(WPAT_IndentLeft, v));
    EXPECT_EQ(v, 60);
    TParagraph* outside = block.Append("o");
    // With neither a surrounding cell nor a style there is nothing to find; the style added below
    // is then enough to answer 70.
    EXPECT_FALSE(outside->AGetInheritedFromCell(WPAT_IndentLeft, v));
    TWPRTFStyleElement* style = block.RTFProps()->ParStyles()->Add(QStringLiteral("S"));
    style->TextStyle()->ASet(WPAT_IndentLeft, 70);
    outside->ASetBaseStyle(style->id());
    EXPECT_TRUE(outside->AGetInheritedFromCell(WPAT_IndentLeft, v));
    EXPECT_EQ(v, 70);
}

TEST(ParagraphAttr, FlagsColoursAndKeepRules) {
    OptionsBlock block;
    TParagraph* parent = block.Append("p");
    TParagraph* child = parent->AppendChild();
    parent->ASet(WPAT_BorderFlags, 0x4);
    child->ASet(WPAT_BorderFlags, 0x1);
    int32_t v = 0;
    // Flags are combined over the chain instead of the nearest value winning: the child's 0x1 and
    // the parent's 0x4 give 0x5.
    EXPECT_TRUE(child->AGetAllInheritedFlags(WPAT_BorderFlags, v));
    EXPECT_EQ(v, 0x5);
    EXPECT_FALSE(child->AGetAllInheritedFlags(WPAT_ParFlags, v));

    // Both start at -1 to show that a failed lookup still resets the two outputs to 0.
    int32_t fg = -1, bg = -1;
    EXPECT_FALSE(child->AGetFBBGCOlor(fg, bg));
    EXPECT_EQ(fg, 0);
    EXPECT_EQ(bg, 0);
    parent->ASet(WPAT_BGColor, 5);
    EXPECT_TRUE(child->AGetFBBGCOlor(fg, bg));
    EXPECT_EQ(bg, 5);
    // Foreground and background are taken as a pair from one node. Setting only the foreground
    // therefore also hides the parent's background 5.
    child->ASet(WPAT_FGColor, 7);
    EXPECT_TRUE(child->AGetFBBGCOlor(fg, bg));
    EXPECT_EQ(fg, 7);
    EXPECT_EQ(bg, 0); // own colours win, both of them
    TParagraph* box = block.Append();
    box->SetParagraphType(wpIsTextBoxPar);
    box->ASet(WPAT_BGColor, 9);
    // A text box ends the colour search just as it ends the search for indents, so its 9 is not
    // seen by the child.
    EXPECT_FALSE(box->AppendChild()->AGetFBBGCOlor(fg, bg));

    // A table keeps with the next when its first row does.
    TParagraph* table = MakeGrid(block.Append("t"), 2, 1);
    EXPECT_FALSE(table->AGetParKeep(true));
    table->rows(0)->ASet(WPAT_ParKeepN, 1);
    EXPECT_TRUE(table->AGetParKeep(true));
    // The first row is consulted only when the argument is true; with false its keep setting does
    // not count for the table.
    EXPECT_FALSE(table->AGetParKeep(false));
}

// The width comes from the nearest source that knows one: the surrounding cell's column width,
// then the current section, then the page. The document fixture gives section n a width of 9000 +
// n, so 9001 identifies section 1.
TEST(ParagraphAttr, TextAreaWidthOfCellsAndSections) {
    OptionsBlock block;
    TParagraph* p = block.Append("p");
    EXPECT_EQ(p->TextAreaWidth(), 8480); // page defaults
    const int32_t id = p->StartNewSection(true);
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(p->prop.contains(paprNewSection));
    EXPECT_EQ(p->SectionID, 1);
    TParagraph* q = block.Append("q");
    // No section was started at this paragraph; it belongs to the one begun by the paragraph
    // before it.
    EXPECT_EQ(q->CurrentSectionID(), 1);
    EXPECT_EQ(q->TextAreaWidth(), 9001);
    TParagraph* table = MakeGrid(q, 2, 2);
    TParagraph* cell = table->rows(1)->cols(1);
    TParagraph* inCell = cell->AppendChild();
    // The cell has no column width yet, so the question passes through the table to the section.
    EXPECT_EQ(inCell->TextAreaWidth(), 9001);
    cell->ASet(WPAT_COLWIDTH, 2500);
    EXPECT_EQ(inCell->TextAreaWidth(), 2500);
    // A section started inside a table starts at its outermost row.
    EXPECT_EQ(inCell->StartNewSection(false), 2);
    EXPECT_TRUE(table->rows(1)->prop.contains(paprNewSection));
    EXPECT_FALSE(cell->prop.contains(paprNewSection));
    EXPECT_EQ(block.Append("after")->CurrentSectionID(), 2);
    // Without a document there are no sections.
    TestBlock plain;
    TParagraph* lone = plain.Append("x");
    EXPECT_EQ(lone->StartNewSection(false), 0);
    EXPECT_FALSE(lone->prop.contains(paprNewSection));
    EXPECT_EQ(lone->CurrentSectionID(), 0);
}

// The argument of StartNewSection decides about undo: true records one entry for the section
// number, false starts the section without adding a second.
TEST(ParagraphAttr, SectionUndoIsRecordedWhenAsked) {
    OptionsBlock block;
    block.undoActive = true;
    TParagraph* p = block.Append("p");
    p->StartNewSection(true);
    ASSERT_EQ(block.doc.entries.size(), 1u);
    EXPECT_EQ(block.doc.entries[0].type, wpuStoreSectionID);
    EXPECT_EQ(block.doc.entries[0].kind, wputAny);
    p->StartNewSection(false);
    EXPECT_EQ(block.doc.entries.size(), 1u);
}

// AGetSpacing converts twips to pixels at the given resolution, 1440 twips to the inch: at 96 per
// inch, 1440 gives 96 and 720 gives 48. The line height percentage is passed on unconverted.
TEST(ParagraphAttr, SpacingInPixels) {
    OptionsBlock block;
    TParagraph* p = block.Append("p");
    TWPRTFStyleElement* style = block.RTFProps()->ParStyles()->Add(QStringLiteral("S"));
    style->TextStyle()->ASet(WPAT_SpaceBefore, 1440);
    style->TextStyle()->ASet(WPAT_SpaceAfter, 720);
    style->TextStyle()->ASet(WPAT_LineHeight, 150);
    p->ASetBaseStyle(style->id());
    int32_t sb, sa, lmin, lmult;
    p->AGetSpacing(96, sb, sa, lmin, lmult);
    EXPECT_EQ(sb, 96);
    EXPECT_EQ(sa, 48);
    EXPECT_EQ(lmult, 150);
    EXPECT_EQ(lmin, 0);
    // Own values: both spacings come from the paragraph, a missing one is 0.
    p->ASet(WPAT_SpaceAfter, 300);
    // The sign survives the conversion, -480 x 96 / 1440 = -32, and the own absolute spacing also
    // displaces the style's 150 percent.
    p->ASet(WPAT_SpaceBetween, -480);
    p->AGetSpacing(96, sb, sa, lmin, lmult);
    EXPECT_EQ(sb, 0);
    EXPECT_EQ(sa, 20);
    EXPECT_EQ(lmult, 0);
    EXPECT_EQ(lmin, -32);
    // An empty percentage beside an absolute spacing is removed.
    p->ASet(WPAT_LineHeight, 0);
    // This call changes the paragraph: the stored 0 percentage is deleted while the spacing is
    // being read.
    p->AGetSpacing(96, sb, sa, lmin, lmult);
    EXPECT_FALSE(p->AHasAttrib(WPAT_LineHeight));
    EXPECT_EQ(lmin, -32);
    // A hidden paragraph takes no room, so the spacings are forced to 0 whatever is stored, and
    // the multiplier becomes 1.
    p->SetHidden(true);
    p->AGetSpacing(96, sb, sa, lmin, lmult);
    EXPECT_EQ(sa, 0);
    EXPECT_EQ(lmin, 0);
    EXPECT_EQ(lmult, 1);
}

// Hidden can follow from the explicit setting, from the paragraph type, from an empty paragraph's
// HTML state or from hidden characters. Protection and page breaks are tested on tables, where
// cell and row share the answer.
TEST(ParagraphAttr, HiddenProtectedAndNewPage) {
    OptionsBlock block;
    TParagraph* p = block.Append("text");
    EXPECT_FALSE(p->Hidden());
    p->SetHidden(true);
    EXPECT_TRUE(p->Hidden());
    p->SetHidden(false);
    TParagraph* list = block.Append();
    list->SetParagraphType(wpIsHTML_UOL);
    EXPECT_TRUE(list->Hidden());
    TParagraph* empty = block.Append();
    empty->SetState(TParOneParStateSet{wpstLoadedFromHTML});
    EXPECT_TRUE(empty->Hidden());

    // Hidden text hides its paragraph only with the document's option.
    TWPCharAttr hidden;
    // A character style needs two entries: the mask says which styles are defined, the ON value
    // which of those are switched on.
    hidden.SetCode(WPAT_CharStyleMask, WPSTY_HIDDEN);
    hidden.SetCode(WPAT_CharStyleON, WPSTY_HIDDEN);
    const uint32_t word = uint32_t(block.RTFProps()->Attributes()->GetIndex(hidden));
    TParagraph* h = block.Append();
    h->InsertQuickly(0, QStringLiteral("ab"), word);
    // Both checks that follow run with paprMustInit cleared, so the document option is the only
    // thing that differs between them.
    h->prop.erase(paprMustInit);
    EXPECT_FALSE(h->Hidden());
    block.doc.options.insert(TWPDocFormatOption::HideParagraphWithHiddenText);
    EXPECT_TRUE(h->Hidden());
    // CharPos must be allocated before it is indexed. A single character with a width is enough to
    // make the paragraph visible again.
    h->NeedCharPos();
    h->CharPos[1].Width = 5; // a measured visible width
    EXPECT_FALSE(h->Hidden());
    h->prop.insert(paprMustInit);
    TParagraph* e = block.Append();
    // Without characters the loaded word decides, so an empty paragraph can be hidden by its
    // character style too.
    e->SetLoadedCharAttr(word);
    EXPECT_TRUE(e->Hidden());

    TParagraph* table = MakeGrid(block.Append("t"), 2, 2);
    EXPECT_FALSE(table->ParProtected());
    // Protection is reported upwards: one protected cell makes its row and the table count as
    // protected, but not the neighbouring row.
    table->rows(1)->cols(0)->SetParProtected(true);
    EXPECT_TRUE(table->rows(1)->ParProtected());
    EXPECT_TRUE(table->ParProtected());
    EXPECT_FALSE(table->rows(0)->ParProtected());

    TParagraph* cell = table->rows(1)->cols(1);
    // The page break set on a cell is stored on its row, since a row breaks as a whole; the other
    // cell of that row therefore reports it as well.
    cell->SetIsNewPage(true);
    EXPECT_TRUE(table->rows(1)->prop.contains(paprNewPage));
    EXPECT_TRUE(cell->IsNewPage());
    EXPECT_TRUE(table->rows(1)->cols(0)->IsNewPage());
    block.doc.options.insert(TWPDocFormatOption::IgnoreHardPagebreaks);
    EXPECT_FALSE(cell->IsNewPage());
}

// IsCharStyle is true when at least one of the requested styles is on, so bold text matches bold
// or italic but not italic alone. Positions outside 0 to 1 answer true for any style, which
// callers have to allow for.
TEST(ParagraphAttr, CharStyleAtAPosition) {
    OptionsBlock block;
    TWPCharAttr bold;
    bold.SetCode(WPAT_CharStyleMask, WPSTY_BOLD);
    bold.SetCode(WPAT_CharStyleON, WPSTY_BOLD);
    const uint32_t word = uint32_t(block.RTFProps()->Attributes()->GetIndex(bold));
    TParagraph* p = block.Append("a");
    p->InsertQuickly(1, QStringLiteral("b"), word);
    EXPECT_FALSE(p->IsCharStyle(0, WPSTY_BOLD));
    EXPECT_TRUE(p->IsCharStyle(1, WPSTY_BOLD | WPSTY_ITALIC));
    EXPECT_FALSE(p->IsCharStyle(1, WPSTY_ITALIC));
    EXPECT_TRUE(p->IsCharStyle(2, WPSTY_ITALIC)); // outside the text
    EXPECT_TRUE(p->IsCharStyle(-1, WPSTY_ITALIC));
}

} // namespace
