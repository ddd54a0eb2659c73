// Recording cost of the undo stack on the paths a user feels: one keystroke,
// and one large action (a paste or a replace-all over a long document that
// records one entry per changed paragraph), with a level limit in force.
#include "engine/model/undo_stack.h"

#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

constexpr int32_t kMaxLevels = 100;

// Typing words into a document with a long history: the stack is full, so
// every new word (a break before it) frees the oldest level.
void BM_TypingKeystroke(benchmark::State& state) {
    TWPUndoStack stack;
    stack.SetMaxCount(kMaxLevels);
    int source = 0, paragraph = 0;
    int32_t pos = 0;
    for (auto _ : state) {
        if (pos % 6 == 0) stack.NewUndoBreak();
        stack.SaveTextInput(false, &source, &paragraph, pos, u'x', true);
        ++pos;
    }
    state.SetLabel("Time = per keystroke");
}
BENCHMARK(BM_TypingKeystroke);

// One user action that records `entries` entries in one level, then its undo.
void BM_LargeAction(benchmark::State& state) {
    const int64_t entries = state.range(0);
    int source = 0;
    for (auto _ : state) {
        TWPUndoStack stack;
        stack.SetMaxCount(kMaxLevels);
        // A full history of small actions before the large one.
        for (int i = 0; i < kMaxLevels; ++i)
            stack.SaveInt(false, &source, nullptr, i, 0, false);
        stack.StartUndoLevel();
        for (int64_t i = 0; i < entries; ++i) {
            auto e = std::make_unique<TWPUndoObject>();
            e->SetSource(&source);
            stack.InternSave(false, std::move(e));
        }
        stack.EndUndoLevel();
        stack.Undo();
        benchmark::DoNotOptimize(stack.UndoObjects().size());
    }
    state.SetLabel("Time = record and undo one action");
    state.counters["entries/s"] = benchmark::Counter(double(entries) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LargeAction)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
