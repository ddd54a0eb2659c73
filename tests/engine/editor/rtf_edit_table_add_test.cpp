// Tables made through the editor: the rows and cells TableAdd builds for
// its options and what its cell callback answers, where the table goes and
// where the cursor ends, one undo step that gives back the text as it was,
// and AddTable's indents.
#include "editor_text_fixture.h"

#include "engine/model/table_row_style.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace verbora {
namespace {

using testing::EditorTextTest;

// Starts from three paragraphs, of which the middle one is empty. That one matters: a table made
// there takes its place, while in the others the text is split or the table goes beside it.
class TableAddTest : public EditorTextTest {
protected:
    // The loops over cases call this again themselves, so that a case does not see the table of
    // the one before.
    void SetUp() override {
        Make({QStringLiteral("vor"), QStringLiteral(""), QStringLiteral("nach")});
    }
    // The table TableAdd made: the only one of the top level.
    TParagraph* NewTable() {
        // Looks at the top level alone, so a table nested in a cell is not found. With two tables
        // side by side it returns the first.
        for (TParagraph* p = Body()->FirstPar(); p; p = p->NextPar())
            if (p->ParagraphType() == wpIsTable) return p;
        return nullptr;
    }
    // Collects the relative widths of a row's cells in order. A cell without such a width shows as
    // -1, which no expected list contains.
    static std::vector<int32_t> Widths(TParagraph* row) {
        std::vector<int32_t> out;
        for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
            out.push_back(c->AGetDef(WPAT_COLWIDTH_PC, -1));
        return out;
    }
    static QStringList Names(TParagraph* row) {
        QStringList out;
        for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
            out << c->Name();
        return out;
    }
};

// One call of TableAdd with its expectations. The callback may change the cell it is given or stop
// the building through the editor; check then gets the table, the value TableAdd returned and the
// recorded calls as pairs of row and column in their order.
struct TableAddCase {
    const char* name;
    int cols, rows;
    TWPTableAddOptions options;
    // The callback, given the editor; none when empty.
    std::function<void(TWPCustomRtfEdit*, int32_t, int32_t, TParagraph*)> callback;
    std::function<void(TableAddTest&, TParagraph* table, TParagraph* result,
                       const std::vector<std::pair<int, int>>& calls)>
        check;
};

TEST_F(TableAddTest, RowsAndCellsFollowTheOptionsAndTheCallback) {
    // Writes the numbers passed to the callback into the cell's name, so a check can tell which
    // call belongs to which finished cell.
    auto nameCell = [](TWPCustomRtfEdit*, int32_t r, int32_t c, TParagraph* p) {
        p->SetName(QStringLiteral("%1/%2").arg(r).arg(c));
    };
    const TableAddCase cases[] = {
        {"header and footer make four rows; the callback sees -1, 1, 2, -2",
         3,
         2,
         {wptblCreateHeaderRow, wptblCreateFooterRow},
         nameCell,
         [](TableAddTest&, TParagraph* t, TParagraph* result, const auto& calls) {
             // Two data rows plus the header and the footer.
             ASSERT_EQ(t->RowCount(), 4);
             // The callback runs for each cell; keeping the calls for column 1 leaves one entry
             // per row.
             std::vector<int> rowsSeen;
             for (auto [r, c] : calls)
                 if (c == 1) rowsSeen.push_back(r);
             EXPECT_EQ(rowsSeen, (std::vector<int>{-1, 1, 2, -2}));
             EXPECT_TRUE(t->rows(0)->prop.contains(paprIsHeader));
             EXPECT_FALSE(t->rows(1)->prop.contains(paprIsHeader));
             EXPECT_TRUE(t->rows(3)->prop.contains(paprIsFooter));
             EXPECT_EQ(Names(t->rows(0)), QStringList({"-1/1", "-1/2", "-1/3"}));
             EXPECT_EQ(Names(t->rows(3)), QStringList({"-2/1", "-2/2", "-2/3"}));
             EXPECT_EQ(result, t->rows(0)->cols(0)); // the first cell made
         }},
        {"three columns share 10000 as 3333, 3333, 3334",
         3,
         1,
         {},
         nullptr,
         [](TableAddTest&, TParagraph* t, TParagraph*, const auto&) {
             ASSERT_EQ(t->RowCount(), 1);
             // 10000 divided by 3 is 3333, and the last cell takes the remainder: 10000 - 2 * 3333
             // = 3334. The row thus adds up to exactly 10000.
             EXPECT_EQ(Widths(t->rows(0)), (std::vector<int32_t>{3333, 3333, 3334}));
             // The width is stored as a share of the row only, not as an absolute width as well.
             EXPECT_FALSE(t->rows(0)->cols(0)->AHasAttrib(WPAT_COLWIDTH));
         }},
        {"an indent column of 200 takes its width from the first cell",
         2,
         1,
         {wptblCreateIndentColumn},
         nullptr,
         [](TableAddTest&, TParagraph* t, TParagraph*, const auto&) {
             // The two columns asked for would get 5000 each. The indent cell comes in addition
             // and its 200 are taken from the first of them: 5000 - 200 = 4800, so the sum stays
             // 10000.
             EXPECT_EQ(Widths(t->rows(0)), (std::vector<int32_t>{200, 4800, 5000}));
             EXPECT_EQ(t->rows(0)->cols(0)->AGetDef(WPAT_CELLFlags, 0), 4);
         }},
        {"the first cell after an indent column keeps at least 200",
         50,
         1,
         {wptblCreateIndentColumn},
         nullptr,
         [](TableAddTest&, TParagraph* t, TParagraph*, const auto&) {
             const std::vector<int32_t> w = Widths(t->rows(0));
             // The 50 columns asked for have 10000 / 50 = 200 each, and the indent cell is the
             // 51st. If the first column keeps its 200, the cells add up to 10200, more than a row
             // has.
             ASSERT_EQ(w.size(), 51u);
             // As wide as the indent column and the others (200 - 200
             // would leave nothing); the row may be scaled to fit as a whole.
             EXPECT_GT(w[0], 0);
             EXPECT_EQ(w[1], w[0]);
             EXPECT_EQ(w[2], w[0]);
         }},
        {"cells marked as errors are dropped, the others stay in their rows",
         4,
         2,
         {},
         [](TWPCustomRtfEdit*, int32_t r, int32_t c, TParagraph* p) {
             p->SetText(QStringLiteral("%1.%2").arg(r).arg(c));
             if (c % 2 == 0) {
                 // The set is copied, extended and written back, so the cell's other states are
                 // kept.
                 TParOneParStateSet s = p->State();
                 s.insert(wpstParError);
                 p->SetState(s);
             }
         },
         [](TableAddTest&, TParagraph* t, TParagraph* result, const auto& calls) {
             // Four columns in two rows give eight calls: a dropped cell does not end its row, and
             // the columns after it keep their numbers.
             EXPECT_EQ(calls.size(), 8u);
             ASSERT_EQ(t->RowCount(), 2);
             EXPECT_EQ(RowTexts(t->rows(0)), QStringList({"1.1", "1.3"}));
             EXPECT_EQ(RowTexts(t->rows(1)), QStringList({"2.1", "2.3"}));
             EXPECT_EQ(result, t->rows(0)->cols(0));
         }},
        {"a dropped first cell is not the result",
         2,
         1,
         {},
         [](TWPCustomRtfEdit*, int32_t, int32_t c, TParagraph* p) {
             // Marks the very cell that would otherwise be returned. The result must then be the
             // second cell, which has moved up to index 0, and not a pointer to the dropped one.
             if (c == 1) {
                 TParOneParStateSet s = p->State();
                 s.insert(wpstParError);
                 p->SetState(s);
             }
         },
         [](TableAddTest&, TParagraph* t, TParagraph* result, const auto&) {
             ASSERT_EQ(t->rows(0)->ColCount(), 1);
             EXPECT_EQ(result, t->rows(0)->cols(0));
         }},
        {"a level end continues the row in a new one",
         4,
         1,
         {},
         [](TWPCustomRtfEdit*, int32_t, int32_t c, TParagraph* p) {
             p->SetText(QString::number(c));
             // The cell that carries the level end still belongs to the row it closes. Cells 3 and
             // 4 go to the next row, so the one row asked for becomes two.
             if (c == 2) {
                 TParOneParStateSet s = p->State();
                 s.insert(wpstLevelEnd);
                 p->SetState(s);
             }
         },
         [](TableAddTest&, TParagraph* t, TParagraph*, const auto&) {
             ASSERT_EQ(t->RowCount(), 2);
             EXPECT_EQ(RowTexts(t->rows(0)), QStringList({"1", "2"}));
             EXPECT_EQ(RowTexts(t->rows(1)), QStringList({"3", "4"}));
         }},
        {"an abort in the first data row still makes the footer",
         2,
         3,
         {wptblCreateFooterRow},
         [](TWPCustomRtfEdit* e, int32_t r, int32_t, TParagraph*) {
             // The abort stops the data rows after the current one: row 1 stays, rows 2 and 3 are
             // not made, and the footer is still built as row -2.
             if (r == 1) e->FAbortTableAdd = true;
         },
         [](TableAddTest&, TParagraph* t, TParagraph*, const auto& calls) {
             ASSERT_EQ(t->RowCount(), 2);
             EXPECT_FALSE(t->rows(0)->prop.contains(paprIsFooter));
             EXPECT_TRUE(t->rows(1)->prop.contains(paprIsFooter));
             // The last call came from the footer, so it gets its cells through the callback like
             // other rows.
             EXPECT_EQ(calls.back().first, -2);
         }},
        {"an abort without a footer ends the table",
         2,
         3,
         {},
         [](TWPCustomRtfEdit* e, int32_t r, int32_t, TParagraph*) {
             // Row 2, in which the abort was set, is kept; just row 3 is missing.
             if (r == 2) e->FAbortTableAdd = true;
         },
         [](TableAddTest&, TParagraph* t, TParagraph*, const auto&) {
             EXPECT_EQ(t->RowCount(), 2);
         }},
        {"borders: left and top everywhere, right on the last cell, bottom on the last row",
         3,
         2,
         {wptblActivateBorders},
         nullptr,
         [](TableAddTest&, TParagraph* t, TParagraph*, const auto&) {
             auto flags = [&](int r) {
                 std::vector<int32_t> out;
                 for (TParagraph* c = t->rows(r)->ChildPar(); c; c = c->NextPar())
                     out.push_back(c->AGetDef(WPAT_BorderFlags, 0));
                 return out;
             };
             // The flags are a sum of bits: left and top together are 3, right adds 4 and bottom
             // adds 8. So the last cell of the first row has 3 + 4 = 7, the lower cells 3 + 8 =
             // 11, and the corner cell 3 + 4 + 8 = 15.
             EXPECT_EQ(flags(0), (std::vector<int32_t>{3, 3, 7}));
             EXPECT_EQ(flags(1), (std::vector<int32_t>{11, 11, 15}));
             EXPECT_EQ(t->rows(0)->cols(1)->AGetDef(WPAT_BorderWidth, 0), 10);
         }},
        {"collapsible rows carry the group level below the header's",
         1,
         2,
         {wptblCreateCollapsibleRows, wptblCreateHeaderRow},
         nullptr,
         [](TableAddTest&, TParagraph* t, TParagraph*, const auto&) {
             ASSERT_EQ(t->RowCount(), 3);
             // The header row has no group level at all, and the data rows under it have level 1.
             EXPECT_FALSE(t->rows(0)->AHasAttrib(WPAT_GROUPLEVEL));
             EXPECT_EQ(t->rows(1)->AGetDef(WPAT_GROUPLEVEL, -1), 1);
             EXPECT_EQ(t->rows(2)->AGetDef(WPAT_GROUPLEVEL, -1), 1);
         }},
        {"sub-headers and summary footers count as header and footer rows",
         1,
         1,
         {wptblCreateHeaderRow, wptblCreateSubHeader, wptblCreateSummaryFooter},
         nameCell,
         [](TableAddTest&, TParagraph* t, TParagraph*, const auto& calls) {
             ASSERT_EQ(t->RowCount(), 4);
             std::vector<int> rowsSeen;
             for (auto [r, c] : calls)
                 rowsSeen.push_back(r);
             // A sub-header is reported as -1 like the header, and a summary footer as -2 like a
             // footer. The callback cannot tell the two kinds apart by the row number. There is
             // one column, so the calls need no filter.
             EXPECT_EQ(rowsSeen, (std::vector<int>{-1, -1, 1, -2}));
         }},
        {"the writing attributes go to every cell unless left out",
         2,
         1,
         {wptblDontApplyWritingAttr},
         nullptr,
         [](TableAddTest&, TParagraph* t, TParagraph*, const auto&) {
             // An index of 0 means that the cell was given no writing attributes.
             EXPECT_EQ(t->rows(0)->cols(0)->LoadedCharAttr(), 0u);
         }},
    };
    for (const TableAddCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        cur->MoveTo(Top(1), 0); // the empty paragraph
        std::vector<std::pair<int, int>> calls;
        TWPTableAddCellEvent cb;
        // Without a callback in the case, cb stays empty and TableAdd runs with none, so calls
        // stays empty too.
        if (c.callback)
            cb = [&](int32_t r, int32_t col, TParagraph* p) {
                calls.emplace_back(r, col);
                c.callback(edit.get(), r, col, p);
            };
        TParagraph* result = edit->TableAdd(c.cols, c.rows, c.options, nullptr, cb);
        TParagraph* t = NewTable();
        ASSERT_TRUE(t);
        // The empty paragraph is gone from the list: the table stands in its place and the
        // neighbours are untouched, whatever the options were.
        EXPECT_EQ(TopTexts(), QStringList({"vor", "<table>", "nach"}));
        c.check(*this, t, result, calls);
    }
}

TEST_F(TableAddTest, EachKindOfRowTakesItsStyleAndTheGroupLevel) {
    // The three styles differ in the left indent alone, so the indent read from a cell tells which
    // style it was given.
    TWPTextStyle cells(Doc()->RTFProps()), header(Doc()->RTFProps()), footer(Doc()->RTFProps());
    cells.ASet(WPAT_IndentLeft, 100);
    header.ASet(WPAT_IndentLeft, 200);
    footer.ASet(WPAT_IndentLeft, 300);
    struct StyleCase {
        bool withHeaderStyle, withFooterStyle;
        std::vector<int32_t> indents;
    };
    // Header, two data rows, footer. Where no style of their own is passed, the header and footer
    // rows fall back to the cell style, which gives 100 throughout.
    const StyleCase cases[] = {
        {true, true, {200, 100, 100, 300}},
        {false, false, {100, 100, 100, 100}},
    };
    for (const StyleCase& c : cases) {
        SetUp();
        cur->MoveTo(Top(1), 0);
        edit->TableAdd(2, 2, {wptblCreateHeaderRow, wptblCreateFooterRow}, &cells, nullptr,
                       c.withHeaderStyle ? &header : nullptr, c.withFooterStyle ? &footer : nullptr,
                       nullptr, 4);
        TParagraph* t = NewTable();
        ASSERT_TRUE(t);
        ASSERT_EQ(t->RowCount(), 4);
        for (int r = 0; r < 4; ++r) {
            SCOPED_TRACE(r);
            for (TParagraph* cell = t->rows(r)->ChildPar(); cell; cell = cell->NextPar())
                EXPECT_EQ(cell->AGetDef(WPAT_IndentLeft, -1), c.indents[size_t(r)]);
            // A group level above 0 goes to every row.
            EXPECT_EQ(t->rows(r)->AGetDef(WPAT_GROUPLEVEL, -1), 4);
        }
    }
}

TEST_F(TableAddTest, AWidthSourceRowGivesTheFirstRowItsWidths) {
    TParagraph* source = AddTextTable(Top(2), 1, 3);
    // Uneven on purpose of the check: they add up to 10000 like a normal row but cannot be
    // confused with the even shares 3333, 3333, 3334.
    const int32_t widths[] = {1000, 6000, 3000};
    for (int c = 0; c < 3; ++c)
        source->rows(0)->cols(c)->ASet(WPAT_COLWIDTH_PC, widths[c]);
    cur->MoveTo(Top(1), 0);
    edit->TableAdd(3, 2, {wptblRowsUseSameWidthPC}, nullptr, nullptr, nullptr, nullptr,
                   source->rows(0));
    // Two tables are at the top level now, so the new one is taken by its place: the empty
    // paragraph where the cursor was.
    TParagraph* t = Top(1);
    ASSERT_EQ(t->ParagraphType(), wpIsTable);
    EXPECT_EQ(Widths(t->rows(0)), (std::vector<int32_t>{1000, 6000, 3000}));
    // Only the first row: the next takes the even shares.
    EXPECT_EQ(Widths(t->rows(1)), (std::vector<int32_t>{3333, 3333, 3334}));
}

TEST_F(TableAddTest, WhereTheTableGoesAndWhereTheCursorEnds) {
    // The cursor is put at pos in the paragraph with index par. top lists the expected top level
    // afterwards, and check may be empty when that list says enough.
    struct PlaceCase {
        const char* name;
        int par, pos;
        TWPTableAddOptions options;
        QStringList top;
        std::function<void(TableAddTest&, TParagraph* result)> check;
    };
    const PlaceCase cases[] = {
        {"in the middle of a paragraph it is split there",
         0,
         1,
         {},
         {"v", "<table>", "or", "", "nach"},
         [](TableAddTest& t, TParagraph* result) {
             // The returned cell is in the table between "v" and "or", which shows that the split
             // did not disturb the pointer.
             EXPECT_EQ(result, t.Top(1)->rows(0)->cols(0));
         }},
        {"at the start of a paragraph the table goes before its text",
         2,
         0,
         {},
         {"vor", "", "<table>", "nach"},
         nullptr},
        {"at the end of a paragraph it follows it",
         0,
         3,
         {},
         {"vor", "<table>", "", "nach"},
         nullptr},
        {"appended at the end, the result is the table",
         0,
         1,
         {wptblAppendTableAtEnd},
         {"vor", "", "nach", "<table>"},
         [](TableAddTest& t, TParagraph* result) { EXPECT_EQ(result, t.Top(3)); }},
        {"the cursor after the table",
         1,
         0,
         {wptblPutCursorAfterTable},
         {"vor", "<table>", "nach"},
         [](TableAddTest& t, TParagraph*) {
             // The table has taken over paragraph 1, so the paragraph behind it is "nach", and the
             // cursor stands at its start.
             EXPECT_EQ(t.cur->active_paragraph, t.Top(2));
             EXPECT_EQ(t.cur->active_posinpar, 0);
         }},
        {"the cursor after the last table gets a paragraph of its own",
         2,
         4,
         {wptblPutCursorAfterTable},
         {"vor", "", "nach", "<table>", ""},
         [](TableAddTest& t, TParagraph*) { EXPECT_EQ(t.cur->active_paragraph, t.Top(4)); }},
        {"the cursor in the last cell",
         1,
         0,
         {wptblPlaceCursorInLastCell},
         {"vor", "<table>", "nach"},
         [](TableAddTest& t, TParagraph*) {
             TParagraph* table = t.Top(1);
             // The table is two by two, so the last cell is in row 1, column 1, counted from 0.
             EXPECT_EQ(t.cur->active_paragraph, table->rows(1)->cols(1));
         }},
        {"the created table as the result",
         1,
         0,
         {wptblReturnCreatedTableObject},
         {"vor", "<table>", "nach"},
         [](TableAddTest& t, TParagraph* result) { EXPECT_EQ(result, t.Top(1)); }},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed before the cursor is placed, because the indexes in par refer to the three
        // paragraphs of the fresh text.
        SetUp();
        cur->MoveTo(Top(c.par), c.pos);
        TParagraph* result = edit->TableAdd(2, 2, c.options);
        EXPECT_EQ(TopTexts(), c.top);
        ASSERT_TRUE(result);
        if (c.check) c.check(*this, result);
        // The cursor never rests on a table or a row.
        EXPECT_EQ(cur->active_paragraph->ParagraphType(), wpIsSTDPar);
    }
}

TEST_F(TableAddTest, AFreeTableIsLinkedNowhereAndBelongsToTheCaller) {
    const QString before = Dump();
    edit->BeginTable(QStringLiteral("frei"), 0, 0, 0);
    // A free table is owned by the caller, as no text holds it. The unique_ptr deletes it at the
    // end of the test; for a table linked into the text this would be wrong.
    std::unique_ptr<TParagraph> table(
        edit->TableAdd(2, 1, {wptblCreateTableAsFreeParagraph, wptblCreateHeaderRow}));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->ParagraphType(), wpIsTable);
    EXPECT_EQ(table->Name(), QStringLiteral("frei"));
    // One header row and one data row.
    EXPECT_EQ(table->RowCount(), 2);
    EXPECT_EQ(table->ParentPar(), nullptr);
    EXPECT_EQ(table->NextPar(), nullptr);
    // The free table must leave no trace in the document, not even at the cursor.
    EXPECT_EQ(Dump(), before);
}

