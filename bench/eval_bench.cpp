// The evaluator on long formulas and long loops, each at a size and at
// twice it: twice the work may take at most 2.2 times as long.
//
// BM_EvalSum: parsing and evaluating "1+1+...+1" with 10,000 and 20,000
// terms (the operations stand in one chain grouped from the left).
// BM_EvalWhile: a "while" of 100,000 and 200,000 passes that counts a
// variable up; each pass yields to an empty host hook.
#include "engine/merge/eval_engine.h"
#include "engine/merge/merge_startup.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
