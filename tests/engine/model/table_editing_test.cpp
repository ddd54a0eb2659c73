// Structural table edits: combining and dividing cells with their widths,
// merge marks, text, selection and markers; moving cells to another row;
// dividing a table; comparing cells for sorting.
#include "paragraph_fixture.h"

#include "engine/model/style_sheet.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

struct SelectionMove {
    TParagraph* from;
    TParagraph* to;
    int32_t delta;
};
struct MarkerSplit {
    TParagraph* from;
    int32_t pos;
    TParagraph* to;
};

// A block that records what table edits tell the cursor.
class EditBlock : public TestBlock {
public:
    void MoveCellSelectionEnd(TParagraph* from, TParagraph* to, int32_t countDelta) override {
        selection.push_back({from, to, countDelta});
    }
    void MoveMarkersSplit(TParagraph* from, int32_t fromPos, TParagraph* to) override {
        markers.push_back({from, fromPos, to});
        to->prop.insert(paprHasDroppedMarker);
    }
    std::vector<SelectionMove> selection;
    std::vector<MarkerSplit> markers;
};

class TableEditing : public ::testing::Test {
protected:
    // One table; each row a list of cell texts.
    TParagraph* Table(const std::vector<QStringList>& rows) {
        TParagraph* table = TParagraph::CreateTable(block.Append("start"));
        for (const QStringList& cells : rows) {
            TParagraph* row = table->AppendNewRow(true);
            for (const QString& t : cells)
                row->AppendNewCell(true)->InsertQuickly(0, t, 0);
        }
        return table;
    }
    static QString Texts(TParagraph* table) {
        QStringList rows;
        for (TParagraph* r = table->ChildPar(); r; r = r->NextPar()) {
            QStringList cells;
            for (TParagraph* c = r->ChildPar(); c; c = c->NextPar())
                cells << c->Text();
            rows << cells.join(',');
        }
        return rows.join('|');
    }
    static int32_t Attr(TParagraph* p, uint8_t code) {
        int32_t v = -1;
        return p->AGet(code, v) ? v : -1;
    }
    EditBlock block;
};

TEST_F(TableEditing, MergeCellAbsorbsTheNextCellWithOneUndoEntry) {
    RecordingDocument doc;
    block.document = &doc;
    block.undoActive = true;
    TParagraph* table = Table({{"", ""}});
    TParagraph* row = table->rows(0);
    row->cols(0)->ASet(WPAT_COLWIDTH, 2000);
    row->cols(1)->ASet(WPAT_COLWIDTH, 3000);
    doc.entries.clear();
    row->cols(0)->MergeCell(false);
    ASSERT_EQ(row->ColCount(), 1);
    EXPECT_EQ(Attr(row->cols(0), WPAT_COLWIDTH), 5000);
    EXPECT_EQ(Attr(row->cols(0), WPAT_CELL_SPAN), 1);
    ASSERT_EQ(doc.entries.size(), 1u);
    EXPECT_EQ(doc.entries[0].style, row);
    EXPECT_EQ(doc.entries[0].type, wpuReplaceParTotal);
    EXPECT_EQ(doc.entries[0].kind, wputAny);
    EXPECT_TRUE(block.undoActive); // switched on again
    // A last cell has nothing to merge with: nothing recorded.
    row->cols(0)->MergeCell(false);
    EXPECT_EQ(doc.entries.size(), 1u);
    block.document = nullptr;
}

