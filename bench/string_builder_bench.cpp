// How fast readers can collect text and how fast the attribute text forms
// can walk declaration lists: the string builder on a document of about
// 500 pages (3,000 characters each) and on a style sheet of 20,000
// declarations. Reported as bytes per second of input.
#include "engine/model/string_builder.h"

#include <benchmark/benchmark.h>

namespace {

QString PageText(int pages) {
    const QString sentence =
        QStringLiteral("Die Schülerin arbeitet sorgfältig und zuverlässig mit. ");
    QString s;
    s.reserve(pages * 3000);
    while (s.size() < pages * 3000)
        s += sentence;
    return s;
}

void BM_AppendChar(benchmark::State& state) {
    const QString text = PageText(500);
    for (auto _ : state) {
        verbora::TWPStringBuilder b;
        for (QChar c : text)
            b.AppendChar(c.unicode());
        benchmark::DoNotOptimize(b.Size());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_AppendChar)->Unit(benchmark::kMillisecond);

void BM_TokenAppendAndClear(benchmark::State& state) {
    // A reader's pattern: collect a short token, take it, clear, repeat.
    const QString text = PageText(500);
    for (auto _ : state) {
        verbora::TWPStringBuilder b;
        qsizetype words = 0;
        for (QChar c : text) {
            if (c == u' ') {
                benchmark::DoNotOptimize(b.GetString());
                b.Clear();
                ++words;
            } else {
                b.AppendChar(c.unicode());
            }
        }
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_TokenAppendAndClear)->Unit(benchmark::kMillisecond);

void BM_NextCSSType(benchmark::State& state) {
    QString css;
    for (int i = 0; i < 5000; ++i)
        css +=
            QStringLiteral("color: #1f507d; font: 'Arial'; size: %1; text: [[a [[b]] c]];").arg(i);
    verbora::TWPStringBuilder b;
    b.Append(css);
    for (auto _ : state) {
        b.InitCSS();
        int n = 0;
        while (b.NextCSSType() != verbora::wpcssNone)
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * css.size() * 2);
}
BENCHMARK(BM_NextCSSType)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
