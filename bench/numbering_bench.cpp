// Numbering a long outline list: one level-1 heading followed by N level-2
// paragraphs of the same outline group, with the pattern "{1}.{2}.", asked
// for their number texts in document order as the formatter does. Each
// paragraph needs the number of the heading, which lies N paragraphs back
// for the last one; the remembered outline parents keep the whole pass
// linear, so the time per paragraph stays the same for every N.
//
// NumberTextAfterEachChange changes an unrelated attribute set before every
// paragraph, so nothing remembered may be used: that is the plain walk back
// through all earlier paragraphs, quadratic in N, for comparison.
#include "bench_block.h"
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace verbora;

namespace {

struct Outline {
    BenchBlock block;
    std::vector<TParagraph*> pars;
    TWPTextStyle* unrelated = nullptr;

    explicit Outline(int items) {
        TWPRTFNumberStyleCollection* numbers = block.RTFProps()->NumberStyles();
        const int32_t group = 77;
        TWPRTFStyleElement* level[3] = {};
        QString pattern;
        for (int l = 1; l <= 2; ++l) {
            level[l] = numbers->Add(QString());
            level[l]->SetGroup(group);
            level[l]->SetLevelInGroup(l);
            level[l]->TextStyle()->ASet(WPAT_NumberMode, 1);
            pattern += QChar(char16_t(l - 1));
            pattern += QLatin1Char('.');
            level[l]->TextStyle()->ASetStringProp(WPAT_NumberTEXT, pattern);
        }
        unrelated = block.RTFProps()->ParStyles()->AddStyle(QStringLiteral("Unrelated"));
        TParagraph* last = nullptr;
        for (int i = 0; i <= items; ++i) {
            auto* p = new TParagraph(&block);
            p->InsertQuickly(0, QStringLiteral("Listenpunkt"), 0);
            p->ASet(WPAT_NumberStyle, level[1]->id());
            p->ASet(WPAT_NumberLevel, i == 0 ? 1 : 2);
            p->SetNumber(i == 0 ? 1 : i);
            if (last)
                last->SetNextPar(p);
            else
                block.SetFirstPar(p);
            last = p;
            pars.push_back(p);
        }
    }
};

void NumberTextOfOutline(benchmark::State& state) {
    const int items = int(state.range(0));
    Outline outline(items);
    int64_t chars = 0;
    for (auto _ : state) {
        // Every pass starts from a changed tree, as after an edit.
        TParagraph::TreeChanged();
        for (TParagraph* p : outline.pars)
            chars += p->GetNumberText().size();
    }
    benchmark::DoNotOptimize(chars);
    state.SetComplexityN(items);
    // Microseconds per paragraph: the pass time divided by its paragraphs.
    state.counters["us_per_par"] =
        benchmark::Counter(double(state.iterations()) * double(outline.pars.size()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(NumberTextOfOutline)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void NumberTextAfterEachChange(benchmark::State& state) {
    const int items = int(state.range(0));
    Outline outline(items);
    int64_t chars = 0;
    int32_t v = 0;
    for (auto _ : state) {
        for (TParagraph* p : outline.pars) {
            outline.unrelated->ASet(WPAT_IndentLeft, ++v & 0xFFFF);
            chars += p->GetNumberText().size();
        }
    }
    benchmark::DoNotOptimize(chars);
    state.SetComplexityN(items);
}
BENCHMARK(NumberTextAfterEachChange)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
