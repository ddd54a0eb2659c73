// TableAdd through the editor with undo on: new tables of 100, 1,000 and
// 4,000 rows of ten cells, behind 2,000 paragraphs of text. Rows go behind
// the row made last, so the time per row should stay level as the table
// grows. Removing the table between runs is not timed.
//
// Reported: tables per second, and rows and cells per second (level when
// TableAdd grows linearly with the table).
#include "bench_app.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace verbora;

namespace {

constexpr int kColumns = 10;

struct Editor {
    // The editor goes before the unit it uses.
    bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown}};
    std::unique_ptr<TWPCustomRtfEdit> edit = std::make_unique<TWPCustomRtfEdit>();
    TWPRTFDataBlock* body = edit->Memo()->Body();

    explicit Editor(int textParagraphs) {
        TParagraph* p = body->FirstPar();
        p->SetText(QStringLiteral("Vor der Tabelle"));
        for (int i = 0; i < textParagraphs; ++i) {
            p = body->AppendNewPar(true);
            p->SetText(QStringLiteral("Absatz %1 mit etwas Text davor").arg(i));
        }
        edit->SetEditOptions({wpActivateUndo});
    }
    void PlaceAtEnd() {
        TParagraph* last = body->LastPar();
        edit->Memo()->Cursor()->MoveTo(last, last->CharCount);
    }
};

void BM_TableAdd(benchmark::State& state) {
    const int rows = int(state.range(0));
    Editor e(2000);
    TWPRTFDataCollectionBase* doc = e.edit->GetRTData();
    for (auto _ : state) {
        state.PauseTiming();
        e.PlaceAtEnd();
        state.ResumeTiming();
        TParagraph* cell =
            e.edit->TableAdd(kColumns, rows, {wptblCreateHeaderRow, wptblActivateBorders});
        state.PauseTiming();
        TParagraph* table = cell ? cell->ParentTable() : nullptr;
        if (!table || table->RowCount() != rows + 1) state.SkipWithError("wrong table");
        doc->Undo();
        doc->UndoClear();
        state.ResumeTiming();
    }
    state.counters["tables/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rows_per_s"] =
        benchmark::Counter(double(state.iterations()) * rows, benchmark::Counter::kIsRate);
    state.counters["cells_per_s"] = benchmark::Counter(double(state.iterations()) * rows * kColumns,
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TableAdd)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