TEST_F(TableEditing, MergeCellTextWidthsAndSelection) {
    // Text on both sides: the absorbed cell becomes a child paragraph.
    TParagraph* table = Table({{"a", "b", "c"}, {"", "x", ""}});
    TParagraph* r0 = table->rows(0);
    r0->cols(0)->SetIsWidth(40);
    r0->cols(1)->SetIsWidth(60);
    r0->cols(1)->ASet(WPAT_CELL_SPAN, 2);
    r0->cols(0)->ASet(WPAT_COLWIDTH_PC, 3000);
    r0->cols(1)->ASet(WPAT_COLWIDTH_PC, 2000);
    r0->cols(1)->prop.insert(paprCellIsSelected);
    r0->cols(0)->MergeCell(false);
    TParagraph* c = r0->cols(0);
    EXPECT_EQ(r0->ColCount(), 2);
    ASSERT_NE(c->ChildPar(), nullptr);
    EXPECT_EQ(c->ChildPar()->Text(), "b");
    EXPECT_FALSE(c->ChildPar()->prop.contains(paprIsTable));
    EXPECT_EQ(Attr(c->ChildPar(), WPAT_COLWIDTH), -1);
    EXPECT_EQ(c->ChildPar()->IsWidth(), 100);
    EXPECT_EQ(c->IsWidth(), 100);
    EXPECT_EQ(Attr(c, WPAT_CELL_SPAN), 3);
    EXPECT_TRUE(c->prop.contains(paprCellIsSelected));
    ASSERT_EQ(block.selection.size(), 1u);
    EXPECT_EQ(block.selection[0].to, c);
    EXPECT_EQ(block.selection[0].delta, 0);
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());

    // An empty cell takes the text of the next one, which goes.
    TParagraph* r1 = table->rows(1);
    r1->cols(0)->MergeCell(false);
    EXPECT_EQ(Texts(table), "a,c|x,");
    EXPECT_EQ(r1->cols(0)->ChildPar(), nullptr);
}

TEST_F(TableEditing, MergeCellKeepingTheColumn) {
    TParagraph* table = Table({{"x", "y", "z"}, {"", "y", ""}});
    TParagraph* r0 = table->rows(0);
    r0->cols(0)->SetIsWidth(30);
    r0->cols(1)->SetIsWidth(20);
    r0->cols(1)->AppendChild()->SetText("below");
    r0->cols(0)->MergeCell(true);
    EXPECT_EQ(r0->ColCount(), 3);
    TParagraph* c = r0->cols(0);
    TParagraph* s = r0->cols(1);
    EXPECT_TRUE(c->prop.contains(paprColMergeFirst));
    EXPECT_TRUE(s->prop.contains(paprColMerge));
    EXPECT_EQ(c->IsWidth(), 50);
    EXPECT_EQ(s->IsWidth(), 0);
    EXPECT_EQ(s->Text(), "");
    EXPECT_EQ(s->ChildPar(), nullptr);
    EXPECT_EQ(DumpTree(c), "td:x| y| below|td:|td:z");
    // Into an empty cell the text goes at its start.
    table->rows(1)->cols(0)->MergeCell(true);
    EXPECT_EQ(Texts(table), "x,,z|y,,");
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

// The absorbed cell's text becomes a paragraph inside the cell: with its
// paragraph attributes, without the box (inner margins, shading, lines)
// that the cell draws, or a second box would stand inside the cell.
TEST_F(TableEditing, MergeCellLeavesTheBoxToTheCell) {
    struct Box {
        uint8_t code;
        int32_t value;
    };
    const Box box[] = {{WPAT_PaddingLeft, 170}, {WPAT_PaddingTop, 283},  {WPAT_PaddingAll, 40},
                       {WPAT_BGColor, 5},       {WPAT_ShadingValue, 20}, {WPAT_BorderTypeL, 1},
                       {WPAT_BorderFlags, 15}};
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        TParagraph* table = Table({{"x", "y"}});
        TParagraph* row = table->rows(0);
        for (TParagraph* cell : {row->cols(0), row->cols(1)})
            for (const Box& b : box)
                cell->ASet(b.code, b.value);
        row->cols(1)->ASet(WPAT_Alignment, 2);
        row->cols(0)->MergeCell(keep);
        TParagraph* c = row->cols(0);
        TParagraph* moved = c->ChildPar();
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->Text(), "y");
        EXPECT_EQ(Attr(moved, WPAT_Alignment), 2);
        for (const Box& b : box) {
            EXPECT_EQ(Attr(moved, b.code), -1) << int(b.code);
            EXPECT_EQ(Attr(c, b.code), b.value) << int(b.code);
        }
    }
}