TEST_F(TableAddTest, InsideATableRowsFollowTheCursorRowUnlessNestingIsAllowed) {
    // Three rows of two cells, whose texts are their row and column, so "20" is the first cell of
    // the last row.
    TParagraph* table = AddTextTable(Top(0), 3, 2);
    cur->MoveTo(table->rows(1)->cols(1), 1);
    // Instead of a new table this adds two rows behind row 1, where the cursor is. They become
    // rows 2 and 3, and the old row 2 moves down to 4.
    edit->TableAdd(2, 2, {});
    ASSERT_EQ(table->RowCount(), 5);
    EXPECT_EQ(RowTexts(table->rows(1)), QStringList({"10", "11"}));
    EXPECT_EQ(RowTexts(table->rows(2)), QStringList({"", ""}));
    EXPECT_EQ(RowTexts(table->rows(3)), QStringList({"", ""}));
    EXPECT_EQ(RowTexts(table->rows(4)), QStringList({"20", "21"}));
    EXPECT_EQ(TopTexts(), QStringList({"vor", "<table>", "", "nach"}));

    // Nested: a new table inside the cursor's cell.
    cur->MoveTo(table->rows(0)->cols(0), 2);
    edit->TableAdd(1, 1, {wptblAllowNestedTables});
    // The outer table keeps its five rows, so the call did not fall back to adding rows.
    EXPECT_EQ(table->RowCount(), 5);
    TParagraph* cell = table->rows(0)->cols(0);
    bool nested = false;
    for (TParagraph* p = cell->ChildPar(); p; p = p->NextPar())
        nested = nested || p->ParagraphType() == wpIsTable;
    EXPECT_TRUE(nested);
}

