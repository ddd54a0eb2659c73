/*
 * Runs the editor's table interface on a small formatted document: a paragraph, a table whose
 * cells carry their own coordinates as text, and a closing paragraph. Tests change paragraphs,
 * attributes or the cursor directly, call one editor method, then read the paragraph tree, the
 * cursor or the recorded messages to see what it did. Rows and columns count from zero, and
 * paragraph identity is compared by pointer, so a cell counts as reached only if it is that very
 * node. Make has to run first in a test, because it creates the editor and sets the raw pointers
 * the helpers use. Direct edits bypass the layout, so tests that depend on measured widths or new
 * tables call Reformat afterwards.
 */
#include "rtf_edit_fixture.h"

#include "recording_message_presenter.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace verbora {
namespace {

using kesto::platform::EWPException;
using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

// Members are destroyed in reverse order of declaration, so the editor goes before the measuring
// device it was formatted with and before the two unit objects. Keep edit below them. cur and
// table point into the editor's document and own nothing; they are null until Make has run.
class TableInterfaceTest : public ::testing::Test {
protected:
    // "vor", a table of rows x cols cells "r/c", "nach".
    void Make(int rows = 3, int cols = 2) {
        edit = ShownEditor::Make();
        // The page is 10440 twips wide. With margins of 720 on both sides this leaves the 9000
        // twips of text width on which the percentage tests base their numbers.
        testing::FillAndFormat(*edit, {QStringLiteral("vor"), QStringLiteral("nach")}, 10440, 15840,
                               &device);
        cur = edit->Memo()->Cursor();
        // The table goes in behind the first paragraph, so "nach" becomes table->NextPar().
        // Several tests rely on that order.
        table = AddTable(Body()->FirstPar(), rows, cols, QStringLiteral("T1"));
        Reformat();
        // Leaves the cursor outside the table. A test that needs a current table or cell must move
        // it there itself.
        cur->MoveTo(Body()->FirstPar(), 1);
    }
    // Builds the table row by row below the new table node and returns it without formatting. The
    // anchor may also be a cell, in which case the table ends up nested in that cell. Callers that
    // need layout must call Reformat.
    TParagraph* AddTable(TParagraph* after, int rows, int cols, const QString& name) {
        TParagraph* t = TParagraph::CreateTable(after);
        t->SetName(name);
        for (int r = 0; r < rows; ++r) {
            TParagraph* row = t->AppendNewRow(true);
            for (int c = 0; c < cols; ++c)
                row->AppendNewCell(true)->SetText(QStringLiteral("%1/%2").arg(r).arg(c));
        }
        return t;
    }
    void Reformat() {
        Doc()->NeedReformat(true);
        edit->ReformatAll(true, false);
    }
    TWPRTFDataBlock* Body() { return edit->Memo()->Body(); }
    TWPRTFDataCollectionBase* Doc() { return edit->GetRTData(); }
    TParagraph* Cell(int r, int c) { return table->GetCell(r, c); }
    // The text of one column, top to bottom.
    QStringList Column(TParagraph* t, int c) {
        // A row too short for the column adds an empty string instead of being skipped, so list
        // index and row number stay the same.
        QStringList out;
        for (TParagraph* row = t->ChildPar(); row; row = row->NextPar())
            out << (row->Children(c) ? row->Children(c)->Text() : QString());
        return out;
    }

    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    TWPRTFDataCursor* cur = nullptr;
    TParagraph* table = nullptr;
};

TEST_F(TableInterfaceTest, AssigningAParagraphOfTheWrongKindRaisesAndLeavesTheCursor) {
    Make();
    TParagraph* row = table->ChildPar();
    TParagraph* plain = Body()->FirstPar();
    struct Case {
        const char* what;
        std::function<void()> assign;
        const char* message;
    };
    const Case cases[] = {
        {"row as table", [&] { edit->SetTable(row); }, "Table expected in assignment!"},
        {"text as table", [&] { edit->SetTable(plain); }, "Table expected in assignment!"},
        {"cell as row", [&] { edit->SetTableRow(Cell(0, 0)); }, "Row expected in assignment!"},
        {"table as row", [&] { edit->SetTableRow(table); }, "Row expected in assignment!"},
        {"table as cell", [&] { edit->SetTableCell(table); }, "Cell expected in assignment!"},
        {"row as cell", [&] { edit->SetTableCell(row); }, "Cell expected in assignment!"},
        {"text as cell", [&] { edit->SetTableCell(plain); }, "Cell expected in assignment!"},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so that a cursor moved by one failing case can't spoil the next.
        // Offset 2 lies inside the three characters of "1/1" and differs from the 0 a jump to a
        // cell start would give.
        cur->MoveTo(Cell(1, 1), 2);
        try {
            c.assign();
            // Reached only if the assignment returned normally; without it a setter that accepts
            // the wrong kind would pass unnoticed.
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const EWPException& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message)) << c.what;
        }
        EXPECT_EQ(cur->active_paragraph, Cell(1, 1)) << c.what;
        EXPECT_EQ(cur->active_posinpar, 2) << c.what;
    }
}

