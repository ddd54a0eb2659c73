// Table edits inside a document are undone to the exact tree they started
// from: combining cells records its row itself; for the other edits the
// table is recorded first, as the editor's table commands do.
#include "doc_fixture.h"
#include "document_dump.h"
#include "engine/document/data_cursor.h"

#include <gtest/gtest.h>

#include <functional>

using namespace verbora;
using namespace verbora::testing;

namespace {

class TableEditingUndo : public ::testing::Test {
protected:
    TableEditingUndo() {
        body = f.doc.Append(wpIsBody, wpraIgnored, QString());
        TParagraph* first = body->FirstPar();
        first->InsertQuickly(0, "vorher", 0);
        table = TParagraph::CreateTable(first);
        const char* texts[3][3] = {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}};
        for (auto& rowTexts : texts) {
            TParagraph* row = table->AppendNewRow(true);
            int32_t w = 1000;
            for (const char* t : rowTexts) {
                TParagraph* cell = row->AppendNewCell(true);
                cell->InsertQuickly(0, QString::fromLatin1(t), 0);
                cell->ASet(WPAT_COLWIDTH, w += 500);
            }
        }
        f.doc.Cursor()->SetRTFData(body);
        f.doc.Cursor()->MoveTo(table->rows(1)->cols(1), 0);
        body->SetActivateUNDO(true);
        f.doc.UndoClear();
    }
    // Runs the edit, checks that it changed the tree, undoes everything
    // and compares with the tree before.
    void EditAndUndo(const std::function<void()>& edit, bool recordTable) {
        const QString start = DumpBlock(body, DumpLevel::Full);
        if (recordTable) f.doc.UndoBufferSaveCurrentTable(wputAny);
        edit();
        ASSERT_NE(DumpBlock(body, DumpLevel::Full), start);
        for (int i = 0; i < 50 && f.doc.CanUndo(); ++i)
            f.doc.Undo();
        EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
    }
    DocumentFixture f;
    TWPRTFDataBlock* body = nullptr;
    TParagraph* table = nullptr;
};

TEST_F(TableEditingUndo, MergeCellRecordsItsRow) {
    EditAndUndo([&] { table->rows(1)->cols(0)->MergeCell(false); }, false);
    EditAndUndo([&] { table->rows(0)->cols(1)->MergeCell(true); }, false);
}

TEST_F(TableEditingUndo, EditsAfterRecordingTheTable) {
    EditAndUndo([&] { table->rows(1)->cols(1)->SplitCell(0, {}); }, true);
    EditAndUndo(
        [&] {
            TParagraph* row = table->rows(2);
            row->cols(1)->prop.insert(paprColMerge);
            row->cols(2)->prop.insert(paprColMerge);
            row->cols(0)->SplitCell(1, {});
        },
        true);
    EditAndUndo([&] { table->rows(1)->cols(1)->SplitRow({}); }, true);
    EditAndUndo([&] { table->rows(0)->cols(2)->SplitRow({wpAppendToNextRow}); }, true);
    EditAndUndo([&] { table->rows(1)->SplitTable(false); }, true);
}

} // namespace