TEST_F(TableAddTest, BeginTableNamesTheTableMadeFromTheCursorParagraph) {
    cur->MoveTo(Top(1), 0);
    edit->BeginTable(QStringLiteral("Noten"), 10, 20, 30);
    EXPECT_TRUE(edit->BeginTableActive());
    // Kept to compare the pointer afterwards: the paragraph is turned into the table rather than
    // replaced by a new one.
    TParagraph* empty = Top(1);
    edit->TableAdd(2, 1, {});
    // The empty paragraph itself became the table.
    EXPECT_EQ(Top(1), empty);
    EXPECT_EQ(empty->ParagraphType(), wpIsTable);
    EXPECT_EQ(empty->Name(), QStringLiteral("Noten"));
    EXPECT_EQ(TopTexts(), QStringList({"vor", "<table>", "nach"}));
    // Only the first TableAdd takes the paragraph; the next adds rows.
    edit->TableAdd(2, 1, {});
    // The cursor is inside the table after the first call, so the second adds its one row there: 1
    // + 1 = 2.
    EXPECT_EQ(empty->RowCount(), 2);
    EXPECT_EQ(TopTexts(), QStringList({"vor", "<table>", "nach"}));

    // Ends the naming as well: the table made next has no name, although it is built in the same
    // text.
    edit->EndTable();
    EXPECT_FALSE(edit->BeginTableActive());
    EXPECT_EQ(edit->BeginTableName(), QString());
    cur->MoveTo(Top(2), 4);
    edit->TableAdd(1, 1, {});
    EXPECT_EQ(Top(3)->ParagraphType(), wpIsTable);
    EXPECT_EQ(Top(3)->Name(), QString());
}