TEST_F(TableInterfaceTest, TableRowAndCellAtTheCursorWithTheirNumbers) {
    Make(3, 2);
    // Outside a table.
    EXPECT_EQ(edit->Table(), nullptr);
    EXPECT_FALSE(edit->InTable());
    // Counts and numbers answer -1 outside a table because 0 is a valid row or column number. The
    // width below answers 0 instead.
    EXPECT_EQ(edit->TableRowCount(), -1);
    EXPECT_EQ(edit->TableColCount(), -1);
    EXPECT_EQ(edit->TableRowNumber(), -1);
    EXPECT_EQ(edit->TableColNumber(), -1);
    EXPECT_EQ(edit->TableCellWidth(), 0);
    EXPECT_EQ(edit->GetCell(0, 0), nullptr);

    cur->MoveTo(Cell(2, 1), 1);
    EXPECT_EQ(edit->Table(), table);
    EXPECT_EQ(edit->TableRow(), Cell(2, 1)->ParentPar());
    EXPECT_EQ(edit->TableCell(), Cell(2, 1));
    EXPECT_EQ(edit->TableRowCount(), 3);
    EXPECT_EQ(edit->TableColCount(), 2);
    EXPECT_EQ(edit->TableRowNumber(), 2);
    EXPECT_EQ(edit->TableColNumber(), 1);
    EXPECT_EQ(edit->GetCell(1, 0), Cell(1, 0));

    // A row number the table does not have changes nothing.
    edit->SetTableRowNumber(5);
    EXPECT_EQ(cur->active_paragraph, Cell(2, 1));
    edit->SetTableColNumber(7);
    EXPECT_EQ(cur->active_paragraph, Cell(2, 1));
    // Choosing a row goes to its first cell and does not keep the column: from (2, 1) the cursor
    // lands in (0, 0). Choosing a column afterwards keeps the row and gives (0, 1).
    edit->SetTableRowNumber(0);
    EXPECT_EQ(cur->active_paragraph, Cell(0, 0));
    edit->SetTableColNumber(1);
    EXPECT_EQ(cur->active_paragraph, Cell(0, 1));

    // Writing the table or a row lands in its first cell.
    edit->SetTableRow(table->Children(1));
    EXPECT_EQ(cur->active_paragraph, Cell(1, 0));
    cur->MoveTo(Body()->FirstPar(), 0);
    edit->SetTable(table);
    EXPECT_EQ(cur->active_paragraph, Cell(0, 0));
    edit->SetTableCell(Cell(2, 0));
    EXPECT_EQ(cur->active_paragraph, Cell(2, 0));

    // At the end of a cell only after its last character.
    cur->MoveTo(Cell(2, 0), 1);
    EXPECT_FALSE(edit->TableAtEndOfCell());
    // The text "2/0" has three characters, so offset 3 is the end while offset 1 above is still
    // inside.
    cur->MoveTo(Cell(2, 0), Cell(2, 0)->CharCount);
    EXPECT_TRUE(edit->TableAtEndOfCell());
}

