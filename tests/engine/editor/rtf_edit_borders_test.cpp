// Borders and shading through the editor: which cells get which sides from
// the outer and the inner set, per target, and one undo step for all.
#include "table_commands_fixture.h"

#include "engine/model/text_style.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace verbora {
namespace {

using testing::TableCommandsTest;

// Sides are bits in the border flags: 1 left, 2 top, 4 right and 8 bottom, so 15 is a full frame.
// Bit 1024 marks the last paragraph of a border group and is separate from the sides.
class BordersTest : public TableCommandsTest {
protected:
    // A 3 x 3 table whose cells all have four 5-twip lines.
    void MakeLinedTable(int32_t flags = 15) {
        MakeTable(3, 3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // Passing 0 gives cells that have widths but show no lines, so that each side bit
                // found later was set by the command under test.
                Cell(r, c)->ASet(WPAT_BorderFlags, flags);
                for (uint8_t code :
                     {WPAT_BorderWidthL, WPAT_BorderWidthT, WPAT_BorderWidthR, WPAT_BorderWidthB})
                    Cell(r, c)->ASet(code, 5);
            }
        Reformat();
    }
    // "L,T,R,B" widths of a cell (0 for none).
    QString Widths(int r, int c) {
        QStringList out;
        for (uint8_t code :
             {WPAT_BorderWidthL, WPAT_BorderWidthT, WPAT_BorderWidthR, WPAT_BorderWidthB})
            out << QString::number(Cell(r, c)->AGetDef(code, 0));
        return out.join(',');
    }
    // Returns the whole value, including the group bit; callers that care only about sides mask it
    // with 15.
    int32_t Flags(TParagraph* p) { return p->AGetDef(WPAT_BorderFlags, 0); }
    // The style is bound to the tables of the current document, so it must not be kept after the
    // test has changed to another editor.
    std::unique_ptr<TWPTextStyle> NewStyle() {
        return std::make_unique<TWPTextStyle>(Doc()->RTFProps());
    }
};

// Only sides on the rim of the table get the new width. The corner cell 0,0 becomes 20,20,5,5, the
// centre stays 5,5,5,5 and the corner 2,2 becomes 5,5,20,20.
TEST_F(BordersTest, OuterWidthsGoToTheEdgesAndInnerLinesStay) {
    MakeLinedTable();
    PlaceIn(1, 1);
    // Recording starts after the table is built, so undoing the command cannot take the setup with
    // it.
    StartRecording();
    const QString before = State();
    edit->SetOuterCellBorders(true, 20, wpapTable);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const QString want = QStringLiteral("%1,%2,%3,%4")
                                     .arg(c == 0 ? 20 : 5)
                                     .arg(r == 0 ? 20 : 5)
                                     .arg(c == 2 ? 20 : 5)
                                     .arg(r == 2 ? 20 : 5);
            EXPECT_EQ(Widths(r, c), want) << r << "," << c;
            EXPECT_EQ(Flags(Cell(r, c)) & 15, 15) << r << "," << c;
        }
    // The whole command is one undo step.
    Doc()->Undo();
    EXPECT_EQ(State(), before);
}