TEST_F(TableAddTest, NothingAskedForMakesNothing) {
    const QString before = Dump();
    // With no rows, or a negative number of them, the call returns null before it touches the
    // text, even if other options are set.
    EXPECT_EQ(edit->TableAdd(3, 0, {}), nullptr);
    EXPECT_EQ(edit->TableAdd(3, -2, {wptblActivateBorders}), nullptr);
    EXPECT_EQ(Dump(), before);
    // No columns count as one.
    cur->MoveTo(Top(1), 0);
    // Zero columns are treated as one, unlike zero rows, which make no table.
    edit->TableAdd(0, 1, {});
    ASSERT_TRUE(NewTable());
    EXPECT_EQ(NewTable()->rows(0)->ColCount(), 1);
}

TEST_F(TableAddTest, OneUndoGivesBackTheTextAsItWas) {
    struct UndoCase {
        const char* name;
        std::function<void(TableAddTest&)> place;
        TWPTableAddOptions options;
    };
    // Each place function prepares the text and the cursor. Together the cases cover a split
    // paragraph, a paragraph turned into a table, an extra paragraph for the cursor, rows added to
    // a table and a table appended at the end.
    const UndoCase cases[] = {
        {"split paragraph", [](TableAddTest& t) { t.cur->MoveTo(t.Top(0), 1); }, {}},
        {"empty paragraph taken over",
         [](TableAddTest& t) { t.cur->MoveTo(t.Top(1), 0); },
         {wptblActivateBorders}},
        {"after the last paragraph with a new one for the cursor",
         [](TableAddTest& t) { t.cur->MoveTo(t.Top(2), 4); },
         {wptblPutCursorAfterTable, wptblCreateHeaderRow}},
        {"rows in a table",
         [](TableAddTest& t) {
             // This table is built before the recording starts, so the undo has to remove the
             // added rows and leave the table standing.
             TParagraph* table = t.AddTextTable(t.Top(0), 2, 2);
             t.cur->MoveTo(table->rows(0)->cols(0), 0);
         },
         {}},
        {"appended at the end",
         [](TableAddTest& t) { t.cur->MoveTo(t.Top(0), 0); },
         {wptblAppendTableAtEnd}},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.place(*this);
        // Must come after placing and before the dump: what place did is then part of the text to
        // be restored and not of the undo step.
        StartRecording();
        const QString before = Dump();
        edit->TableAdd(3, 2, c.options);
        // Makes sure that TableAdd changed something, since otherwise the comparison after the
        // undo would hold without any undo.
        EXPECT_NE(Dump(), before);
        ASSERT_TRUE(Doc()->CanUndo());
        Doc()->Undo();
        EXPECT_EQ(Dump(), before);
    }
}

