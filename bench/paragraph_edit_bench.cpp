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

// A document whose body holds one paragraph with `text`.
struct LongParagraphDoc {
    explicit LongParagraphDoc(const QString& text) {
        doc.MakeRTFProps();
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        par = body->FirstPar();
        par->InsertQuickly(0, text, 1);
    }
    TWPRTFDataCollectionBase doc;
    TWPRTFDataBlock* body = nullptr;
    TParagraph* par = nullptr;
};

void BM_Type1000IntoLongParagraph(benchmark::State& state) {
    const QString text = LongText(100000);
    int64_t keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LongParagraphDoc d(text);
        TParagraph* p = d.par;
        d.doc.Cursor()->SetRTFData(d.body);
        d.body->SetActivateUNDO(true);
        state.ResumeTiming();
        int32_t at = 50000;
        for (int i = 0; i < 1000; ++i)
            at = p->Insert(at, QString(QChar(u'x')), 1);
        keys += 1000;
        benchmark::DoNotOptimize(p->CharCount);
        state.PauseTiming();
        if (d.doc.UndoStack()->UndoObjects().size() != 1)
            state.SkipWithError("records not skipped");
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
        LongParagraphDoc d(text);
        TParagraph* p = d.par;
        for (int i = 0; i < 50; ++i)
            p->InsertNewObject(i * 997, wpobjBookmark, false, false, 2);
        d.doc.Cursor()->SetRTFData(d.body);
        d.body->SetActivateUNDO(true);
        state.ResumeTiming();
        TParagraph* n = p->SplitAt(int32_t(state.range(0)), false);
        benchmark::DoNotOptimize(n->CharCount);
        ++splits;
    }
    state.counters["per_split"] = benchmark::Counter(
        double(splits), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SplitAt50000)->Arg(10)->Arg(25000)->Unit(benchmark::kMillisecond);

// Moving the tail of a long paragraph into another one, as inserting a
// loaded text or a text at a character position does (the text after the
// insertion point goes to a paragraph of its own), and copying it.
// chars_per_s stays about level when the move is linear in its length.
void BM_MoveTailToOtherParagraph(benchmark::State& state) {
    const int chars = int(state.range(0));
    const bool copy = state.range(1) != 0;
    const QString text = LongText(chars);
    for (auto _ : state) {
        state.PauseTiming();
        LongParagraphDoc d(QStringLiteral("Anfang ") + text);
        TParagraph* p = d.par;
        for (int i = 0; i < 10; ++i)
            p->InsertNewObject(7 + i * (chars / 10), wpobjBookmark, false, false, 2);
        TParagraph* dest = p->AppendNewPar(true);
        dest->InsertQuickly(0, QStringLiteral("Ende"), 1);
        d.doc.Cursor()->SetRTFData(d.body);
        state.ResumeTiming();
        if (copy)
            p->CopyChar(7, p->CharCount - 7, dest, 0);
        else
            p->MoveChar(7, p->CharCount - 7, dest, 0);
        benchmark::DoNotOptimize(dest->CharCount);
    }
    state.counters["chars_per_s"] =
        benchmark::Counter(double(chars) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MoveTailToOtherParagraph)
    ->ArgsProduct({{10000, 40000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