TEST_F(TableEditing, SplitCellUndoesMergesTable) {
    struct Case {
        int n;
        bool dontBreakUp;
        const char* merged; // per cell: 'm' paprColMerge, '-' none
        int result;         // index of the result cell
    };
    const Case cases[] = {
        {2, false, "--", 1},  {3, false, "--m", 1},   {4, false, "-m-m", 2},
        {4, true, "----", 1}, {5, false, "-m-mm", 2}, {3, true, "---", 1},
    };
    for (const Case& c : cases) {
        QStringList cells;
        for (int i = 0; i < c.n; ++i)
            cells << QString::number(i);
        TParagraph* table = Table({cells});
        TParagraph* row = table->rows(0);
        for (int i = 0; i < c.n; ++i) {
            TParagraph* cell = row->cols(i);
            cell->ASet(WPAT_COLWIDTH, 1000);
            cell->SetIsWidth(10 * c.n);
            if (i > 0) cell->prop.insert(paprColMerge);
        }
        row->cols(0)->prop.insert(paprColMergeFirst);
        row->cols(0)->ASet(WPAT_COLWIDTH, 1000 + 1); // t = n * 1000 + 1
        row->cols(0)->SetIsWidth(10 * c.n);
        TWPSplitCellMode mode;
        if (c.dontBreakUp) mode.insert(wpSplitDontBreakUpInGroups);
        TParagraph* result = row->cols(0)->SplitCell(1, mode);
        EXPECT_EQ(result, row->cols(c.result)) << c.n;
        QString marks;
        for (int i = 0; i < c.n; ++i)
            marks += row->cols(i)->prop.contains(paprColMerge) ? 'm' : '-';
        EXPECT_EQ(marks, c.merged) << c.n;
        const int32_t t = c.n * 1000 + 1;
        EXPECT_EQ(Attr(row->cols(0), WPAT_COLWIDTH), t - (t / c.n) * (c.n - 1)) << c.n;
        EXPECT_EQ(Attr(row->cols(1), WPAT_COLWIDTH), t / c.n) << c.n;
        EXPECT_EQ(row->cols(1)->IsWidth(), 10);
        EXPECT_EQ(row->cols(0)->IsWidth(), 10 * c.n - (c.n - 1) * 10);
        EXPECT_FALSE(row->cols(0)->prop.contains(paprColMergeFirst));
        // The text from position 1 went to the result cell.
        EXPECT_EQ(row->cols(0)->Text(), "0");
        EXPECT_EQ(result->Text(), QString::number(c.result));
    }
}

TEST_F(TableEditing, SplitCellRightBorderAndPercent) {
    TParagraph* table = Table({{"ab", "", ""}});
    TParagraph* row = table->rows(0);
    row->cols(0)->ASet(WPAT_BorderFlags, 4);
    row->cols(0)->ASet(WPAT_COLWIDTH_PC, 3000);
    row->cols(1)->ASet(WPAT_COLWIDTH_PC, 3000);
    row->cols(2)->ASet(WPAT_COLWIDTH_PC, 3001);
    row->cols(1)->prop.insert(paprColMerge);
    row->cols(2)->prop.insert(paprColMerge);
    row->cols(0)->SplitCell(0, {wpSplitDontBreakUpInGroups});
    EXPECT_EQ(Attr(row->cols(0), WPAT_COLWIDTH_PC), 9001 - 3000 * 2);
    EXPECT_EQ(Attr(row->cols(2), WPAT_COLWIDTH_PC), 3000);
    EXPECT_EQ(Attr(row->cols(2), WPAT_BorderFlags) & 4, 4);
    EXPECT_EQ(Attr(row->cols(0), WPAT_COLWIDTH), -1);
}