TEST_F(TableAddTest, AddTableKeepsTheParagraphIndentsWithinLimits) {
    struct IndentCase {
        int32_t left, first, right;
        int32_t cellLeft, cellFirst, cellRight;
    };
    // First the paragraph's indents, then those of the cell. A left indent of 720 is cut to 360,
    // and so is a first-line indent of 720. With a left indent of 200, the first-line indent of
    // -500 becomes -200, so the first line starts at 0 and not outside the cell. A right indent of
    // 300 comes down to 100.
    const IndentCase cases[] = {
        {720, 0, 0, 360, 0, 0},
        {200, -500, 100, 200, -200, 100},
        {100, 720, 300, 100, 360, 100},
    };
    for (const IndentCase& c : cases) {
        SCOPED_TRACE(c.left);
        SetUp();
        TParagraph* p = Top(0);
        p->ASet(WPAT_IndentLeft, c.left);
        p->ASet(WPAT_IndentFirst, c.first);
        p->ASet(WPAT_IndentRight, c.right);
        // A width on the paragraph must not be passed on with the indents. The cell has its share
        // of two columns instead: 10000 / 2 = 5000.
        p->ASet(WPAT_COLWIDTH_PC, 1234);
        cur->MoveTo(p, 3);
        TParagraph* cell = edit->AddTable(2, 2, true);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->AGetDef(WPAT_IndentLeft, -1), c.cellLeft);
        EXPECT_EQ(cell->AGetDef(WPAT_IndentFirst, -1), c.cellFirst);
        EXPECT_EQ(cell->AGetDef(WPAT_IndentRight, -1), c.cellRight);
        EXPECT_EQ(cell->AGetDef(WPAT_COLWIDTH_PC, -1), 5000);
        // Looks at the left and top bits alone, 1 and 2 together; the right and bottom ones depend
        // on the cell's place in the table.
        EXPECT_EQ(cell->AGetDef(WPAT_BorderFlags, 0) & 3, 3);
        // The paragraph itself keeps its indents.
        EXPECT_EQ(p->AGetDef(WPAT_IndentLeft, -1), c.left);
    }
}

