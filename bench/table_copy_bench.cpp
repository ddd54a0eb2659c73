// Copying a whole table, as the editor's table commands do before they
// change one (the table is recorded for undo) and as duplicating a table
// does: tables of 1,000 to 10,000 rows with three cells each. rows_per_s
// stays about level when a copy grows linearly with the rows.
#include "bench_table.h"
#include "engine/document/document_collection.h"
#include "engine/model/rtf_props.h"

#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

struct TableDoc {
    explicit TableDoc(int rows) {
        doc.MakeRTFProps();
        body = doc.Append(wpIsBody, wpraIgnored, QString());
        TParagraph* start = body->FirstPar();
        start->SetText(QStringLiteral("Vor der Tabelle"));
        table = TParagraph::CreateTable(start);
        AppendBenchRows(table, body, rows);
        doc.Cursor()->SetRTFData(body);
    }
    TWPRTFDataCollectionBase doc;
    TWPRTFDataBlock* body = nullptr;
    TParagraph* table = nullptr;
};

void Report(benchmark::State& state, int rows) {
    state.counters["rows"] = rows;
    state.counters["rows_per_s"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RecordTableForUndo(benchmark::State& state) {
    const int rows = int(state.range(0));
    TableDoc d(rows);
    d.body->SetActivateUNDO(true);
    for (auto _ : state) {
        d.doc.UndoBufferSaveTo(d.table, wpuReplaceParTotal, wputAny);
        state.PauseTiming();
        d.doc.UndoClear();
        state.ResumeTiming();
    }
    Report(state, rows);
}

void BM_DuplicateTable(benchmark::State& state) {
    const int rows = int(state.range(0));
    TableDoc d(rows);
    for (auto _ : state) {
        TParagraph* copy = d.table->Duplicate(true, true, false, {});
        state.PauseTiming();
        if (copy->RowCount() != rows) state.SkipWithError("rows lost");
        copy->DeleteParagraph();
        state.ResumeTiming();
    }
    Report(state, rows);
}

BENCHMARK(BM_RecordTableForUndo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateTable)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