TEST_F(TableEditing, SplitCellHalvesAPlainCell) {
    TParagraph* table = Table({{"Hallo Welt", "z"}});
    TParagraph* row = table->rows(0);
    TParagraph* c = row->cols(0);
    c->ASet(WPAT_COLWIDTH_PC, 5001);
    c->ASet(WPAT_CELLFlags, 0x10);
    c->SetIsWidth(101);
    c->prop.insert(paprCellIsSelected);
    c->prop.insert(paprHasDroppedMarker);
    // The cell's paragraph style, which may give its text font and size.
    TWPRTFStyleElement* style = block.RTFProps()->ParStyles()->Add(QStringLiteral("Tabelle"));
    c->SetStyle(style);
    TParagraph* n = c->SplitCell(6, {});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(row->cols(1), n);
    EXPECT_EQ(n->Style(), style->id());
    EXPECT_EQ(Attr(c, WPAT_COLWIDTH_PC), 2500);
    EXPECT_EQ(Attr(n, WPAT_COLWIDTH_PC), 2501);
    EXPECT_EQ(Attr(n, WPAT_CELLFlags), 0x10);
    EXPECT_EQ(n->IsWidth(), 50);
    EXPECT_EQ(c->IsWidth(), 51);
    EXPECT_EQ(Texts(table), "Hallo ,Welt,z");
    EXPECT_TRUE(n->prop.contains(paprIsTable));
    EXPECT_TRUE(n->prop.contains(paprCellIsSelected));
    EXPECT_TRUE(n->prop.contains(paprIsSelected));
    ASSERT_EQ(block.selection.size(), 1u);
    EXPECT_EQ(block.selection[0].from, c);
    EXPECT_EQ(block.selection[0].to, n);
    EXPECT_EQ(block.selection[0].delta, 1);
    ASSERT_EQ(block.markers.size(), 1u);
    EXPECT_EQ(block.markers[0].pos, 6);
    EXPECT_EQ(block.markers[0].to, n);
    EXPECT_ARRAYS_OK(c);
    EXPECT_ARRAYS_OK(n);

    // At the end of the text nothing moves; the markers still go along.
    TParagraph* z = row->cols(2);
    z->ASet(WPAT_COLWIDTH, 3001);
    z->prop.insert(paprHasDroppedMarker);
    TParagraph* m = z->SplitCell(z->CharCount, {});
    EXPECT_EQ(Texts(table), "Hallo ,Welt,z,");
    EXPECT_EQ(Attr(z, WPAT_COLWIDTH), 1500);
    EXPECT_EQ(Attr(m, WPAT_COLWIDTH), 1501);
    EXPECT_EQ(block.markers.back().pos, 1);
    EXPECT_EQ(block.markers.back().to, m);

    // Only merged cells: a plain cell stays whole.
    EXPECT_EQ(c->SplitCell(1, {wpOnlySplitMergedCells}), nullptr);
    EXPECT_EQ(row->ColCount(), 4);
    // A new empty cell before.
    TParagraph* before = c->SplitCell(c->CharCount, {wpSplitCreateBefore});
    EXPECT_EQ(row->cols(0), before);
    EXPECT_EQ(Texts(table), ",Hallo ,Welt,z,");
    EXPECT_EQ(block.Append("plain")->SplitCell(0, {}), nullptr);
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

TEST_F(TableEditing, SplitRowMovesCells) {
    // Without options on the last row: a new row with the cell and those
    // to its right; the cell before takes over their width.
    TParagraph* table = Table({{"a", "b", "c"}});
    TParagraph* r0 = table->rows(0);
    r0->cols(0)->ASet(WPAT_COLWIDTH, 1000);
    r0->cols(1)->ASet(WPAT_COLWIDTH, 2000);
    r0->cols(2)->ASet(WPAT_COLWIDTH, 3000);
    TParagraph* b = r0->cols(1);
    EXPECT_EQ(b->SplitRow({wpAppendToNextRow}), b);
    EXPECT_EQ(Texts(table), "a|b,c");
    EXPECT_EQ(Attr(r0->cols(0), WPAT_COLWIDTH), 6000);
    EXPECT_EQ(Attr(b, WPAT_COLWIDTH), -1);
    EXPECT_EQ(table->rows(1)->ParagraphType(), wpIsTableRow);

    // The only cell of a row stays where it is.
    EXPECT_EQ(r0->cols(0)->SplitRow({}), nullptr);
    EXPECT_EQ(Texts(table), "a|b,c");

    // On the last row the next-row options act as if not given.
    TParagraph* c = table->rows(1)->cols(1);
    EXPECT_EQ(c->SplitRow({wpOnlyMoveOneCell, wpPrependToNextRow}), c);
    EXPECT_EQ(Texts(table), "a|b|c");
    // To the front of the next row; the emptied row goes.
    TParagraph* b2 = table->rows(1)->cols(0);
    EXPECT_EQ(b2->SplitRow({wpPrependToNextRow}), b2);
    EXPECT_EQ(Texts(table), "a|b,c");
    TParagraph* a = r0->cols(0);
    EXPECT_EQ(a->SplitRow({wpPrependToNextRow}), a);
    EXPECT_EQ(Texts(table), "a,b,c");
    EXPECT_EQ(table->RowCount(), 1);
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

TEST_F(TableEditing, SplitRowIndentCellsAndPercent) {
    TParagraph* table = Table({{"i", "a", "b"}, {"j", "c"}});
    TParagraph* r0 = table->rows(0);
    r0->cols(0)->ASet(WPAT_CELLFlags, 4);
    r0->cols(1)->ASet(WPAT_COLWIDTH_PC, 2000);
    r0->cols(2)->ASet(WPAT_COLWIDTH_PC, 3000);
    // A new row copies the indent cell and puts the moved cell after it.
    r0->cols(2)->SplitRow({});
    EXPECT_EQ(Texts(table), "i,a|i,b|j,c");
    EXPECT_EQ(Attr(r0->cols(1), WPAT_COLWIDTH_PC), 5000);
    EXPECT_EQ(Attr(table->rows(1)->cols(0), WPAT_CELLFlags), 4);
    // Prepending to a row that starts with an indent cell goes after it.
    TParagraph* r2 = table->rows(2);
    r2->cols(0)->ASet(WPAT_CELLFlags, 4);
    r0->cols(1)->SplitRow({wpPrependToNextRow, wpDontFreeRows});
    EXPECT_EQ(Texts(table), "i|i,a,b|j,c");
    // A new indent cell when asked for.
    TParagraph* t2 = Table({{"x", "y"}});
    t2->rows(0)->cols(1)->SplitRow({wpAddIndentCell});
    EXPECT_EQ(Texts(t2), "x|,y");
    EXPECT_EQ(Attr(t2->rows(1)->cols(0), WPAT_COLWIDTH), 288);
    EXPECT_EQ(Attr(t2->rows(1)->cols(0), WPAT_CELLFlags), 4);
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

TEST_F(TableEditing, SplitTable) {
    TParagraph* table = Table({{"1"}, {"2"}, {"3"}});
    table->ASet(WPAT_BorderFlags, 15);
    EXPECT_THROW(table->SplitTable(false), EWPException);
    try {
        table->rows(0)->cols(0)->SplitTable(false);
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), WPMsgSplitTable);
    }
    TParagraph* second = table->rows(1)->SplitTable(false);
    EXPECT_EQ(table->NextPar(), second);
    EXPECT_EQ(Texts(table), "1|2");
    EXPECT_EQ(Texts(second), "3");
    EXPECT_EQ(Attr(second, WPAT_BorderFlags), 15);
    EXPECT_EQ(second->ParagraphType(), wpIsTable);
    // The last row: a second table with an empty copy of it.
    table->rows(1)->SetName("zwei");
    TParagraph* third = table->rows(1)->SplitTable(false);
    EXPECT_EQ(Texts(third), "");
    EXPECT_EQ(third->RowCount(), 1);
    EXPECT_EQ(third->rows(0)->ColCount(), 1);
    EXPECT_EQ(third->rows(0)->Name(), "zwei");
    EXPECT_EQ(Texts(table), "1|2");
    // Before the first row: the new table comes first.
    TParagraph* first = table->rows(0)->SplitTable(true);
    EXPECT_EQ(first->NextPar(), table);
    EXPECT_EQ(first->RowCount(), 1);
    EXPECT_EQ(Texts(table), "1|2");
    // Before a later row: that row starts the new table.
    TParagraph* fourth = table->rows(1)->SplitTable(true);
    EXPECT_EQ(Texts(table), "1");
    EXPECT_EQ(Texts(fourth), "2");
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

TEST_F(TableEditing, CompareParTable) {
    struct Case {
        const char* a;
        const char* b;
        bool number, ignoreCase, ignoreSpace;
        int32_t expected;
    };
    const Case cases[] = {
        {"abc", "abc", false, false, false, 0},
        {"abc", "ab", false, false, false, -1}, // the longer text first
        {"ab", "abc", false, false, false, 1},
        {"  b", "a", false, false, false, 1}, // leading blanks skipped
        {"Abc", "abc", false, true, false, 0},
        {"Abc", "abc", false, false, false, 1},
        {"a", "B", false, false, false, -1}, // collation, not code order
        {"ä", "b", false, false, false, -1},
        // one character at a time: the umlaut decides before the rest
        {"Ärger", "Arzt", false, true, false, 1},
        {"a b", "ab", false, false, true, 0},
        {"a b", "ab", false, false, false, -1},
        {"10", "9", false, false, false, -1},
        {"10", "9", true, false, false, 1},
        {"-1,5", "-1,25", true, false, false, -1},
        {"2", "2,0", true, false, false, 0},
    };
    const char16_t saved = WPUserDecimalSeparator();
    SetWPUserDecimalSeparator(u',');
    for (const Case& c : cases) {
        TParagraph* a = block.Append(QString::fromUtf8(c.a));
        TParagraph* b = block.Append(QString::fromUtf8(c.b));
        EXPECT_EQ(a->ComparePar(b, c.number, c.ignoreCase, c.ignoreSpace), c.expected)
            << c.a << " / " << c.b;
    }
    // Paragraphs marked as numbers compare as numbers by themselves.
    TParagraph* x = block.Append("10");
    TParagraph* y = block.Append("9");
    x->ASet(WPAT_ParOnlyNumbers, 1);
    y->ASet(WPAT_ParOnlyNumbers, 1);
    EXPECT_EQ(x->ComparePar(y, false, false, false), 1);
    // Object characters are no text: "Seite <field>2" compares as "Seite 2",
    // also where the field stands among leading blanks.
    TParagraph* field = block.Append(" ");
    field->AppendTextObject("PAGE", 0, QString(), {});
    field->Append(" Seite 2");
    EXPECT_EQ(field->ComparePar(block.Append("Seite 2"), false, false, false), 0);
    EXPECT_EQ(field->ComparePar(block.Append("Seite 3"), false, false, false), -1);

    struct MethodCase {
        const char* a;
        const char* b;
        int32_t method, expected;
    };
    const MethodCase methods[] = {
        {"Abc", "abc", 1, 0},
        {"b", "A", 1, 1},
        {"1.000,5", "999", 2, 1},
        {"x", "0", 2, 0},
        {"3,5", "3,25", 2, 1},
        {"01.02.2026", "31.12.2025", 3, 1},
        {"kein", "1.1.2000", 3, -1},
        {"a", "b", 4, 0},
        {"b", "a", 0, 1},
    };
    for (const MethodCase& m : methods) {
        TParagraph* a = block.Append(QString::fromUtf8(m.a));
        TParagraph* b = block.Append(QString::fromUtf8(m.b));
        EXPECT_EQ(a->ComparePar(b, m.method), m.expected) << m.a << " / " << m.b << " " << m.method;
    }
    SetWPUserDecimalSeparator(saved);
}

} // namespace