TEST_F(TableAddTest, ACallbackThatRaisesLeavesAWholeTree) {
    cur->MoveTo(Top(1), 0);
    EXPECT_THROW(edit->TableAdd(3, 2, {}, nullptr,
                                [](int32_t r, int32_t c, TParagraph*) {
                                    // Raises in the middle of a row: row 1 is complete by then,
                                    // and row 2 has its first two of three cells.
                                    if (r == 2 && c == 2)
                                        throw EWPException(QStringLiteral("kaputt"));
                                }),
                 EWPException);
    TParagraph* t = NewTable();
    ASSERT_TRUE(t);
    // The row being built was ended with the cells made so far.
    ASSERT_EQ(t->RowCount(), 2);
    // The cell whose callback raised is still in the row; the third was not begun.
    EXPECT_EQ(t->rows(1)->ColCount(), 2);
    // A row without cells would be a broken table, so none may be left behind by the exception.
    for (TParagraph* row = t->ChildPar(); row; row = row->NextPar())
        EXPECT_GT(row->ColCount(), 0);
}

TEST_F(TableAddTest, WithoutAnActiveTextTheBodyIsShownOrTheFixedTextRaised) {
    // Nothing shown and the cursor in no text.
    edit->Memo()->SetDisplayedText(nullptr);
    // Both have to go: the active text may come from what is shown or from the cursor, and the
    // assertion below confirms that neither gives one.
    cur->SetRTFData(nullptr);
    ASSERT_EQ(edit->ActiveText(), nullptr);
    try {
        edit->RequireActiveText(false);
        // Reached only if nothing was raised; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QString::fromLatin1(WPMsgUndefinedActiveText));
    }
    // TableAdd asks for the body to be shown and builds in it.
    TParagraph* cell = edit->TableAdd(2, 1, {wptblAppendTableAtEnd});
    ASSERT_TRUE(cell);
    EXPECT_EQ(edit->ActiveText(), Body());
    // When appending at the end, TableAdd returns the table itself, so the pointer is the body's
    // last paragraph and not a cell.
    EXPECT_EQ(Body()->LastPar(), cell);
}

