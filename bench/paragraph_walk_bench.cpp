// Walking a large document paragraph by paragraph with Next and asking each
// paragraph its number, as readers, writers and the formatter do. 100,000
// nodes: plain paragraphs with every fifth followed by a 3 x 3 table whose
// cells sometimes hold a further paragraph. Each walk starts right after a
// change of the tree links, so the cached numbers are rebuilt once per walk.
// The Time column is the time of one whole walk.
#include "bench_block.h"
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace verbora;

namespace {

constexpr int NodeCount = 100'000;

// Builds the document and returns its node count.
int Build(BenchBlock& block) {
    int nodes = 0;
    TParagraph* last = nullptr;
    auto top = [&](TParagraph* p) {
        if (last)
            last->SetNextPar(p);
        else
            block.SetFirstPar(p);
        last = p;
    };
    for (int i = 0; nodes < NodeCount; ++i) {
        auto* p = new TParagraph(&block);
        p->InsertQuickly(0, QStringLiteral("Absatz %1 mit etwas Text").arg(i), 0);
        top(p);
        ++nodes;
        if (i % 5 == 4) {
            TParagraph* table = TParagraph::CreateTable(p);
            last = table;
            ++nodes;
            for (int r = 0; r < 3; ++r) {
                TParagraph* row = table->AppendNewRow(true);
                ++nodes;
                for (int c = 0; c < 3; ++c) {
                    TParagraph* cell = row->AppendNewCell(true);
                    ++nodes;
                    if ((r + c + i) % 4 == 0) {
                        cell->AppendNewPar(true);
                        ++nodes;
                    }
                }
            }
        }
    }
    return nodes;
}

void BM_WalkAskingParNr(benchmark::State& state) {
    BenchBlock block;
    const int nodes = Build(block);
    int64_t sum = 0;
    for (auto _ : state) {
        TParagraph::TreeChanged(); // as after an edit
        for (TParagraph* p = block.FirstPar(); p; p = p->Next())
            sum += p->ParNr();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["nodes"] = nodes;
    state.counters["paragraphs_per_s"] =
        benchmark::Counter(double(nodes) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkAskingParNr)->Unit(benchmark::kMillisecond);

void BM_WalkOnly(benchmark::State& state) {
    BenchBlock block;
    const int nodes = Build(block);
    int64_t count = 0;
    for (auto _ : state) {
        for (TParagraph* p = block.FirstPar(); p; p = p->Next())
            ++count;
        benchmark::DoNotOptimize(count);
    }
    state.counters["nodes"] = nodes;
    state.counters["paragraphs_per_s"] =
        benchmark::Counter(double(nodes) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond);

// Editing between questions: every 1,000th paragraph a node is inserted, so
// the numbers are rebuilt a hundred times per walk.
void BM_WalkWithEdits(benchmark::State& state) {
    BenchBlock block;
    const int nodes = Build(block);
    int64_t sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<TParagraph*> added;
        state.ResumeTiming();
        int i = 0;
        for (TParagraph* p = block.FirstPar(); p; p = p->Next()) {
            sum += p->ParNr();
            if (++i % 1000 == 0 && !p->ParentPar()) added.push_back(p->AppendNewPar(true));
        }
        state.PauseTiming();
        for (TParagraph* p : added)
            p->DeleteParagraph();
        state.ResumeTiming();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_WalkWithEdits)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