// A width of -1 sets the lines alone. Outer lines add up per position: the top left cell has left
// and top, 1 + 2 = 3, and the bottom right cell has right and bottom, 4 + 8 = 12. An inner line
// belongs to the cell to its right or below it, so the centre gets 1 + 2 = 3 and cell 0,0 gets
// none.
TEST_F(BordersTest, LinesWithoutWidthsFollowThePositionInTheArea) {
    struct Case {
        const char* name;
        std::function<void(TWPCustomRtfEdit&)> command;
        // Expected side bits per cell, row by row.
        int32_t want[3][3];
    } const cases[] = {
        {"outer lines of the table",
         [](TWPCustomRtfEdit& e) { e.SetOuterCellBorders(true, -1, wpapTable); },
         {{3, 2, 6}, {1, 0, 4}, {9, 8, 12}}},
        {"inner lines of the table",
         [](TWPCustomRtfEdit& e) { e.SetInnerCellBorders(true, -1, wpapTable); },
         {{0, 1, 1}, {2, 3, 3}, {2, 3, 3}}},
        {"outer lines of the cursor's row",
         [](TWPCustomRtfEdit& e) { e.SetOuterCellBorders(true, -1, wpapRow); },
         {{0, 0, 0}, {11, 10, 14}, {0, 0, 0}}},
        {"outer lines of the cursor's column",
         [](TWPCustomRtfEdit& e) { e.SetOuterCellBorders(true, -1, wpapColumn); },
         {{0, 7, 0}, {0, 5, 0}, {0, 13, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table each round keeps the bits of one command out of the next.
        MakeLinedTable(0);
        // The row and column cases depend on this cell. In the row, the middle cell gets top and
        // bottom, 2 + 8 = 10; in the column it gets left and right, 1 + 4 = 5.
        PlaceIn(1, 1);
        c.command(*edit);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(Flags(Cell(r, k)) & 15, c.want[r][k]) << r << "," << k;
    }
}

// Unlike the bare line bits, an inner width is written on both sides of a shared line: cell 0,0
// gets it on the right and cell 0,2 on the left. The cursor's cell has no influence, since the
// target is the whole table.
TEST_F(BordersTest, InnerWidthsGoInsideAndTheEdgesStay) {
    MakeLinedTable();
    PlaceIn(0, 0);
    edit->SetInnerCellBorders(true, 10, wpapTable);
    EXPECT_EQ(Widths(0, 0), QStringLiteral("5,5,10,10"));
    EXPECT_EQ(Widths(1, 1), QStringLiteral("10,10,10,10"));
    EXPECT_EQ(Widths(2, 2), QStringLiteral("10,10,5,5"));
    EXPECT_EQ(Widths(0, 2), QStringLiteral("10,5,5,10"));
}

// Odd and even count rows from one, so odd means indexes 0 and 2 and even means index 1.
TEST_F(BordersTest, RowTargetsColourTheirRowsOnly) {
    struct Case {
        TWPParagraphBordApply mode;
        bool coloured[3];
    } const cases[] = {
        {wpapRowFirst, {true, false, false}}, {wpapRowLast, {false, false, true}},
        {wpapRowOdd, {true, false, true}},    {wpapRowEven, {false, true, false}},
        {wpapRow, {false, true, false}},      {wpapTable, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        MakeTable(3, 3);
        // Only the middle row has a colour of its own, which makes it the one row that can show
        // whether that colour is kept or removed.
        table->rows(1)->ASet(WPAT_BGColor, 7);
        PlaceIn(1, 0);
        auto outer = NewStyle();
        outer->ASet(WPAT_BGColor, 3);
        edit->SetBorderProperties(nullptr, outer.get(), c.mode, {wpSetParColor});
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(Cell(r, k)->AGetDef(WPAT_BGColor, 0), c.coloured[r] ? 3 : 0)
                    << r << "," << k;
                // The default of -1 tells a missing shading type from a stored 0: colouring a cell
                // also writes the type.
                EXPECT_EQ(Cell(r, k)->AGetDef(WPAT_ShadingType, -1), c.coloured[r] ? 0 : -1);
            }
            // A row that is coloured loses its own colour to its cells.
            if (c.mode != wpapRow) {
                // The middle row keeps its colour for the first, last and odd targets and loses it
                // for the even and table targets. The cursor's row is left out of this check.
                EXPECT_EQ(table->rows(r)->AHasAttrib(WPAT_BGColor), r == 1 && !c.coloured[1]) << r;
            }
        }
    }
}

TEST_F(BordersTest, CellAndParagraphTargetsTakeTheOuterSet) {
    MakeTable(2, 2);
    PlaceIn(1, 1);
    auto outer = NewStyle();
    outer->ASet(WPAT_BorderFlags, 15);
    outer->ASet(WPAT_BorderTypeL, 1);
    edit->SetBorderProperties(nullptr, outer.get(), wpapCell, {wpSetBorderFlags, wpSetBorderType});
    EXPECT_EQ(Flags(Cell(1, 1)), 15);
    EXPECT_EQ(Cell(1, 1)->AGetDef(WPAT_BorderTypeL, 0), 1);
    EXPECT_EQ(Flags(Cell(0, 1)), 0);

    // Flags 0 remove every border attribute.
    auto none = NewStyle();
    none->ASet(WPAT_BorderFlags, 0);
    // The mode names the flags alone, yet the line type set above must go as well.
    edit->SetBorderProperties(nullptr, none.get(), wpapCell, {wpSetBorderFlags});
    EXPECT_FALSE(Cell(1, 1)->AHasAttrib(WPAT_BorderFlags));
    EXPECT_FALSE(Cell(1, 1)->AHasAttrib(WPAT_BorderTypeL));

    // A paragraph on its own is the last of its border group.
    PlaceAtTop(0);
    edit->SetBorderProperties(nullptr, outer.get(), wpapParagraph, {wpSetBorderFlags});
    EXPECT_EQ(Flags(Body()->FirstPar()), 15 | 1024);
}

// The selection begins and ends inside paragraphs, but borders apply to whole paragraphs, so the
// first and third are included in full.
TEST_F(BordersTest, ATextSelectionMarksOnlyItsLastParagraph) {
    edit = testing::ShownEditor::Make();
    testing::FillAndFormat(*edit, {"eins", "zwei", "drei", "vier"}, 12240, 15840, &device);
    // The cursor belongs to its editor, so it has to be fetched again once the editor is replaced.
    cur = edit->Memo()->Cursor();
    TParagraph* first = Body()->FirstPar();
    TParagraph* third = first->NextPar()->NextPar();
    // The first paragraph starts out marked as the end of a group. As the group now reaches to the
    // third, the mark has to move there.
    first->ASet(WPAT_BorderFlags, 15 | 1024);
    cur->MoveTo(first, 1);
    cur->SelectFromHere(first, 1);
    cur->SelectToHere(third, 2);
    ASSERT_TRUE(cur->IsSelected());
    StartRecording();
    const QString before = State();
    auto outer = NewStyle();
    outer->ASet(WPAT_BorderFlags, 15);
    edit->SetBorderProperties(nullptr, outer.get(), wpapSelection, {wpSetBorderFlags});
    EXPECT_EQ(Flags(first), 15);
    EXPECT_EQ(Flags(first->NextPar()), 15);
    EXPECT_EQ(Flags(third), 15 | 1024);
    EXPECT_EQ(Flags(third->NextPar()), 0);
    Doc()->Undo();
    EXPECT_EQ(State(), before);
}

TEST_F(BordersTest, ARefusedChangeChangesNothing) {
    MakeLinedTable();
    PlaceIn(1, 1);
    StartRecording();
    // Building the table has already changed the document, so the flag is reset to make the last
    // check meaningful.
    edit->SetModified(false);
    const QString before = State();
    edit->BeforeChange = [](TWPCustomRtfEdit*, bool& allow) { allow = false; };
    edit->SetOuterCellBorders(true, 40, wpapTable);
    // Tries removing lines as well as adding them, because both have to ask before they touch
    // anything.
    edit->SetInnerCellBorders(false, 0, wpapTable);
    EXPECT_EQ(State(), before);
    // A refused command must not leave an empty undo step behind.
    EXPECT_FALSE(Doc()->CanUndo());
    EXPECT_FALSE(Doc()->Modified());
}

} // namespace
} // namespace verbora