TEST_F(TableAddTest, ANewTableIsPaintedWithItsBorderLines) {
    // The same table with and without borders: the lines add dark pixels.
    auto paint = [&](TWPTableAddOptions options, const char* file) {
        SetUp();
        cur->MoveTo(Top(1), 0);
        edit->TableAdd(3, 2, options, nullptr, [](int32_t r, int32_t c, TParagraph* p) {
            p->SetText(r == -1 ? QStringLiteral("Kopf %1").arg(c) : QStringLiteral("Zelle"));
        });
        // Lets the waiting updates run, so that the grabbed image shows the new table.
        testing::Pump();
        const QImage image = edit->GrabViewport();
        // The result of saving is not looked at, so the test does not depend on the file being
        // written.
        image.save(QString::fromLatin1(file));
        // Counts pixels with a grey value below 96 of 255, which leaves out the light background
        // and faint edges of letters.
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 96 ? 1 : 0;
        return dark;
    };
    const int plain = paint({wptblCreateHeaderRow}, "/tmp/tablesgrid_table_plain.png");
    const int lined =
        paint({wptblCreateHeaderRow, wptblActivateBorders}, "/tmp/tablesgrid_table_borders.png");
    EXPECT_GT(plain, 0); // the text is there
    // Texts and layout options are the same in both images. The margin of 200 pixels keeps a few
    // stray dark ones from passing as border lines.
    EXPECT_GT(lined, plain + 200);
}

} // namespace
} // namespace verbora
