#pragma once
// A shown editor with "vor", a table of r x c cells "00".."rc" (2000 twips
// each) and "nach", the native writer registered, and the document's state
// as the native writer writes it plus the marks it leaves out.
#include "document_dump.h"
#include "editor_fixture.h"
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/formats/formats_startup.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QBuffer>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace verbora::testing {

// The native reader and writer for the life of the object.
class FormatsUnit {
public:
    FormatsUnit() { VerboraFormatsStartup(); }
    ~FormatsUnit() { VerboraFormatsShutdown(); }
    FormatsUnit(const FormatsUnit&) = delete;
    FormatsUnit& operator=(const FormatsUnit&) = delete;
};

class TableCommandsTest : public ::testing::Test {
public:
    template <class Edit = TWPCustomRtfEdit> void MakeTable(int rows, int cols) {
        edit = ShownEditor::Make<Edit>();
        FillAndFormat(*edit, {QStringLiteral("vor"), QStringLiteral("nach")}, 12240, 15840,
                      &device);
        table = TParagraph::CreateTable(Body()->FirstPar());
        for (int r = 0; r < rows; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            for (int c = 0; c < cols; ++c) {
                TParagraph* cell = row->AppendNewCell(true);
                cell->SetText(QStringLiteral("%1%2").arg(r).arg(c));
                cell->ASet(WPAT_COLWIDTH, 2000);
            }
        }
        Reformat();
        cur = edit->Memo()->Cursor();
        cur->MoveTo(Body()->FirstPar(), 0);
    }
    void Reformat() {
        Doc()->NeedReformat(true);
        edit->ReformatAll(true, false);
    }
    // Undo from here on, with nothing recorded before.
    void StartRecording() {
        edit->SetEditOptions({wpActivateUndo});
        Doc()->UndoClear();
    }
    TWPRTFDataBlock* Body() { return edit->Memo()->Body(); }
    TWPRTFDataCollectionBase* Doc() { return edit->GetRTData(); }
    TParagraph* Cell(int r, int c) {
        TParagraph* row = table ? table->rows(r) : nullptr;
        return row ? row->cols(c) : nullptr;
    }
    void PlaceIn(int r, int c) {
        cur->HideSelection();
        ASSERT_TRUE(Cell(r, c));
        cur->MoveTo(Cell(r, c), 1);
    }
    // The n-th paragraph of the body's top level.
    void PlaceAtTop(int n) {
        TParagraph* p = Body()->FirstPar();
        for (int i = 0; p && i < n; ++i)
            p = p->NextPar();
        ASSERT_TRUE(p);
        cur->HideSelection();
        cur->MoveTo(p, 0);
    }
    void SelectCells(const std::vector<std::pair<int, int>>& cells) {
        std::vector<TParagraph*> list;
        for (auto [r, c] : cells)
            list.push_back(Cell(r, c));
        cur->MoveTo(list.front(), 0);
        ASSERT_TRUE(cur->SelectCells(list));
    }
    QStringList RowTexts(int r) {
        QStringList out;
        for (TParagraph* c = table->rows(r)->ChildPar(); c; c = c->NextPar())
            out << c->Text();
        return out;
    }
    // A cell's own text and its paragraphs, joined by "|".
    QString CellText(int r, int c) {
        QStringList out;
        TParagraph* cell = Cell(r, c);
        out << cell->Text();
        for (TParagraph* p = cell->ChildPar(); p; p = p->NextPar())
            out << p->Text();
        return out.join('|');
    }
    QStringList TopTexts() {
        QStringList out;
        for (TParagraph* p = Body()->FirstPar(); p; p = p->NextPar())
            out << (p->ParagraphType() == wpIsTable ? QStringLiteral("<table>") : p->Text());
        return out;
    }
    // What the native writer writes, then the body's tree with the merge
    // marks of its cells, which the writer does not write.
    QString State() {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(Doc()->SaveToStream(&buffer, QStringLiteral("VERBORA")));
        return QString::fromUtf8(bytes) + QStringLiteral("\n") +
               DumpBlock(Body(), DumpLevel::Attributes);
    }

    EditingEngineUnit unit;
    LayoutUnit layout;
    FormatsUnit formats;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    TWPRTFDataCursor* cur = nullptr;
    TParagraph* table = nullptr;
};

} // namespace verbora::testing
