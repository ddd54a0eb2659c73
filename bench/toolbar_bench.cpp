// The formatting toolbar on the paths a user waits for.
//
// TrueType qualification: the font lists built from every installed
// family and each TrueType face qualified (asked for by name, its outline
// and OS/2 table read), as the first font list of a session does it once.
// Reported: ms for the whole run and the number of families and of
// qualified faces.
#include "engine/accessories/font_list.h"
#include "widget_bench_main.h"

#include <QElapsedTimer>
#include <QFontDatabase>

#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

void BM_TrueTypeQualification(benchmark::State& state) {
    double ms = 0;
    int families = 0, qualified = 0;
    for (auto _ : state) {
        FreeFontLists();
        QElapsedTimer clock;
        clock.start();
        QStringList names;
        CheckFontCapabilities(&names, false);
        ms = clock.nsecsElapsed() / 1e6;
        families = WPTrueTypeFontList().Count() + WPOtherFontList().Count();
        qualified = int(names.size());
        benchmark::DoNotOptimize(names.size());
    }
    state.counters["ms"] = ms;
    state.counters["families"] = families;
    state.counters["qualified"] = qualified;
}
// Done once: the lists are built once per session.
BENCHMARK(BM_TrueTypeQualification)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN();