TEST_F(TableInterfaceTest, WritingTheCellWidthReplacesAPercentage) {
    Make();
    // Percentages are stored in hundredths of a percent, so 2500 is 25 %.
    Cell(0, 1)->ASet(WPAT_COLWIDTH_PC, 2500);
    cur->MoveTo(Cell(0, 1), 0);
    edit->SetTableCellWidth(1800);
    int32_t v = 0;
    // The setter must remove the percentage as well as write the new width, otherwise the cell
    // would carry two competing widths.
    EXPECT_FALSE(Cell(0, 1)->AGet(WPAT_COLWIDTH_PC, v));
    ASSERT_TRUE(Cell(0, 1)->AGet(WPAT_COLWIDTH, v));
    EXPECT_EQ(v, 1800);
    Reformat();
    // After formatting, the getter is compared with the width the layout holds for the cell, not
    // with the 1800 written above, since the two need not be equal.
    EXPECT_EQ(edit->TableCellWidth(), Cell(0, 1)->_IsWidthTw());
    EXPECT_GT(edit->TableCellWidth(), 0);
}

TEST_F(TableInterfaceTest, MoveToTableAndMoveToCell) {
    Make(2, 2);
    // A second table after "nach", named, and one nested in cell (1, 1).
    TParagraph* second =
        AddTable(Body()->FirstPar()->NextPar()->NextPar(), 2, 2, QStringLiteral("Noten"));
    TParagraph* nested = AddTable(Cell(1, 1), 1, 1, QStringLiteral("innen"));
    Reformat();
    ASSERT_EQ(second->ParagraphType(), wpIsTable);

    struct Case {
        TParagraph* from;
        QString name;
        TParagraph* expected; // nullptr: false, cursor unchanged
    };
    // A table nested in (1, 1) follows (0, 1) in reading order, yet {NEXTTABLE} passes over it and
    // reaches "Noten". Names match without regard to case. An empty name goes to the first table
    // of the text even when the cursor stands in the second.
    const Case cases[] = {
        {Cell(0, 0), QStringLiteral("{NESTEDTABLE}"), nullptr},
        {Cell(1, 1), QStringLiteral("{NESTEDTABLE}"), nested->ChildPar()->ChildPar()},
        {Cell(0, 1), QStringLiteral("{NEXTTABLE}"), second->ChildPar()->ChildPar()},
        {second->GetCell(1, 1), QStringLiteral("{NEXTTABLE}"), nullptr},
        {Body()->FirstPar(), QStringLiteral("noten"), second->ChildPar()->ChildPar()},
        {second->GetCell(1, 0), QString(), Cell(0, 0)},
        {Cell(0, 0), QStringLiteral("fehlt"), nullptr},
    };
    for (const Case& c : cases) {
        cur->MoveTo(c.from, 0);
        EXPECT_EQ(edit->MoveToTable(c.name), c.expected != nullptr) << c.name.toStdString();
        // A failed search must leave the cursor in the cell it started from, so the expected
        // paragraph falls back to c.from.
        EXPECT_EQ(cur->active_paragraph, c.expected ? c.expected : c.from) << c.name.toStdString();
        EXPECT_EQ(cur->active_posinpar, 0);
    }

    cur->MoveTo(Body()->FirstPar(), 0);
    EXPECT_TRUE(edit->MoveToCell(1, 1, QStringLiteral("Noten")));
    EXPECT_EQ(cur->active_paragraph, second->GetCell(1, 1));
    // MoveToCell takes the column before the row, the reverse of GetCell: (0, 1) here is
    // GetCell(1, 0). An empty name means the current table, unlike in MoveToTable.
    EXPECT_TRUE(edit->MoveToCell(0, 1, QString())); // the cursor's table
    EXPECT_EQ(cur->active_paragraph, second->GetCell(1, 0));
    EXPECT_FALSE(edit->MoveToCell(5, 0, QString()));
    EXPECT_FALSE(edit->MoveToCell(0, 0, QStringLiteral("fehlt")));
    // Neither the column that doesn't exist nor the unknown table name may have moved the cursor.
    EXPECT_EQ(cur->active_paragraph, second->GetCell(1, 0));
}

