// The reference measuring device as layout uses it: single advances of a
// German text, kerned runs of at most 199 characters, right-to-left runs,
// and font selection over 500 distinct requests, cold (every font measured
// for the first time) and warm (all of them measured before).
#include "platform/graphics/font_file_measure_device.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <vector>

using namespace kesto::platform;

namespace {

// All 212 characters lie in the Basic Multilingual Plane, so each is one QChar and indexing by
// code unit never splits a character. The kerned runs take the first 199 and count them as 199 in
// their rate, so the text must not become shorter than that.
const QString German = QStringLiteral(
    "Die Schülerinnen und Schüler der Klasse 7b übten am Dienstag die Bruchrechnung; "
    "für die Klassenarbeit am 12. März (Größe: 4 Seiten, 35 € Papiergeld) gilt: "
    "AVANT-Garde, Tabellen\tund Wörter wie »Straße« und „Maß“. ");

constexpr int CharacterCount = 1'000'000;

// The requests are distinct because name and height together repeat only after 250 steps, and bold
// then separates the two halves; italic follows from the position within a half. For example, i =
// 137 gives Arial Narrow, height -(40 + 13 * 4) = -92, italic, not bold; i = 387 gives the same
// but bold. Heights run from -40 to -136.
std::vector<MeasureFont> Requests() {
    const char* names[] = {"Arial",  "Times New Roman", "Courier New",  "Calibri",   "Cambria",
                           "Tahoma", "Segoe UI",        "Arial Narrow", "Wingdings", "Unbekannt"};
    std::vector<MeasureFont> fonts;
    for (int i = 0; fonts.size() < 500; ++i) {
        MeasureFont f;
        f.name = QString::fromLatin1(names[i % 10]);
        f.height = -(40 + (i / 10) % 25 * 4);
        f.bold = (i / 250) % 2 != 0;
        f.italic = (i / 125) % 2 != 0;
        fonts.push_back(f);
    }
    return fonts;
}

void BM_Advances(benchmark::State& state) {
    FontFileMeasureDevice dev;
    dev.selectFont({QStringLiteral("Arial"), DEFAULT_CHARSET, -92, false, false});
    for (auto _ : state) {
        int64_t sum = 0;
        for (int n = 0; n < CharacterCount; ++n)
            sum += *dev.advance(German[n % German.size()].unicode());
        // Uses the sum, so that the compiler cannot drop the measuring loop as dead code.
        benchmark::DoNotOptimize(sum);
    }
    state.counters["chars/s"] = benchmark::Counter(double(CharacterCount) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Advances)->Unit(benchmark::kMillisecond);

void BM_KernedRuns(benchmark::State& state) {
    FontFileMeasureDevice dev;
    dev.selectFont({QStringLiteral("Times New Roman"), DEFAULT_CHARSET, -92, false, false});
    const QString run = German.left(199);
    // The division rounds down to 5025 runs, or 999,975 characters. The rate below therefore
    // counts runs * 199 and not CharacterCount.
    const int runs = CharacterCount / 199;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int n = 0; n < runs; ++n)
            sum += dev.kernedWidths(run)->front();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["chars/s"] =
        benchmark::Counter(double(runs) * 199 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KernedRuns)->Unit(benchmark::kMillisecond);

void BM_RightToLeftRuns(benchmark::State& state) {
    FontFileMeasureDevice dev;
    dev.selectFont({QStringLiteral("Tahoma"), DEFAULT_CHARSET, -92, false, false});
    QString run;
    // Each round adds 14 characters, so the loop stops at 210 and the cut brings the run to
    // exactly 199. The digits read left to right inside the right-to-left text, so the run mixes
    // directions.
    while (run.size() < 199)
        run += QString::fromUtf8("שלום עולם 123 ");
    run.truncate(199);
    // 502 runs, 99,898 characters a pass, about a tenth of the kerned benchmark's; only the rates
    // are comparable, not the times.
    const int runs = 100'000 / 199;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int n = 0; n < runs; ++n)
            sum += dev.placeRightToLeft(run)->order.front();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["chars/s"] =
        benchmark::Counter(double(runs) * 199 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RightToLeftRuns)->Unit(benchmark::kMillisecond);

// Every request selected and its metrics and 256 widths taken.
void SelectAll(FontFileMeasureDevice& dev, const std::vector<MeasureFont>& fonts) {
    for (const MeasureFont& f : fonts) {
        dev.selectFont(f);
        benchmark::DoNotOptimize(dev.metrics());
        benchmark::DoNotOptimize(dev.charWidths());
    }
}

void BM_SelectFontsCold(benchmark::State& state) {
    const auto fonts = Requests();
    for (auto _ : state) {
        FontFileMeasureDevice dev; // files stay loaded; the sizes are measured anew
        SelectAll(dev, fonts);
    }
    state.counters["fonts/s"] =
        benchmark::Counter(double(fonts.size()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SelectFontsCold)->Unit(benchmark::kMillisecond);

void BM_SelectFontsWarm(benchmark::State& state) {
    const auto fonts = Requests();
    FontFileMeasureDevice dev;
    // Measures every font before the timing starts. The loop must go on with this same device,
    // since a new one would measure the sizes again, as in the cold case.
    SelectAll(dev, fonts);
    for (auto _ : state)
        SelectAll(dev, fonts);
    state.counters["fonts/s"] =
        benchmark::Counter(double(fonts.size()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SelectFontsWarm)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
