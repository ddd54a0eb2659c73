// Auto-fit of a large table as the page formatter runs it before laying the
// table out: UpdateMinMaxWidth on a 200-row, 10-column table whose every
// 17th cell holds a nested 3 x 3 table. Cells are measured through the
// block's engine route with a fixed 7 pixels per character. "measure" marks
// every paragraph for initialisation first (the table was just loaded or
// edited throughout); "fitted" fits an already measured table again (a
// reformat after an edit elsewhere). The Time column is one whole fit.
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace verbora;

namespace {

constexpr int Rows = 200;
constexpr int Cols = 10;
constexpr int NestedEvery = 17;

class MeasuringBlock : public TWPBlockLink {
public:
    MeasuringBlock() : FProps(std::make_unique<TWPRTFProps>()) {}
    ~MeasuringBlock() override {
        TParagraph* first = FFirstPar;
        FFirstPar = nullptr;
        TParagraph::FreeChain(first);
    }
    TWPRTFProps* RTFProps() const override { return FProps.get(); }
    void InitializePar(TParagraph* par) override {
        int32_t run = 0, best = 0;
        for (int32_t i = 0; i < par->CharCount; ++i) {
            run = par->CharItem[size_t(i)] > 32 ? run + 7 : 0;
            best = std::max(best, run);
        }
        par->SetMinWidth(best);
        par->SetMaxWidth(par->CharCount * 7);
        par->prop.erase(paprMustInit);
    }

private:
    std::unique_ptr<TWPRTFProps> FProps;
};

struct Doc {
    MeasuringBlock block;
    TParagraph* table = nullptr;
    std::vector<TParagraph*> all;
    int nested = 0;
};

void Build(Doc& d) {
    auto* start = new TParagraph(&d.block);
    d.block.SetFirstPar(start);
    d.table = TParagraph::CreateTable(start);
    int n = 0;
    for (int r = 0; r < Rows; ++r) {
        TParagraph* row = d.table->AppendNewRow(true);
        for (int c = 0; c < Cols; ++c, ++n) {
            TParagraph* cell = row->AppendNewCell(true);
            cell->InsertQuickly(0, QStringLiteral("Zelle %1 in Zeile %2").arg(c).arg(r), 0);
            if (c == 0) cell->ASet(WPAT_COLWIDTH, 1200);
            d.all.push_back(cell);
            if (n % NestedEvery != NestedEvery - 1) continue;
            ++d.nested;
            TParagraph* inner = TParagraph::CreateTable(cell);
            for (int ir = 0; ir < 3; ++ir) {
                TParagraph* irow = inner->AppendNewRow(true);
                for (int ic = 0; ic < 3; ++ic) {
                    TParagraph* icell = irow->AppendNewCell(true);
                    icell->InsertQuickly(0, QStringLiteral("innen %1").arg(ic), 0);
                    d.all.push_back(icell);
                }
            }
        }
    }
}

void Fit(benchmark::State& state, bool remeasure, bool alignToWidth) {
    Doc d;
    Build(d);
    for (auto _ : state) {
        if (remeasure)
            for (TParagraph* p : d.all)
                p->prop.insert(paprMustInit);
        int32_t mn = 0, mx = 0;
        benchmark::DoNotOptimize(d.table->UpdateMinMaxWidth(900, alignToWidth, mn, mx));
    }
    state.counters["cells"] = double(d.all.size());
    state.counters["nested_tables"] = d.nested;
}

void BM_UpdateMinMaxWidth_measure(benchmark::State& s) {
    Fit(s, true, true);
}
void BM_UpdateMinMaxWidth_fitted(benchmark::State& s) {
    Fit(s, false, true);
}
void BM_UpdateMinMaxWidth_natural(benchmark::State& s) {
    Fit(s, false, false);
}

} // namespace

BENCHMARK(BM_UpdateMinMaxWidth_measure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateMinMaxWidth_fitted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateMinMaxWidth_natural)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
