// The in-place line breaker on one long paragraph of German school text in
// an A4 body, measured once with the real fonts of the platform's font files
// at 600 dpi and laid out by the formatter, so that the breaker re-breaks it
// within the formatter's line records.
//
// InPlace: TParagraph::Reformat of a paragraph of 500 to 8,000 characters
// (2,000 is the size to watch), as typing asks for it; it answers 0, the
// lines staying where they are. FixedWidth: the same paragraph re-broken to
// the page's text width from no records, as a caller of the fixed-width mode
// would. Both are reported in microseconds per call and nanoseconds per
// character; the breaker is linear in characters when the time per
// character stays the same from 500 to 8,000 (the fitted complexity is oN).
#include "engine/document/text_block.h"
#include "engine/layout/line_breaker.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

#include "layout_bench_doc.h"
#include "school_text.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <map>
#include <memory>

using namespace verbora;

namespace {

struct Document : bench::LayoutBenchDoc {
    TParagraph* par = nullptr;
    int32_t textWidth = 0;

    explicit Document(int chars) {
        SetA4(1417, 1134, 1417, 1134);
        TWPRTFProps* props = doc.RTFProps();
        TWPCharAttr a;
        a.SetCode(WPAT_CharFont, props->AddFontName(QStringLiteral("Arial")));
        a.SetCode(WPAT_CharFontSize, 1100);
        const uint32_t plain = uint32_t(props->Attributes()->GetIndex(a));
        QString text;
        for (int w = 0; text.size() < chars; ++w) {
            if (!text.isEmpty()) text += QLatin1Char(' ');
            text += QString::fromUtf8(bench::SchoolWords[w % std::size(bench::SchoolWords)]);
        }
        text.truncate(chars);
        par = body->FirstPar();
        par->Insert(0, text, plain);
        body->Reformat(); // measures and lays out
        textWidth = par->LineCount() > 0 ? par->Lines[0].RectWidth : 0;
    }
};

Document& Doc(int chars) {
    static std::map<int, std::unique_ptr<Document>> docs;
    auto& d = docs[chars];
    if (!d) d = std::make_unique<Document>(chars);
    return *d;
}

void Report(benchmark::State& state, int chars) {
    state.SetComplexityN(chars);
    state.counters["s/char"] =
        benchmark::Counter(double(chars) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void InPlace(benchmark::State& state) {
    const int chars = int(state.range(0));
    Document& d = Doc(chars);
    for (auto _ : state) {
        const int32_t answer = d.par->Reformat(false, 0, 0);
        if (answer != 0) {
            state.SkipWithError("the breaker declined the paragraph");
            break;
        }
    }
    state.counters["lines"] = d.par->LineCount();
    Report(state, chars);
}

void FixedWidth(benchmark::State& state) {
    const int chars = int(state.range(0));
    Document& d = Doc(chars);
    for (auto _ : state) {
        state.PauseTiming();
        d.par->Lines.clear();
        state.ResumeTiming();
        if (WPLineBreakerReformat(d.par, true, d.textWidth, kBreakFixedWidth) != 0) {
            state.SkipWithError("the breaker declined the paragraph");
            break;
        }
    }
    state.counters["lines"] = d.par->LineCount();
    Report(state, chars);
}

} // namespace

BENCHMARK(InPlace)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FixedWidth)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
