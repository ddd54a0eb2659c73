// InsertRow through the editor with undo on, in tables of 100 and 1,000
// rows of three cells, alone and after 2,000 paragraphs of text. Each
// command saves the whole table for undo first, so its time should grow
// with the table and not with the text around it. The undo that puts the
// table back between two commands is not timed.
//
// Reported: commands per second, and table rows per second (level when a
// command grows linearly with its table).
#include "bench_app.h"
#include "bench_table.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

using namespace verbora;

namespace {

struct Editor {
    // The editor goes before the unit it uses.
    bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown}};
    std::unique_ptr<TWPCustomRtfEdit> edit = std::make_unique<TWPCustomRtfEdit>();
    TWPRTFDataBlock* body = edit->Memo()->Body();
    int rows = 0;

    Editor(int tableRows, int textParagraphs) : rows(tableRows) {
        TParagraph* p = body->FirstPar();
        p->SetText(QStringLiteral("Vor der Tabelle"));
        for (int i = 0; i < textParagraphs; ++i) {
            p = body->AppendNewPar(true);
            p->SetText(QStringLiteral("Absatz %1 mit etwas Text davor").arg(i));
        }
        TParagraph* table = TParagraph::CreateTable(p);
        AppendBenchRows(table, body, tableRows);
        body->AppendNewPar(true)->SetText(QStringLiteral("Nach der Tabelle"));
        edit->SetEditOptions({wpActivateUndo});
        Place();
    }
    TParagraph* Table() {
        for (TParagraph* p = body->FirstPar(); p; p = p->NextPar())
            if (p->ParagraphType() == wpIsTable) return p;
        return nullptr;
    }
    // The cursor in the middle row's first cell.
    void Place() {
        TParagraph* table = Table();
        edit->Memo()->Cursor()->MoveTo(table->rows(rows / 2)->cols(0), 0);
    }
};

void BM_InsertRow(benchmark::State& state) {
    const int rows = int(state.range(0));
    Editor e(rows, int(state.range(1)));
    TWPRTFDataCollectionBase* doc = e.edit->GetRTData();
    for (auto _ : state) {
        if (!e.edit->InsertRow()) state.SkipWithError("no row inserted");
        state.PauseTiming();
        doc->Undo();
        doc->UndoClear();
        if (e.Table()->RowCount() != rows) state.SkipWithError("undo did not restore the rows");
        e.Place();
        state.ResumeTiming();
    }
    state.counters["commands/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rows_per_s"] =
        benchmark::Counter(double(state.iterations()) * rows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertRow)
    ->ArgsProduct({{100, 1000}, {0, 2000}})
    ->ArgNames({"rows", "text_pars"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
