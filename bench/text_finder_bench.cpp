// Replacing every occurrence in a long body: one hit per paragraph of about
// 200 characters, searched literally, without regard to case and with a
// wildcard. The time per hit must stay the same as the body grows.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_finder.h"
#include "engine/model/rtf_props.h"

#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

// 200 characters with one "Hund" and many near misses ("Haus", "und").
QString ParagraphText() {
    QString s = QStringLiteral("Im Haus und im Hof steht der Hund, und die Katze sitzt auf dem ");
    while (s.size() < 200)
        s += QStringLiteral("Dach und hoert zu, wie es regnet. ");
    s.truncate(200);
    return s;
}

struct Doc {
    Doc() {
        doc.MakeRTFProps();
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
    }
    void Fill(int chars) {
        body->Clear(true);
        const QString text = ParagraphText();
        body->FirstPar()->SetText(text);
        for (int n = int(text.size()); n + int(text.size()) <= chars; n += int(text.size()))
            body->AppendNewPar(true)->SetText(text);
        doc.Cursor()->SetRTFData(body);
    }
    TWPRTFDataCollectionBase doc;
    TWPRTFDataBlock* body = nullptr;
};

enum Mode { Literal = 0, CaseInsensitive = 1, Wildcard = 2 };

void BM_ReplaceAll(benchmark::State& state) {
    Doc d;
    const int chars = int(state.range(0));
    const auto mode = Mode(state.range(1));
    TWPTextFinder* f = d.doc.Cursor()->Finder();
    const QString pattern = mode == Literal           ? QStringLiteral("Hund")
                            : mode == CaseInsensitive ? QStringLiteral("hUND")
                                                      : QStringLiteral("H*d");
    f->CaseSensitive = mode == Literal;
    f->EndAtWord = mode == Wildcard;
    int64_t hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.Fill(chars);
        f->ToStart();
        state.ResumeTiming();
        hits += f->ReplaceAll(pattern, QStringLiteral("Dackel"));
    }
    state.counters["hits"] = benchmark::Counter(double(hits) / double(state.iterations()));
    state.counters["time_per_hit"] =
        benchmark::Counter(double(hits), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["MB/s"] = benchmark::Counter(
        double(chars) * 2 / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplaceAll)
    ->ArgsProduct({{500'000, 1'000'000, 2'000'000}, {Literal, CaseInsensitive, Wildcard}})
    ->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
