#pragma once
// A shown editor over a few paragraphs of text (fixed-metric measuring),
// with helpers to reach the top-level paragraphs, list their texts and
// dump the whole tree for undo comparisons.
#include "../document/doc_fixture.h"
#include "editor_fixture.h"
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace verbora::testing {

class EditorTextTest : public ::testing::Test {
public:
    void Make(const QStringList& pars) {
        edit = ShownEditor::Make();
        FillAndFormat(*edit, pars, 12240, 15840, &device);
        cur = edit->Memo()->Cursor();
        cur->MoveTo(Body()->FirstPar(), 0);
    }
    TWPRTFDataBlock* Body() { return edit->Memo()->Body(); }
    TWPRTFDataCollectionBase* Doc() { return edit->GetRTData(); }
    // The n-th paragraph of the body's top level.
    TParagraph* Top(int n) {
        TParagraph* p = Body()->FirstPar();
        for (int i = 0; p && i < n; ++i)
            p = p->NextPar();
        return p;
    }
    QStringList TopTexts() {
        QStringList out;
        for (TParagraph* p = Body()->FirstPar(); p; p = p->NextPar())
            out << (p->ParagraphType() == wpIsTable ? QStringLiteral("<table>") : p->Text());
        return out;
    }
    // A table of rows x cols cells "rc" after `after`.
    TParagraph* AddTextTable(TParagraph* after, int rows, int cols) {
        TParagraph* t = TParagraph::CreateTable(after);
        for (int r = 0; r < rows; ++r) {
            TParagraph* row = t->AppendNewRow(true);
            for (int c = 0; c < cols; ++c)
                row->AppendNewCell(true)->SetText(QStringLiteral("%1%2").arg(r).arg(c));
        }
        return t;
    }
    static QStringList RowTexts(TParagraph* row) {
        QStringList out;
        for (TParagraph* c = row ? row->ChildPar() : nullptr; c; c = c->NextPar())
            out << c->Text();
        return out;
    }
    // Undo from here on, with nothing recorded before.
    void StartRecording() {
        edit->SetEditOptions({wpActivateUndo});
        Doc()->UndoClear();
    }
    QString Dump() { return DumpBlock(Body(), DumpLevel::Full); }

    EditingEngineUnit unit;
    LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    TWPRTFDataCursor* cur = nullptr;
};

} // namespace verbora::testing
