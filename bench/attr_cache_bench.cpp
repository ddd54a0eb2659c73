// Character attribute look-ups as a large document load does them: every run
// of characters asks the cache for the index of its record. 1,000,000
// look-ups over 5,000 distinct records, in random order (the last-hit copy
// rarely helps) and in runs of neighbouring characters (it mostly does).
// A plain linear scan over the same records is measured beside it.
#include "engine/model/attr_cache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace verbora;

namespace {

constexpr int LookupCount = 1'000'000;
constexpr int DistinctCount = 5'000;

TWPCharAttr Record(int n) {
    TWPCharAttr a;
    a.SetCode(1, n % 40);              // font
    a.SetCode(3, 800 + (n / 40) * 10); // size
    if (n % 3 == 0) {
        a.SetCode(6, 1); // bold decided
        a.SetCode(7, n % 2);
    }
    if (n % 7 == 0) a.SetCode(8, n % 16); // colour
    return a;
}

std::vector<TWPCharAttr> Distinct() {
    std::vector<TWPCharAttr> records;
    records.reserve(DistinctCount);
    for (int n = 0; n < DistinctCount; ++n)
        records.push_back(Record(n));
    return records;
}

// Which record each look-up asks for; runLength 1 means every look-up may
// ask for another record. Each record appears at least once.
std::vector<int> Stream(int runLength) {
    std::mt19937 rng(4711);
    std::uniform_int_distribution<int> pick(0, DistinctCount - 1);
    std::vector<int> stream;
    stream.reserve(LookupCount);
    for (int n = 0; n < DistinctCount && int(stream.size()) < LookupCount; ++n)
        stream.push_back(n);
    while (int(stream.size()) < LookupCount) {
        const int r = pick(rng);
        for (int i = 0; i < runLength && int(stream.size()) < LookupCount; ++i)
            stream.push_back(r);
    }
    std::shuffle(stream.begin(), stream.begin() + DistinctCount, rng);
    return stream;
}

void Report(benchmark::State& state) {
    state.counters["lookups_per_s"] =
        benchmark::Counter(double(state.iterations()) * LookupCount, benchmark::Counter::kIsRate);
}

// A fresh cache each time, so storing the 5,000 records is part of it.
void BM_AttrCacheGetIndex(benchmark::State& state) {
    const std::vector<TWPCharAttr> records = Distinct();
    const std::vector<int> stream = Stream(int(state.range(0)));
    for (auto _ : state) {
        TWPAttrCache cache;
        int64_t sum = 0;
        for (int r : stream)
            sum += cache.GetIndex(records[size_t(r)]);
        benchmark::DoNotOptimize(sum);
    }
    Report(state);
}
BENCHMARK(BM_AttrCacheGetIndex)->Arg(1)->Arg(8)->ArgName("run")->Unit(benchmark::kMillisecond);

// The same look-ups by scanning the stored records in index order (what a
// cache without a hash does), as the figure to compare with.
void BM_LinearScanReference(benchmark::State& state) {
    const std::vector<TWPCharAttr> records = Distinct();
    const std::vector<int> stream = Stream(int(state.range(0)));
    for (auto _ : state) {
        std::vector<TWPCharAttr> stored;
        TWPCharAttr last;
        int32_t lastIndex = 0;
        int64_t sum = 0;
        for (int r : stream) {
            const TWPCharAttr& a = records[size_t(r)];
            if (lastIndex != 0 && SameCharAttr(last, a)) {
                sum += lastIndex;
                continue;
            }
            int32_t index = 0;
            for (size_t i = 0; i < stored.size(); ++i) {
                if (stored[i].Mask() == a.Mask() && SameCharAttr(stored[i], a)) {
                    index = int32_t(i) + 1;
                    break;
                }
            }
            if (index == 0) {
                stored.push_back(a);
                index = int32_t(stored.size());
            }
            last = a;
            lastIndex = index;
            sum += index;
        }
        benchmark::DoNotOptimize(sum);
    }
    Report(state);
}
BENCHMARK(BM_LinearScanReference)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("run")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
