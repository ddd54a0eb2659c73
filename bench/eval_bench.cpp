// The evaluator on long formulas and long loops, each at a size and at
// twice it: twice the work may take at most 2.2 times as long.
//
// BM_EvalSum: parsing and evaluating "1+1+...+1" with 10,000 and 20,000
// terms (the operations stand in one chain grouped from the left).
// BM_EvalWhile: a "while" of 100,000 and 200,000 passes that counts a
// variable up; each pass yields to an empty host hook.
// BM_EvalForCopyFillstr: a "for" of 100,000 and 200,000 passes whose step
// assigns copy(fillstr(...)) to a text and counts two numbers up. Each pass
// yields once to the host's hook; the hook's own time is summed apart
// (yield_ms) and left out of the figure, which is the evaluator's alone.
// BM_EvalBound: hostile formulas that end at the evaluator's bounds, each
// with its own error: "1+1+...+1" of 50,000 terms (a tree deeper than the
// stack holds, error 17) and "while(true; ...)" under a host that never
// aborts (error 18 at the bound of loop passes). For time and peak memory
// from outside: eval_bench --benchmark_filter=BM_EvalBound under
// /usr/bin/time -v.
#include "engine/merge/eval_engine.h"
#include "engine/merge/merge_startup.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace verbora;

namespace {

void BM_EvalSum(benchmark::State& state) {
    if (!VerboraMergeStarted()) VerboraMergeStartup();
    const int terms = int(state.range(0));
    QString source = QStringLiteral("1");
    for (int i = 1; i < terms; ++i)
        source += QStringLiteral("+1");
    TWPCustomEvalEngine e;
    for (auto _ : state) {
        const QString r = e.EvaluateAsString(source);
        if (r != QString::number(terms)) state.SkipWithError("wrong sum");
        benchmark::DoNotOptimize(r);
    }
    state.counters["terms_per_s"] =
        benchmark::Counter(double(state.iterations()) * terms, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvalSum)->Arg(10000)->Arg(20000)->ArgName("terms")->Unit(benchmark::kMillisecond);

void BM_EvalWhile(benchmark::State& state) {
    if (!VerboraMergeStarted()) VerboraMergeStartup();
    const int passes = int(state.range(0));
    TWPCustomEvalEngine e;
    e.OnProcessMessages = [](TWPCustomEvalEngine*) {};
    const QString source = QStringLiteral("i:=0; while(i < %1; i:=i+1); i").arg(passes);
    for (auto _ : state) {
        const QString r = e.EvaluateAsString(source);
        if (r != QString::number(passes)) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(r);
    }
    state.counters["passes_per_s"] =
        benchmark::Counter(double(state.iterations()) * passes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvalWhile)->Arg(100000)->Arg(200000)->ArgName("passes")->Unit(benchmark::kMillisecond);

void BM_EvalForCopyFillstr(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    if (!VerboraMergeStarted()) VerboraMergeStartup();
    const int passes = int(state.range(0));
    TWPCustomEvalEngine e;
    int64_t yields = 0;
    Clock::duration inHook{};
    e.OnProcessMessages = [&](TWPCustomEvalEngine*) {
        const Clock::time_point start = Clock::now();
        ++yields;
        benchmark::ClobberMemory();
        inHook += Clock::now() - start;
    };
    const QString source = QStringLiteral("s:=''; n:=0; for(i:=1; i <= %1; "
                                          "s:=copy(fillstr('ab', 8, 'xy'), 2, 4), n:=n+1, "
                                          "i:=i+1); s + n")
                               .arg(passes);
    const QString expected = QStringLiteral("bxyx") + QString::number(passes);
    double hookSeconds = 0;
    for (auto _ : state) {
        yields = 0;
        inHook = {};
        const Clock::time_point start = Clock::now();
        const QString r = e.EvaluateAsString(source);
        const Clock::duration all = Clock::now() - start;
        if (r != expected || yields != passes) state.SkipWithError("wrong result or yields");
        benchmark::DoNotOptimize(r);
        state.SetIterationTime(std::chrono::duration<double>(all - inHook).count());
        hookSeconds += std::chrono::duration<double>(inHook).count();
    }
    state.counters["passes_per_s"] =
        benchmark::Counter(double(state.iterations()) * passes, benchmark::Counter::kIsRate);
    state.counters["yield_ms"] = hookSeconds * 1e3 / double(state.iterations());
}
BENCHMARK(BM_EvalForCopyFillstr)
    ->Arg(100000)
    ->Arg(200000)
    ->ArgName("passes")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The hostile formulas of BM_EvalBound and the error each must end with.
struct BoundCase {
    const char* name;
    QString source;
    int32_t error;
};

void BM_EvalBound(benchmark::State& state) {
    if (!VerboraMergeStarted()) VerboraMergeStartup();
    const BoundCase cases[] = {
        {"sum_50000_terms", QStringLiteral("1") + QStringLiteral("+1").repeated(50000),
         kEvalErrTooDeep},
        {"endless_while", QStringLiteral("i:=0; while(true; i:=i+1)"), kEvalErrTooManyPasses},
    };
    const BoundCase& c = cases[state.range(0)];
    state.SetLabel(c.name);
    TWPCustomEvalEngine e;
    // A host that yields and never aborts: only the evaluator's own bound
    // ends the loop.
    e.OnProcessMessages = [](TWPCustomEvalEngine*) {};
    for (auto _ : state) {
        int32_t error = 0;
        try {
            benchmark::DoNotOptimize(e.EvaluateAsString(c.source));
        } catch (const TWPEvalException& x) {
            error = x.ErrorID;
        }
        if (error != c.error) state.SkipWithError("the formula did not end at its bound");
    }
}
BENCHMARK(BM_EvalBound)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
