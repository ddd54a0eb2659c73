// Editing long paragraphs: typing into a 100,000-character paragraph of a
// document that records undo (without undo breaks, so the records after the
// first one are skipped), and splitting a 50,000-character paragraph with
// objects in it (the one-pass move).
#include "engine/document/document_collection.h"
#include "engine/model/rtf_props.h"
#include "engine/model/undo_stack.h"

#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

QString LongText(int n) {
    QString s;
    s.reserve(n);
    for (int i = 0; i < n; ++i)
        s.append(QChar(i % 7 == 6 ? u' ' : char16_t(u'a' + i % 26)));
    return s;
}

void BM_Type1000IntoLongParagraph(benchmark::State& state) {
    const QString text = LongText(100000);
    int64_t keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TWPRTFDataCollectionBase doc;
        doc.MakeRTFProps();
        TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        TParagraph* p = body->FirstPar();
        p->InsertQuickly(0, text, 1);
        doc.Cursor()->SetRTFData(body);
        body->SetActivateUNDO(true);
        state.ResumeTiming();
        int32_t at = 50000;
        for (int i = 0; i < 1000; ++i)
            at = p->Insert(at, QString(QChar(u'x')), 1);
        keys += 1000;
        benchmark::DoNotOptimize(p->CharCount);
        state.PauseTiming();
        if (doc.UndoStack()->UndoObjects().size() != 1) state.SkipWithError("records not skipped");
        state.ResumeTiming();
    }
    // Time per keystroke (printed with its unit).
    state.counters["per_key"] =
        benchmark::Counter(double(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Type1000IntoLongParagraph)->Unit(benchmark::kMillisecond);

void BM_SplitAt50000(benchmark::State& state) {
    const QString text = LongText(50000);
    int64_t splits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TWPRTFDataCollectionBase doc;
        doc.MakeRTFProps();
        TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        TParagraph* p = body->FirstPar();
        p->InsertQuickly(0, text, 1);
        for (int i = 0; i < 50; ++i)
            p->InsertNewObject(i * 997, wpobjBookmark, false, false, 2);
        doc.Cursor()->SetRTFData(body);
        body->SetActivateUNDO(true);
        state.ResumeTiming();
        TParagraph* n = p->SplitAt(int32_t(state.range(0)), false);
        benchmark::DoNotOptimize(n->CharCount);
        ++splits;
    }
    state.counters["per_split"] = benchmark::Counter(
        double(splits), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SplitAt50000)->Arg(10)->Arg(25000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
