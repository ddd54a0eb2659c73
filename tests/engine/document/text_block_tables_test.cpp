// What tables ask of their document: the editing engine measures cells for
// auto-fit, the document's formatter measures minimum widths, and the
// cursor counts the selected cells.
#include "doc_fixture.h"
#include "engine/document/data_cursor.h"
#include "engine/document/text_block.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// An engine whose measuring step gives every character 8 pixels.
class FixedWidthEngine : public RecordingEngine {
public:
    // Both widths are set on the paragraph before the base class runs its own step on it; the call
    // count and last end position are kept for the test to compare.
    void InitializePar(TWPRTFDataBlock* block, TParagraph* par, int32_t from_pos,
                       int32_t to_pos) override {
        ++Calls;
        LastTo = to_pos;
        par->SetMaxWidth(par->CharCount * 8);
        // A character code of 32 or below ends a run, so the minimum is the longest unbreakable
        // word: "cc dd" has a maximum of 5 * 8 = 40 and a minimum of 16.
        int32_t run = 0, best = 0;
        for (int32_t i = 0; i < par->CharCount; ++i) {
            run = par->CharItem[size_t(i)] > 32 ? run + 8 : 0;
            best = std::max(best, run);
        }
        par->SetMinWidth(best);
        TWPRTFEngineBasis::InitializePar(block, par, from_pos, to_pos);
    }
    int Calls = 0;
    int32_t LastTo = 0;
};

class MinimumFormatter : public TWPAbstractRTFDataBlockFormatter {
public:
    // The 77 goes in through std::max, so a caller's larger maximum survives; the returned
    // character count makes the result easy to predict.
    int32_t CalcMinimumWidth(TParagraph* par, int32_t& maximum) override {
        maximum = std::max(maximum, 77);
        return par->CharCount;
    }
};

// A body with a 2 x 2 table of the given texts.
TParagraph* BodyTable(TWPRTFDataCollectionBase& doc, const QStringList& texts) {
    TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* table = TParagraph::CreateTable(body->FirstPar());
    for (int r = 0; r < 2; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        // Texts are taken row by row, so row 1, column 0 reads index 2. QStringList::value gives
        // an empty string for an index past the list, so a short list leaves the remaining cells
        // blank.
        for (int c = 0; c < 2; ++c)
            row->AppendNewCell(true)->InsertQuickly(0, texts.value(r * 2 + c), 0);
    }
    return table;
}

TEST(TextBlockTables, AutoFitMeasuresThroughTheEngine) {
    DocumentFixture f;
    FixedWidthEngine engine;
    f.doc.SetRTFEngine(&engine, true);
    bool beforeCalled = false;
    engine.FBeforeInitializePar = [&](void*, TWPRTFEngineBasis* e, TWPRTFDataBlock* b,
                                      TParagraph* p) {
        beforeCalled = e == &engine && b == f.doc.Body() && p != nullptr;
    };
    TParagraph* table = BodyTable(f.doc, {"aaaa", "b", "cc dd", "e"});
    int32_t mn = 0, mx = 0;
    table->UpdateMinMaxWidth(1000, false, mn, mx);
    // One measuring call for each of the four cells, with INT32_MAX as an open end position.
    EXPECT_EQ(engine.Calls, 4);
    EXPECT_EQ(engine.LastTo, INT32_MAX);
    EXPECT_TRUE(beforeCalled);
    EXPECT_FALSE(table->GetCell(0, 0)->prop.contains(paprMustInit));
    // The division is exact: 14400 / 1440 = 10. Column 0 follows its widest text, "cc dd", not the
    // 32 pixels of "aaaa", so 50, 18 and 68 are expected.
    const int32_t extra = 150 * 96 / 1440;
    // Natural widths fit: columns of 40 and 8 pixels of text.
    EXPECT_EQ(table->GetCell(0, 0)->IsWidth(), 40 + extra);
    EXPECT_EQ(table->GetCell(1, 1)->IsWidth(), 8 + extra);
    EXPECT_EQ(table->IsWidth(), 48 + 2 * extra);

    // Without an engine nothing measures: the paragraph keeps its flag.
    f.doc.SetRTFEngine(&engine, false);
    TParagraph* p = f.doc.Body()->FirstPar();
    // The flag is set by hand, so finding it afterwards proves that no measuring took place.
    p->prop.insert(paprMustInit);
    p->UpdateMinMaxWidth(100, true, mn, mx);
    EXPECT_TRUE(p->prop.contains(paprMustInit));
}

TEST(TextBlockTables, MinimumWidthFromTheDocumentsFormatter) {
    DocumentFixture f;
    MinimumFormatter formatter;
    TParagraph* table = BodyTable(f.doc, {"abc", "", "", ""});
    int32_t maximum = 0;
    // No formatter: nothing is measured yet.
    EXPECT_EQ(table->GetCell(0, 0)->CalcMinimumWidth(maximum), 0);
    f.doc.SetFormatter(&formatter);
    EXPECT_EQ(table->GetCell(0, 0)->CalcMinimumWidth(maximum), 3);
    EXPECT_EQ(maximum, 77);
    // The formatter is declared after the fixture and is destroyed first, so the document must let
    // go of it here.
    f.doc.SetFormatter(nullptr);
}

TEST(TextBlockTables, CellSelectionCountsInTheCursor) {
    DocumentFixture f;
    TParagraph* table = BodyTable(f.doc, {"a", "b", "c", "d"});
    TWPRTFDataCursor* cursor = f.doc.Cursor();
    table->GetCell(0, 1)->CellSelectionAdd();
    // Adding a cell that is already selected must not count it twice.
    table->GetCell(0, 1)->CellSelectionAdd();
    EXPECT_EQ(cursor->parblock_count, 1);
    EXPECT_EQ(cursor->block_s_par, table->GetCell(0, 1));
    // Selecting a row adds both of its cells, 1 + 2 = 3, and moves the end of the selection while
    // its start stays at the first cell.
    table->rows(1)->CellSelectionAdd();
    EXPECT_EQ(cursor->parblock_count, 3);
    EXPECT_EQ(cursor->block_s_par, table->GetCell(0, 1));
    EXPECT_EQ(cursor->block_e_par, table->GetCell(1, 1));
    table->CellSelectionRemove();
    EXPECT_EQ(cursor->parblock_count, 0);
    cursor->parblock_count = 0;
    // Setting the flag directly makes cell and counter disagree: a selected cell with a count of
    // 0, which a plain decrement would turn into -1.
    table->GetCell(0, 0)->prop.insert(paprCellIsSelected);
    table->GetCell(0, 0)->CellSelectionRemove(); // never below zero
    EXPECT_EQ(cursor->parblock_count, 0);
}

} // namespace