TEST_F(TableInterfaceTest, FindTableCellAndTextBoxParagraphs) {
    Make(2, 2);
    Cell(1, 0)->SetName(QStringLiteral("Summe"));
    Body()->FirstPar()->SetName(QStringLiteral("Summe2"));
    // The cursor still stands in "vor", so an empty name finds the table without the cursor being
    // in it.
    EXPECT_EQ(edit->FindTable(QString()), table);
    EXPECT_EQ(edit->FindTable(QStringLiteral("t1")), table);
    EXPECT_EQ(edit->FindTable(QStringLiteral("fehlt")), nullptr);
    EXPECT_EQ(edit->FindCell(QStringLiteral("summe")), Cell(1, 0));
    EXPECT_EQ(edit->FindCell(QStringLiteral("Summe2")), nullptr); // no cell
    EXPECT_EQ(edit->FindParagraph(QStringLiteral("Summe2")), Body()->FirstPar());
    // A part of the text is enough: "ach" matches "nach".
    EXPECT_EQ(edit->FindParWithText(QStringLiteral("ach")), table->NextPar());

    // Text boxes: none at first; each creation mode puts one in its place.
    EXPECT_EQ(edit->FindTextBoxPar(QStringLiteral("A"), wpDontCreate), nullptr);
    // The new box becomes the first paragraph of the body and pushes "vor" down.
    TParagraph* a = edit->FindTextBoxPar(QStringLiteral("A"), wpCreateAtStart);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, Body()->FirstPar());
    EXPECT_EQ(a->ParagraphType(), wpIsTextBoxPar);
    EXPECT_EQ(a->Name(), QStringLiteral("A"));
    TParagraph* b = edit->FindTextBoxPar(QStringLiteral("B"), wpAppendAtStart);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->NextPar(), b); // after the text boxes at the start
    TParagraph* c = edit->FindTextBoxPar(QStringLiteral("C"), wpCreateAtEnd);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->NextPar(), nullptr);
    EXPECT_EQ(c->PrevPar()->Text(), QStringLiteral("nach"));
    // Found again, not made again.
    EXPECT_EQ(edit->FindTextBoxPar(QStringLiteral("b"), wpCreateAtEnd), b);
    int boxes = 0;
    // Three boxes for A, B and C also prove that the first lookup, with wpDontCreate, left nothing
    // behind.
    for (TParagraph* p = Body()->FirstPar(); p; p = p->NextPar())
        boxes += p->ParagraphType() == wpIsTextBoxPar;
    EXPECT_EQ(boxes, 3);
}

TEST_F(TableInterfaceTest, BasisRowCompareByColumnNumberAndReverse) {
    Make(3, 2);
    TParagraph* r0 = table->Children(0);
    TParagraph* r1 = table->Children(1);
    Cell(0, 1)->SetText(QStringLiteral("10"));
    Cell(1, 1)->SetText(QStringLiteral("9"));
    Cell(0, 0)->SetText(QStringLiteral("b"));
    Cell(1, 0)->SetText(QStringLiteral("B"));
    struct Case {
        TParagraph* a;
        TParagraph* b;
        int32_t col;
        TWPParagraphCompareModes mode;
        int sign; // 2: any order, but not equal
    };
    // Both rows differ in each column in a way that depends on the mode. Column 1 holds 10 and 9,
    // which as text compare the other way round because '1' sorts before '9'. Input that can't be
    // compared, such as column 2 of a two-column table or a cell in place of a row, counts as
    // equal.
    const Case cases[] = {
        {r0, r1, 1, {wpCompareNumbers}, 1},                        // 10 > 9
        {r0, r1, 1, {wpCompareNumbers, wpCompareSortReverse}, -1}, // reversed
        {r0, r1, 1, {}, -1},                                       // "10" < "9" as text
        {r0, r1, 0, {}, 0},                                        // case ignored
        {r0, r1, 0, {wpCompareCasesensitive}, 2},                  // "b" and "B" differ
        {r0, r1, 2, {wpCompareNumbers}, 0},                        // no such column
        {r0, Cell(1, 1), 1, {wpCompareNumbers}, 0},                // not a row
    };
    for (const Case& c : cases) {
        const int32_t r = edit->BasisRowCompare(c.a, c.b, c.col, c.mode, nullptr);
        if (c.sign == 2)
            EXPECT_NE(r, 0) << "column " << c.col;
        else
            EXPECT_EQ((r > 0) - (r < 0), c.sign) << "column " << c.col;
    }
}

