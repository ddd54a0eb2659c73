// Spell-check marking over a document of 300 pages (12,000 paragraphs of
// about 12 words) with a handler that answers at once: every word unmarked
// is sent once, so the time grows with the words. Reported: words per
// second and handler calls per pass (equal to the words of the document on
// the first pass, 0 once everything is marked).
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/paragraph.h"

#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

constexpr int kParagraphs = 12000; // 40 a page

struct Document {
    Document() {
        VerboraEditingEngineStartup();
        doc.MakeRTFProps();
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        for (int p = 0; p < kParagraphs; ++p) {
            TParagraph* par = body->_FFirstPar() ? body->AppendNewPar(true) : body->FirstPar();
            par->SetText(QStringLiteral("Die Klasse %1 fährt morgen mit dem Bus nach Bremen, "
                                        "wenn das Wetter hält.")
                             .arg(p));
        }
        engine.SetRTFDataOrProps(&doc, nullptr);
        engine.OnSpellCheckWord = [this](void*, QString& word, TSpellCheckResult& r,
                                         TWPSpellHyphenPositions&, TParagraph*, int32_t) {
            ++calls;
            if (word.size() > 6) r.insert(spMisSpelled);
        };
    }
    void ClearMarks() {
        for (TParagraph* p = body->_FFirstPar(); p; p = p->Next())
            for (uint32_t& w : p->CharAttr)
                w &= ~(WPCharFlagSpellChecked | WPCharFlagMisspelled);
    }
    TWPRTFDataCollection doc;
    TWPRTFDataBlock* body = nullptr;
    TWPRTFEnginePaint engine;
    int64_t calls = 0;
};

Document& TheDocument() {
    static Document d;
    return d;
}

void BM_SpellcheckUnmarked(benchmark::State& state) {
    Document& d = TheDocument();
    int64_t words = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.ClearMarks();
        d.calls = 0;
        state.ResumeTiming();
        for (TParagraph* p = d.body->_FFirstPar(); p; p = p->Next())
            d.engine.SpellcheckPar(p, false, false);
        words += d.calls;
    }
    state.counters["calls/pass"] = double(d.calls);
    state.counters["words/s"] = benchmark::Counter(double(words), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpellcheckUnmarked)->Unit(benchmark::kMillisecond);

void BM_SpellcheckAllMarked(benchmark::State& state) {
    Document& d = TheDocument();
    for (TParagraph* p = d.body->_FFirstPar(); p; p = p->Next())
        d.engine.SpellcheckPar(p, false, false);
    d.calls = 0;
    for (auto _ : state)
        for (TParagraph* p = d.body->_FFirstPar(); p; p = p->Next())
            d.engine.SpellcheckPar(p, false, false);
    state.counters["calls/pass"] =
        state.iterations() ? double(d.calls) / double(state.iterations()) : 0;
}
BENCHMARK(BM_SpellcheckAllMarked)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
