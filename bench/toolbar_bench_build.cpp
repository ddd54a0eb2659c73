// The toolbar's building and layout, part of the toolbar benchmark: Init of
// the main window's configuration string (per build), and the layout of
// many buttons in groups that are kept together, at widths from 200 to
// 2,000 pixels. The layout is measured for 100 buttons
// in 10 groups and 200 in 20 in one run; "ratio" is the time of the larger
// over the smaller, which must stay at 2.2 at most (a group that does not
// fit is laid out twice, never more).
#include "bench_app.h"

#include "engine/accessories/accessories_startup.h"
#include "engine/accessories/tool_bar.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace verbora;

namespace {

const QString kMainWindowConfig =
    QStringLiteral("1a1b1c1d1e1fB4B5B6B7B8B9|C1C2C3C4|F7F8F9Fa|E1|H1H3H4H5H6H7H8HiHj|CaCb");

void BM_InitMainWindowString(benchmark::State& state) {
    const bench::StartedUnits units{{VerboraAccessoriesStartup, VerboraAccessoriesShutdown}};
    TWPToolbar bar;
    bar.AutoEnabling = false;
    bar.SetButtonHeight(25);
    bar.SetWidthBetweenGroups(10);
    bar.SetFlatButtons(true);
    bar.resize(751, 31);
    bar.show();
    const QString config =
        state.range(0) == 1 ? kMainWindowConfig : kMainWindowConfig + u'|' + kMainWindowConfig;
    bar.SetConfigString(config);
    for (auto _ : state)
        bar.Init();
    state.counters["buttons"] = bar.UsedSlots();
    state.counters["us_per_build"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}
BENCHMARK(BM_InitMainWindowString)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A toolbar in set mode with `count` nameless buttons, ten to a group.
std::unique_ptr<TWPToolbar> GroupedButtons(int count) {
    auto bar = std::make_unique<TWPToolbar>();
    bar->AutoEnabling = false;
    bar->Setsel_ListBoxes({});
    bar->Setsel_StatusIcons({});
    bar->Setsel_ActionIcons({});
    bar->Setsel_EditIcons({});
    bar->Setsel_TableIcons({});
    bar->show();
    for (int i = 0; i < count; ++i) {
        auto* b = new TWPSpeedButton(bar.get());
        b->resize(22, 22);
        b->SetGroupIndex(256 * (i / 10 + 1) + i % 10);
        b->show();
    }
    return bar;
}

// Seconds for the layouts at every width from 200 to 2,000 in steps of 20
// (the resize lays out once, the call once more).
double LayoutSweep(TWPToolbar& bar) {
    const auto start = std::chrono::steady_clock::now();
    for (int w = 200; w <= 2000; w += 20) {
        bar.resize(w, bar.height());
        bar.ArrangeControls();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ArrangeControlsGroups(benchmark::State& state) {
    const bench::StartedUnits units{{VerboraAccessoriesStartup, VerboraAccessoriesShutdown}};
    auto small = GroupedButtons(100);
    auto large = GroupedButtons(200);
    double tSmall = 0, tLarge = 0;
    for (auto _ : state) {
        tSmall += LayoutSweep(*small);
        tLarge += LayoutSweep(*large);
    }
    const double sweeps = double(state.iterations()) * 91;
    state.counters["us_100_buttons"] = tSmall / sweeps * 1e6;
    state.counters["us_200_buttons"] = tLarge / sweeps * 1e6;
    state.counters["ratio"] = tLarge / tSmall;
}
BENCHMARK(BM_ArrangeControlsGroups)->Unit(benchmark::kMillisecond);

} // namespace
