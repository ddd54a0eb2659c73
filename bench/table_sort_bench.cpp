// Sorting the rows of a table as the editor's table sort does: the rows are
// taken out as a list, grouped (one group per row id, header and footer
// rows kept apart), the groups sorted by the text of one column with the
// German collation, written back and given to the table again. Tables of
// 1,000 to 10,000 data rows with three columns, one header and one footer
// row; every pass sorts in the other direction, so each pass moves every
// row. The Time column is one whole sort; compares_per_pass shows the
// n log n growth of the comparisons.
//
// BM_RelinkTableRows is the floor under it: the same passes without the
// sort, over rows whose order no longer follows their place in memory. Its
// time per row grows with the table as well, because rows that no longer
// fit the processor caches cost a memory access each; the sort's rows pay
// the same price in every comparison.
#include "bench_block.h"
#include "engine/model/paragraph_list.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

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
    int64_t compares = 0;
    auto counted = [&](TParagraph* a, TParagraph* b, int32_t column, TWPParagraphCompareModes mode,
                       void* data) {
        ++compares;
        return byColumn(a, b, column, mode, data);
    };
    bool reverse = false;
    for (auto _ : state) {
        std::unique_ptr<TWPParagraphList> list = table->GetChildrenAsList();
        TWPListOfParagraphList groups;
        groups.LoadItems(list.get(), WPListEditorSortMode, kColumn);
        TWPParagraphCompareModes mode;
        if (reverse) mode.insert(wpCompareSortReverse);
        groups.Sort(counted, kColumn, mode, nullptr, nullptr);
        groups.WriteItems(list.get());
        table->SetChildrenFromList(list.get());
        reverse = !reverse;
    }
    if (table->RowCount() != rows + 2) state.SkipWithError("rows lost");
    state.counters["rows"] = rows;
    state.counters["compares_per_pass"] = double(compares) / double(state.iterations());
    state.counters["rows_per_s"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_RelinkTableRows(benchmark::State& state) {
    BenchBlock block;
    const int rows = int(state.range(0));
    TParagraph* table = BuildTable(block, rows);
    // Once into a random order, as a sort leaves them.
    {
        std::unique_ptr<TWPParagraphList> list = table->GetChildrenAsList();
        std::vector<TParagraph*> v;
        for (int32_t i = 0; i < list->Count(); ++i)
            v.push_back(list->Items(i));
        std::shuffle(v.begin() + 1, v.end() - 1, std::mt19937(7));
        for (int32_t i = 0; i < list->Count(); ++i)
            list->SetItems(i, v[size_t(i)]);
        table->SetChildrenFromList(list.get());
    }
    for (auto _ : state) {
        std::unique_ptr<TWPParagraphList> list = table->GetChildrenAsList();
        TWPListOfParagraphList groups;
        groups.LoadItems(list.get(), WPListEditorSortMode, 1);
        groups.WriteItems(list.get());
        table->SetChildrenFromList(list.get());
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
BENCHMARK(BM_RelinkTableRows)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