TEST_F(TableInterfaceTest, SortingAThousandRowsInReverseKeepsHeaderAndFooterRows) {
    Make(1002, 2);
    // 7919 and 1000 share no factor, so the remainders for r = 1 to 1000 are the numbers 0 to 999
    // in mixed order, each once. Row 1 gets 919 and row 1000 gets 0.
    for (int r = 1; r <= 1000; ++r)
        Cell(r, 1)->SetText(QString::number((r * 7919) % 1000));
    table->Children(0)->prop.insert(paprIsHeader);
    table->Children(1001)->prop.insert(paprIsFooter);
    Cell(0, 1)->SetText(QStringLiteral("Kopf"));
    Cell(1001, 1)->SetText(QStringLiteral("Fuß"));
    // The overload used below is given neither a table nor a column number, so the cursor is put
    // into column 1 of the table beforehand.
    cur->MoveTo(Cell(5, 1), 0);

    // Collects messages instead of showing them. The list has to be empty at the end, because an
    // error inside the sort would be reported there and not thrown.
    kesto::test::TRecordingMessagePresenter rec;
    kesto::test::ScopedMessagePresenter scope(&rec);
    edit->TableFilterSort(
        TWPParagraphCompareModes{wpCompareNumbers, wpCompareSortReverse},
        [this](TParagraph* a, TParagraph* b, int32_t p, TWPParagraphCompareModes m, void* d) {
            return edit->BasisRowCompare(a, b, p, m, d);
        },
        nullptr, nullptr, TWPListLoadItemsMode{wpListSimpleDataRows}, nullptr);
    const QStringList col = Column(table, 1);
    ASSERT_EQ(col.size(), 1002);
    EXPECT_EQ(col.first(), QStringLiteral("Kopf"));
    EXPECT_EQ(col.last(), QStringLiteral("Fuß"));
    // Compares the data rows pairwise, from 1 with 2 up to 999 with 1000. Header and footer stay
    // out, as their text would convert to 0.
    for (int i = 2; i <= 1000; ++i)
        ASSERT_GE(col[i - 1].toInt(), col[i].toInt()) << i;
    EXPECT_EQ(col[1].toInt(), 999);
    EXPECT_TRUE(rec.Plain.isEmpty());
    EXPECT_EQ(table->ChildrenCount(), 1002);
    // Sorting must leave a complete chain of siblings whose parent is still the table. The count
    // alone would miss a row with a wrong parent.
    for (TParagraph* row = table->ChildPar(); row; row = row->NextPar())
        ASSERT_EQ(row->ParentPar(), table);
}

