// The painting engine's InitializePar over a generated document of
// 1,000,000 characters (10,000 paragraphs of 100) written in 500 distinct
// fonts (five families, 25 sizes, bold and italic), five runs per
// paragraph, on the reference device of the format tables. "Cold" passes
// start with an empty font cache, "warm" ones reuse the cache of the pass
// before. Reported: characters measured per second.
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/font_file_measure_device.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace verbora;

namespace {

constexpr int Paragraphs = 10'000;
constexpr int RunLength = 20;
constexpr int RunsPerParagraph = 5;
// The product of 5 families, 25 sizes and 4 styles. A higher count would repeat fonts, since only
// the low two bits of the style number are used.
constexpr int FontRequests = 500;

// Holds the shared document and the engine that measures it. The constructor sets no measuring
// device, so a benchmark must point _SpecialRefCanvas at its own before measuring and reset it
// before that device is destroyed.
struct Document {
    TWPRTFDataCollection doc;
    TWPRTFEnginePaint engine;
    TWPRTFDataBlock* body = nullptr;
    std::vector<TParagraph*> pars;
    int64_t chars = 0;

    Document() {
        VerboraEditingEngineStartup();
        doc.MakeRTFProps();
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        engine.SetRTFDataOrProps(&doc, nullptr);
        TWPRTFProps* props = doc.RTFProps();
        props->FXPixelsPerInchCache = props->FYPixelsPerInchCache = 600;
        const char* const families[] = {"Arial", "Times New Roman", "Courier New", "Calibri",
                                        "Tahoma"};
        std::vector<uint32_t> attrs;
        for (int i = 0; i < FontRequests; ++i) {
            // The family changes fastest, then the size, then the style, so no combination
            // repeats. For i = 137 this gives family 2 (Courier New), size 800 + 100 * 2 = 1000
            // and style 1, which is bold.
            const int size = 800 + 100 * ((i / 5) % 25), style = i / 125;
            TWPCharAttr a;
            a.SetCode(WPAT_CharFont, props->AddFontName(QLatin1String(families[i % 5])));
            a.SetCode(WPAT_CharFontSize, size);
            const uint16_t bits =
                uint16_t((style & 1 ? 1u << afsBold : 0u) | (style & 2 ? 1u << afsItalic : 0u));
            a.SetCode(WPAT_CharStyleMask, bits);
            a.SetCode(WPAT_CharStyleON, bits);
            attrs.push_back(uint32_t(props->Attributes()->GetIndex(a)));
        }
        const QString words = QStringLiteral("Schüler lernen Größe, Maß & Übung für 12,50 € ");
        QString run;
        while (run.size() < RunLength)
            run += words;
        // The sentence is longer than a run, so the loop adds it once and the cut leaves "Schüler
        // lernen Größe", exactly 20 characters.
        run.truncate(RunLength);
        int next = 0;
        for (int p = 0; p < Paragraphs; ++p) {
            TParagraph* par = body->_FFirstPar() ? body->AppendNewPar(true) : body->FirstPar();
            // next runs on across paragraphs: paragraph 0 takes fonts 0 to 4, paragraph 1 fonts 5
            // to 9, and at paragraph 100 the 500 fonts start again.
            for (int r = 0; r < RunsPerParagraph; ++r)
                par->Insert(par->CharCount, run, attrs[size_t(next++ % FontRequests)]);
            chars += par->CharCount;
            pars.push_back(par);
        }
    }
    ~Document() {
        doc.RTFProps()->_SpecialRefCanvas = nullptr;
        VerboraEditingEngineShutdown();
    }
    void MeasureAll() {
        for (TParagraph* p : pars)
            engine.InitializePar(body, p, 0, p->CharCount - 1);
    }
};

Document& Doc() {
    // Built on the first call and kept until the program ends, so the benchmarks share one
    // document and building it is not timed.
    static Document doc;
    return doc;
}

template <class Device> void Measure(benchmark::State& state, bool cold) {
    Document& d = Doc();
    Device device;
    d.doc.RTFProps()->_SpecialRefCanvas = &device;
    // The cache belongs to the shared document and may still hold fonts measured on an earlier
    // benchmark's device.
    d.doc.RTFProps()->FontCache()->Clear();
    if (!cold) d.MeasureAll();
    for (auto _ : state) {
        if (cold) {
            // Emptying the cache is not timed, but filling it again during the pass is.
            state.PauseTiming();
            d.doc.RTFProps()->FontCache()->Clear();
            state.ResumeTiming();
        }
        d.MeasureAll();
    }
    // kIsRate divides by the measured time, so the value is the total over the iterations: 3
    // passes of 1,000,000 characters give 3,000,000.
    state.counters["chars/s"] = benchmark::Counter(double(d.chars) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["fonts"] = d.doc.RTFProps()->FontCache()->Count();
    d.doc.RTFProps()->_SpecialRefCanvas = nullptr;
}

void FontFilesCold(benchmark::State& s) {
    Measure<kesto::platform::FontFileMeasureDevice>(s, true);
}
void FontFilesWarm(benchmark::State& s) {
    Measure<kesto::platform::FontFileMeasureDevice>(s, false);
}
void FixedMetricCold(benchmark::State& s) {
    Measure<kesto::platform::FixedMetricMeasureDevice>(s, true);
}
void FixedMetricWarm(benchmark::State& s) {
    Measure<kesto::platform::FixedMetricMeasureDevice>(s, false);
}

// One paragraph of state.range(0) characters in runs of 20 over the 500
// fonts, measured warm: the rate stays the same from 10,000 to 1,000,000
// characters when measuring is linear in the paragraph's length.
void LongParagraph(benchmark::State& state) {
    Document& d = Doc();
    kesto::platform::FixedMetricMeasureDevice device;
    d.doc.RTFProps()->_SpecialRefCanvas = &device;
    // Added to the shared body but not to pars, so MeasureAll does not visit it. Deleting it at
    // the end restores the document for the next benchmark.
    TParagraph* par = d.body->AppendNewPar(true);
    QString run = d.pars.front()->Text().left(RunLength);
    int next = 0;
    while (par->CharCount < state.range(0)) {
        // Takes the attribute from the first character of an existing run. next = 7 gives
        // paragraph 1 and character 40, the start of its third run, which has font 7. 10,000
        // characters are 500 runs and so use each font once.
        par->Insert(par->CharCount, run,
                    d.pars[size_t((next / RunsPerParagraph) % Paragraphs)]
                        ->CharAttr[size_t((next % RunsPerParagraph) * RunLength)]);
        ++next;
    }
    d.engine.InitializePar(d.body, par, 0, par->CharCount - 1);
    for (auto _ : state)
        d.engine.InitializePar(d.body, par, 0, par->CharCount - 1);
    state.counters["chars/s"] = benchmark::Counter(
        double(par->CharCount) * double(state.iterations()), benchmark::Counter::kIsRate);
    d.doc.RTFProps()->_SpecialRefCanvas = nullptr;
    par->DeleteParagraph();
}

} // namespace

BENCHMARK(LongParagraph)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// The fixed count keeps the library from choosing the number of passes by itself.
BENCHMARK(FontFilesCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FontFilesWarm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FixedMetricCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FixedMetricWarm)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
