// The clean-up commands over 1,000 and 10,000 paragraphs: DeleteParagraph-
// Breaks joining every paragraph into one (blank-separated, double blanks
// folded) and DeleteParWithCondition deleting every second paragraph.
// Building the text for each run is not timed.
//
// Reported: paragraphs per second (level when the command is linear in the
// length of the text).
#include "bench_app.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace verbora;

namespace {

struct Editor {
    // The editor goes before the unit it uses.
    bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown}};
    std::unique_ptr<TWPCustomRtfEdit> edit = std::make_unique<TWPCustomRtfEdit>();
    TWPRTFDataBlock* body = edit->Memo()->Body();

    void Fill(int paragraphs) {
        body->Clear();
        TParagraph* p = body->FirstPar();
        p->SetText(QStringLiteral("Erster Absatz"));
        for (int i = 1; i < paragraphs; ++i) {
            p = body->AppendNewPar(true);
            p->SetText(i % 2 ? QStringLiteral("Zeile %1 aus  dem   Seriendruck").arg(i)
                             : QStringLiteral("Zeile %1 weg").arg(i));
        }
        edit->Memo()->Cursor()->MoveTo(body->FirstPar(), 0);
    }
};

void BM_DeleteParagraphBreaks(benchmark::State& state) {
    const int pars = int(state.range(0));
    Editor e;
    for (auto _ : state) {
        state.PauseTiming();
        e.Fill(pars);
        state.ResumeTiming();
        e.edit->DeleteParagraphBreaks({wpReplaceWithSPC, wpDeleteDoubleSpaceBetweenWord});
        state.PauseTiming();
        if (e.body->FirstPar()->NextPar()) state.SkipWithError("paragraphs left");
        state.ResumeTiming();
    }
    state.counters["pars_per_s"] =
        benchmark::Counter(double(state.iterations()) * pars, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeleteParagraphBreaks)
    ->Arg(1000)
    ->Arg(10000)
    ->ArgName("pars")
    ->Unit(benchmark::kMillisecond);

void BM_DeleteParWithCondition(benchmark::State& state) {
    const int pars = int(state.range(0));
    Editor e;
    const QString weg = QStringLiteral("weg");
    for (auto _ : state) {
        state.PauseTiming();
        e.Fill(pars);
        state.ResumeTiming();
        e.edit->DeleteParWithCondition(
            [&](void*, TParagraph* p) { return p->HasTextW(weg, false, false); });
    }
    state.counters["pars_per_s"] =
        benchmark::Counter(double(state.iterations()) * pars, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeleteParWithCondition)
    ->Arg(1000)
    ->Arg(10000)
    ->ArgName("pars")
    ->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
