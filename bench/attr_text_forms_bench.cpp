// The short-code text form where it is hot: copying styles between documents
// with their own format tables (every style's attributes go through the text
// and back) and loading a style sheet of a few hundred styles. Styles of a
// realistic size: a font, size, colours, indents, borders, a number text and
// six tab stops.
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace verbora;

namespace {

constexpr int StyleCount = 300;

void Fill(TWPTextStyle& s, int n) {
    s.ASetFontName(QStringLiteral("Font %1").arg(n % 12));
    s.ASet(WPAT_CharFontSize, 900 + (n % 8) * 100);
    s.ASetCharStyle(true, uint16_t(1u << (n % 4)));
    s.ASetColor(WPAT_CharColor, 0x010203 * (n % 50));
    s.ASet(WPAT_IndentLeft, 360 * (n % 5));
    s.ASet(WPAT_IndentFirst, -180);
    s.ASet(WPAT_SpaceAfter, 120);
    s.ASet(WPAT_LineHeight, 115);
    s.ASet(WPAT_BorderFlags, 0xF);
    s.ASet(WPAT_BorderWidth, 15);
    s.ASetColor(WPAT_BorderColor, 0x808080);
    s.ASetStringProp(WPAT_NumberTEXT, QStringLiteral("Kapitel %1.").arg(n));
    s.ASetWPSS("TabL:720;TabL:1440;TabFill:1;TabR:9000;TabC:4000;TabD:6000;TabL:8000;", true);
}

// Copies of every style into other format tables (as pasting between
// documents or assigning a style sheet does).
void BM_AssignAcrossTables(benchmark::State& state) {
    TWPRTFProps source;
    std::vector<std::unique_ptr<TWPTextStyle>> styles;
    for (int n = 0; n < StyleCount; ++n) {
        styles.push_back(std::make_unique<TWPTextStyle>(&source));
        Fill(*styles.back(), n);
    }
    for (auto _ : state) {
        TWPRTFProps target;
        TWPTextStyle copy(&target);
        for (auto& s : styles)
            copy.Assign(s.get());
        benchmark::DoNotOptimize(copy._AGetWPAT_Count());
    }
    state.counters["styles_per_s"] =
        benchmark::Counter(double(state.iterations()) * StyleCount, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AssignAcrossTables)->Unit(benchmark::kMillisecond);

// Writing and reading the short-code text of one style.
void BM_ShortCodeRoundTrip(benchmark::State& state) {
    TWPRTFProps props;
    TWPTextStyle s(&props), back(&props);
    Fill(s, 7);
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray text = s.AGetWPSS(true, true, true, false, true);
        back.ASetWPSS(text, false, true);
        bytes += text.size();
    }
    state.counters["MB_per_s"] =
        benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
    state.counters["styles_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShortCodeRoundTrip);

} // namespace

BENCHMARK_MAIN();
