// The icon sheet: rendering the built-in SVG sheet at the cell sizes the
// toolbar asks for (once per size at run time), and a request for a size
// already rendered, which must not touch the sheet. Times are per render
// (including loading the sheet, see BM_LoadSheet) and per cached request.
#include "bench_app.h"
#include "engine/accessories/image_list.h"
#include "platform/clock.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

void BM_RenderSheet(benchmark::State& state) {
    const int cell = int(state.range(0));
    for (auto _ : state) {
        // A fresh list each time, so that every request renders.
        TWPImageList list;
        if (!list.LoadSVGFromResource(kIconSheetResource, true, kIconSheetColumns,
                                      kIconSheetRows)) {
            state.SkipWithError("no icon sheet");
            return;
        }
        benchmark::DoNotOptimize(list.GetImage(cell, cell, false, false, false, false));
    }
}
BENCHMARK(BM_RenderSheet)->Arg(16)->Arg(24)->Arg(32)->Arg(48)->Unit(benchmark::kMillisecond);

void BM_LoadSheet(benchmark::State& state) {
    for (auto _ : state) {
        TWPImageList list;
        benchmark::DoNotOptimize(
            list.LoadSVGFromResource(kIconSheetResource, true, kIconSheetColumns, kIconSheetRows));
    }
}
BENCHMARK(BM_LoadSheet)->Unit(benchmark::kMillisecond);

void BM_GetImageCached(benchmark::State& state) {
    TWPImageList list;
    list.LoadSVGFromResource(kIconSheetResource, true, kIconSheetColumns, kIconSheetRows);
    list.GetImage(24, 24, false, false, false, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.GetImage(24, 24, false, false, false, false));
}
BENCHMARK(BM_GetImageCached)->Unit(benchmark::kMicrosecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