TEST_F(TableInterfaceTest, ErrorsOfTheCompareAndFilterMethodsAreShownAndSwallowed) {
    Make(4, 2);
    // Column 0 holds "0/0" to "3/0", a different text in each row, so a lost, doubled or moved row
    // shows up in the comparison.
    const QStringList before = Column(table, 0);
    struct Case {
        const char* what;
        TWPParagraphListCompareObj compare;
        TWPParagraphListCheckFilter filter;
    };
    // One callback throws the platform's own exception and the other a standard one; both kinds
    // must end as a message. The unused callback of each case is null.
    const Case cases[] = {
        {"compare",
         [](TParagraph*, TParagraph*, int32_t, TWPParagraphCompareModes, void*) -> int32_t {
             throw EWPException(QStringLiteral("Vergleich gescheitert"));
         },
         nullptr},
        {"filter", nullptr,
         [](TParagraph*, int32_t, void*) -> bool {
             throw std::runtime_error("Filter gescheitert");
         }},
    };
    for (const Case& c : cases) {
        kesto::test::TRecordingMessagePresenter rec;
        kesto::test::ScopedMessagePresenter scope(&rec);
        EXPECT_NO_THROW(edit->TableFilterSort(table, {}, c.compare, c.filter,
                                              TWPListLoadItemsMode{wpListSimpleDataRows}, 0,
                                              nullptr, nullptr))
            << c.what;
        // Stops the test here if nothing was recorded, since the next line reads the first entry.
        ASSERT_EQ(rec.Plain.size(), 1) << c.what;
        EXPECT_TRUE(rec.Plain[0].endsWith(QStringLiteral("gescheitert"))) << c.what;
        // Every row is back in the table, in its order.
        EXPECT_EQ(Column(table, 0), before) << c.what;
    }
    // Something that is no error of the method passes on, the rows put back.
    EXPECT_THROW(edit->TableFilterSort(
                     table, {},
                     [](TParagraph*, TParagraph*, int32_t, TWPParagraphCompareModes,
                        void*) -> int32_t { throw 42; },
                     nullptr, TWPListLoadItemsMode{wpListSimpleDataRows}, 0, nullptr, nullptr),
                 int);
    // The thrown int left the call, so the rows must have been put back before it travelled on.
    EXPECT_EQ(Column(table, 0), before);
}

TEST_F(TableInterfaceTest, FilterHidesTheRowsItRejects) {
    Make(4, 2);
    // The filter returns true for rows to keep. Without a compare method the order stays, so the
    // rejected row "2/0" is still child 2 and is merely marked hidden.
    edit->TableFilterSort(
        table, {}, nullptr,
        [](TParagraph* row, int32_t, void*) { return !row->Children(0)->Text().startsWith('2'); },
        TWPListLoadItemsMode{wpListSimpleDataRows}, 0, nullptr, nullptr);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(table->Children(r)->prop.contains(paprHidden), r == 2) << r;
}

TEST_F(TableInterfaceTest, CellWidthsBecomePercentagesOfTheTextWidth) {
    Make(2, 2); // text width 10440 - 2 * 720 = 9000
    // Half of the 9000 twips of text, which becomes 5000. The absolute width has to disappear in
    // the same step.
    table->ASet(WPAT_BoxWidth, 4500);
    edit->TableMakeCellWidthPC(true);
    int32_t v = 0;
    EXPECT_FALSE(table->AGet(WPAT_BoxWidth, v));
    ASSERT_TRUE(table->AGet(WPAT_BoxWidth_PC, v));
    EXPECT_EQ(v, 5000);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(Cell(0, c)->AGet(WPAT_COLWIDTH_PC, v)) << c;

    // Wider than the text: at most 100 %.
    table->ASet(WPAT_BoxWidth, 12000);
    edit->TableMakeCellWidthPC(true);
    ASSERT_TRUE(table->AGet(WPAT_BoxWidth_PC, v));
    EXPECT_EQ(v, 10000);
}

TEST_F(TableInterfaceTest, AdjustCellWidthKeepsTheTableInsideThePage) {
    Make(2, 2); // page 10440, margins 720
    struct Case {
        int32_t boxWidth; // 0: none
        int32_t minRight;
        int32_t expected; // BoxWidth afterwards (0: none)
    };
    const Case cases[] = {
        {9500, 720, 10440 - 720}, // 220 twips left, less than 720: cut
        {8000, 720, 8000},        // room enough: kept
        {0, 720, 0},              // no width: none set
    };
    for (const Case& c : cases) {
        // Clears what the case before left on the table; otherwise the case without a width would
        // start with an old one.
        table->ADel(WPAT_BoxWidth);
        if (c.boxWidth) table->ASet(WPAT_BoxWidth, c.boxWidth);
        edit->TableAdjustCellWidth(c.minRight);
        int32_t v = 0;
        // AGet tells whether the attribute exists. For the case without a width this shows that
        // the call does not invent one.
        EXPECT_EQ(table->AGet(WPAT_BoxWidth, v), c.expected != 0) << c.boxWidth;
        if (c.expected) {
            EXPECT_EQ(v, c.expected) << c.boxWidth;
        }
    }
}

