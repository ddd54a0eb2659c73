// Looking up paragraph styles by name, as readers and the formatter do: a
// collection of 500 styles ("Stil 1" .. with classes, plain names and
// ".name" forms) and 10,000 look-ups per iteration, of which every fifth
// names a style that does not exist. With the failed-lookup cache on (the
// formatter's setting) the missing names are answered from the cache after
// their first miss. The time shown is that of 10,000 look-ups.
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <vector>

using namespace verbora;

namespace {

constexpr int kStyles = 500;
constexpr int kLookups = 10000;

struct Lookup {
    QString name;
    QString cls;
};

void FillStyles(TWPRTFStyleCollection* styles) {
    for (int i = 0; i < kStyles; ++i) {
        switch (i % 3) {
        case 0:
            styles->Add(QStringLiteral("Absatz%1").arg(i));
            break;
        case 1:
            styles->Add(QStringLiteral("Stil %1").arg(i));
            break;
        default:
            styles->Add(QStringLiteral("p.klasse%1").arg(i));
            break;
        }
    }
}

std::vector<Lookup> MakeLookups() {
    std::vector<Lookup> out;
    out.reserve(kLookups);
    for (int k = 0; k < kLookups; ++k) {
        const int i = int((uint32_t(k) * 2654435761u) % kStyles);
        if (k % 5 == 4) {
            out.push_back({QStringLiteral("Fehlt%1").arg(k % 97), QString()});
            continue;
        }
        switch (i % 3) {
        case 0:
            out.push_back({QStringLiteral("absatz%1").arg(i), QString()});
            break;
        case 1:
            out.push_back({QStringLiteral("Stil %1").arg(i), QString()});
            break;
        default:
            out.push_back({QStringLiteral("klasse%1").arg(i), QStringLiteral("p")});
            break;
        }
    }
    return out;
}

void FindStyle(benchmark::State& state) {
    TWPRTFProps props;
    TWPRTFStyleCollection* styles = props.ParStyles();
    FillStyles(styles);
    styles->Set_OptimizedSearch(state.range(0) != 0);
    const std::vector<Lookup> lookups = MakeLookups();
    int64_t found = 0;
    for (auto _ : state) {
        for (const Lookup& l : lookups)
            if (styles->FindStyle(l.name, l.cls)) ++found;
        benchmark::DoNotOptimize(found);
    }
    if (found == 0) state.SkipWithError("no style found");
    state.counters["lookups_per_s"] =
        benchmark::Counter(double(state.iterations()) * kLookups, benchmark::Counter::kIsRate);
}
BENCHMARK(FindStyle)->Arg(0)->Arg(1)->ArgName("cache")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
