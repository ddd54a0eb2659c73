// Sorting the rows of a table as the editor's table sort does: the rows are
// taken out as a list, grouped (one group per row id, header and footer
// rows kept apart), the groups sorted by the text of one column with the
// German collation, written back and given to the table again. Tables of
// 1,000 to 5,000 data rows with three columns, one header and one footer
// row; every pass sorts in the other direction, so each pass moves every
// row. The Time column is one whole sort; rows_per_s should stay about
// level as the table grows (the work grows as n log n).
#include "bench_block.h"
#include "engine/model/paragraph_list.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace verbora;

namespace {

TParagraph* BuildTable(BenchBlock& block, int rows) {
    auto* start = new TParagraph(&block);
    block.SetFirstPar(start);
    TParagraph* table = TParagraph::CreateTable(start);
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> word(0, 25);
    auto addRow = [&](int id) {
        TParagraph* row = table->AppendNewRow(true);
        row->ASet(WPAT_ParID, id);
        for (int c = 0; c < 3; ++c) {
            QString text;
            for (int k = 0; k < 8; ++k)
                text += QChar(u'a' + word(rng));
            row->AppendNewCell(true)->InsertQuickly(0, text, 0);
        }
        return row;
    };
    addRow(0)->prop.insert(paprIsHeader);
    for (int i = 1; i <= rows; ++i)
        addRow(i);
    addRow(rows + 1)->prop.insert(paprIsFooter);
    return table;
}

void BM_SortTableRows(benchmark::State& state) {
    BenchBlock block;
    const int rows = int(state.range(0));
    TParagraph* table = BuildTable(block, rows);
    constexpr int32_t kColumn = 1;
    auto byColumn = [](TParagraph* a, TParagraph* b, int32_t column, TWPParagraphCompareModes mode,
                       void*) {
        const int32_t r = a->cols(column)->ComparePar(b->cols(column), false, true, false);
        return mode.contains(wpCompareSortReverse) ? -r : r;
    };
    bool reverse = false;
    for (auto _ : state) {
        std::unique_ptr<TWPParagraphList> list = table->GetChildrenAsList();
        TWPListOfParagraphList groups;
        groups.LoadItems(list.get(), WPListEditorSortMode, kColumn);
        TWPParagraphCompareModes mode;
        if (reverse) mode.insert(wpCompareSortReverse);
        groups.Sort(byColumn, kColumn, mode, nullptr, nullptr);
        groups.WriteItems(list.get());
        table->SetChildrenFromList(list.get());
        reverse = !reverse;
    }
    if (table->RowCount() != rows + 2) state.SkipWithError("rows lost");
    state.counters["rows"] = rows;
    state.counters["rows_per_s"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SortTableRows)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
