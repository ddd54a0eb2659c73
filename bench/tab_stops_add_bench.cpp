// The tab dialog's OK at the level of the attribute sets: 50 stops, listed
// from left to right, added to each of 5,000 and of 10,000 paragraph sets
// that have none, as the change list applies them paragraph by paragraph.
// Every add first looks for a stop at its position (TabstopFind), so this
// is the part of the OK that grows with the stops already set. Reported in
// ms per size (linear work: twice the sets take twice the time) and in
// stops added per second.
#include "engine/model/borders_tabs.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace verbora;

namespace {

constexpr int kStops = 50;

// Kept apart so that callgrind can count it alone
// (--toggle-collect='*AddListedStops*').
[[gnu::noinline]] void AddListedStops(std::vector<std::unique_ptr<TWPTextStyle>>& sets) {
    for (auto& s : sets)
        for (int i = 1; i <= kStops; ++i)
            s->TabstopAdd(i * 200, tkLeft, tkNoFill, 0);
}

void BM_AddListedStops(benchmark::State& state) {
    TWPRTFProps props;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<TWPTextStyle>> sets;
        for (int i = 0; i < state.range(0); ++i)
            sets.push_back(std::make_unique<TWPTextStyle>(&props));
        state.ResumeTiming();
        AddListedStops(sets);
        state.PauseTiming();
        sets.clear();
        state.ResumeTiming();
    }
    state.counters["stops/s"] = benchmark::Counter(double(state.range(0)) * kStops,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_AddListedStops)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