TEST_F(TableInterfaceTest, ACompareMethodFailingHalfwayLosesNoRow) {
    Make(300, 2);
    // 37 and 300 share no factor, so the rows hold 0 to 299, each once. A lost row or one present
    // twice would therefore change the list.
    for (int r = 0; r < 300; ++r)
        Cell(r, 1)->SetText(QString::number((r * 37) % 300));
    QStringList before = Column(table, 1);
    int calls = 0;
    kesto::test::TRecordingMessagePresenter rec;
    kesto::test::ScopedMessagePresenter scope(&rec);
    edit->TableFilterSort(
        table, {wpCompareNumbers},
        [&](TParagraph* a, TParagraph* b, int32_t p, TWPParagraphCompareModes m, void* d) {
            // Fails once, in the middle of the sort, when part of the work is already done. The
            // earlier error test fails on the first comparison instead.
            if (++calls == 500) throw EWPException(QStringLiteral("halb"));
            return edit->BasisRowCompare(a, b, p, m, d);
        },
        nullptr, TWPListLoadItemsMode{wpListSimpleDataRows}, 1, nullptr, nullptr);
    EXPECT_EQ(rec.Plain, QStringList{QStringLiteral("halb")});
    // Makes sure the sort got as far as the failing call; with fewer comparisons the test would
    // prove nothing.
    EXPECT_GE(calls, 500);
    QStringList after = Column(table, 1);
    ASSERT_EQ(after.size(), 300);
    // The order after an aborted sort is left open, so both lists are sorted as text and compared
    // by content only.
    before.sort();
    after.sort();
    EXPECT_EQ(after, before);
}

TEST_F(TableInterfaceTest, WidthCommandsReachTheTablesOfEveryBlock) {
    Make(1, 2);
    // A header is a block of its own beside the body, so a command that walked through the body
    // alone would leave its table unchanged.
    TWPRTFDataBlock* header = Doc()->Append(wpIsHeader, wpraOnAllPages, QString());
    TParagraph* headerTable = AddTable(header->FirstPar(), 1, 2, QStringLiteral("K"));
    for (TParagraph* t : {table, headerTable}) {
        t->GetCell(0, 0)->ASet(WPAT_COLWIDTH, 1003);
        t->GetCell(0, 1)->ASet(WPAT_COLWIDTH, 2047);
    }
    edit->TableFixAllCellWidths(100);
    for (TParagraph* t : {table, headerTable}) {
        // With a step of 100, 1003 becomes 1000 and 2047 becomes 2000. The box width, which the
        // test never set, is then their sum, 3000.
        EXPECT_EQ(t->GetCell(0, 0)->AGetDef(WPAT_COLWIDTH, 0), 1000) << t->Name().toStdString();
        EXPECT_EQ(t->GetCell(0, 1)->AGetDef(WPAT_COLWIDTH, 0), 2000) << t->Name().toStdString();
        EXPECT_EQ(t->AGetDef(WPAT_BoxWidth, 0), 3000) << t->Name().toStdString();
    }
    // Both become 3000 / 9000 of the text width.
    edit->TableMakeCellWidthPC(true);
    for (TParagraph* t : {table, headerTable}) {
        // 3000 * 10000 / 9000 is 3333.3, stored as 3333. The header's table is measured against
        // the same text width as the one in the body.
        EXPECT_EQ(t->AGetDef(WPAT_BoxWidth_PC, 0), 3333) << t->Name().toStdString();
        EXPECT_GT(t->GetCell(0, 1)->AGetDef(WPAT_COLWIDTH_PC, 0), 0) << t->Name().toStdString();
    }
}

} // namespace
} // namespace verbora
