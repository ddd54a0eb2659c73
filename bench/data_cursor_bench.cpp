// The cursor over a long body: the length of a selection spanning every
// paragraph, selecting everything by position, and clearing the block while
// markers and the caret must follow every removed paragraph.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/model/rtf_props.h"

#include <benchmark/benchmark.h>

#include <climits>

using namespace verbora;

namespace {

struct Doc {
    explicit Doc(int pars) {
        doc.MakeRTFProps();
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        Fill(pars);
        doc.Cursor()->SetRTFData(body);
    }
    void Fill(int pars) {
        body->FirstPar()->SetText(QStringLiteral("Ein Absatz mit etwas Text."));
        for (int i = 1; i < pars; ++i)
            body->AppendNewPar(true)->SetText(QStringLiteral("Ein Absatz mit etwas Text."));
    }
    TWPRTFDataCollectionBase doc;
    TWPRTFDataBlock* body = nullptr;
};

void BM_SelLengthAcrossBody(benchmark::State& state) {
    Doc d(int(state.range(0)));
    TWPRTFDataCursor* c = d.doc.Cursor();
    c->SelectFromHere(d.body->FirstPar(), 3);
    c->SelectToHere(c->LastPar(), 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(c->SelLength());
}
BENCHMARK(BM_SelLengthAcrossBody)->Arg(10000)->Arg(20000);

void BM_SelectAllByPosition(benchmark::State& state) {
    Doc d(int(state.range(0)));
    TWPRTFDataCursor* c = d.doc.Cursor();
    for (auto _ : state) {
        c->SetSelPosLen(0, INT_MAX);
        c->HideSelection();
    }
}
BENCHMARK(BM_SelectAllByPosition)->Arg(10000)->Arg(20000);

void BM_ClearWithMarkers(benchmark::State& state) {
    Doc d(10);
    TWPRTFDataCursor* c = d.doc.Cursor();
    // The cursor in another block, so the cleared block is not forgotten as
    // a whole: every removal moves the markers on.
    c->SetRTFData(d.doc.Append(wpIsHeader, wpraOnAllPages, QString()));
    for (auto _ : state) {
        state.PauseTiming();
        d.body->Clear(true);
        d.Fill(int(state.range(0)));
        c->CollectAllMarker();
        int i = 0;
        for (TParagraph* p = d.body->_FFirstPar(); p; p = p->NextPar(), ++i)
            if (i % 1000 == 0) c->DropMarkerAt(p, 2);
        state.ResumeTiming();
        d.body->Clear(false);
    }
}
BENCHMARK(BM_ClearWithMarkers)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
