// The editor's absolute positions over a long body (plain paragraphs, every
// tenth followed by a 3 x 3 table): reading CPPosition, writing SelStart and
// reading CPParNr at every paragraph in turn, and reading CPParNr
// alternately with typing a paragraph break. Each runs at 10,000 and 20,000 paragraphs:
// per-paragraph figures that stay flat show that no call walks from the block start.
#include "bench_app.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/paragraph.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <vector>

using namespace verbora;

namespace {

struct Editor {
    explicit Editor(int paragraphs) {
        VerboraEditingEngineStartup();
        edit = std::make_unique<TWPCustomRtfEdit>();
        edit->CheckHasBody();
        TWPRTFDataBlock* body = edit->Memo()->Body();
        TParagraph* last = body->FirstPar();
        last->SetText(QStringLiteral("Anfang"));
        int made = 1;
        for (int i = 1; made < paragraphs; ++i) {
            last = last->AppendNewPar(true);
            last->SetText(QStringLiteral("Absatz %1 mit etwas Text").arg(i));
            ++made;
            if (i % 10 == 0) {
                TParagraph* table = TParagraph::CreateTable(last);
                ++made;
                for (int r = 0; r < 3; ++r) {
                    TParagraph* row = table->AppendNewRow(true);
                    ++made;
                    for (int c = 0; c < 3; ++c) {
                        row->AppendNewCell(true)->SetText(QStringLiteral("Zelle"));
                        ++made;
                    }
                }
                last = table;
            }
        }
        for (TParagraph* p = body->FirstPar(); p; p = p->Next())
            all.push_back(p);
        cur = edit->TextCursor();
    }
    ~Editor() {
        edit.reset();
        VerboraEditingEngineShutdown();
    }
    std::unique_ptr<TWPCustomRtfEdit> edit;
    std::vector<TParagraph*> all;
    TWPRTFDataCursor* cur = nullptr;
};

// The cursor goes to every paragraph in turn; CPPosition is read there.
void BM_CPPositionAtEveryParagraph(benchmark::State& state) {
    Editor e(int(state.range(0)));
    int64_t sum = 0;
    for (auto _ : state) {
        for (TParagraph* p : e.all) {
            e.cur->MoveTo(p, 0, false);
            sum += e.edit->CPPosition();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * int64_t(e.all.size()));
}
BENCHMARK(BM_CPPositionAtEveryParagraph)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// SelStart is written with the start of every paragraph in turn.
void BM_SelStartAtEveryParagraph(benchmark::State& state) {
    Editor e(int(state.range(0)));
    std::vector<int32_t> starts;
    int32_t pos = 0;
    for (TParagraph* p : e.all) {
        starts.push_back(pos);
        pos += p->CharCount + 1;
    }
    int64_t sum = 0;
    for (auto _ : state) {
        for (int32_t s : starts) {
            e.edit->SetSelStart(s);
            sum += e.cur->active_posinpar;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * int64_t(starts.size()));
}
BENCHMARK(BM_SelStartAtEveryParagraph)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// CPParNr read at every paragraph in turn, the tree unchanged: the numbers
// are made once and then read.
void BM_CPParNrAtEveryParagraph(benchmark::State& state) {
    Editor e(int(state.range(0)));
    int64_t sum = 0;
    for (auto _ : state) {
        for (TParagraph* p : e.all) {
            e.cur->MoveTo(p, 0, false);
            sum += e.edit->CPParNr();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * int64_t(e.all.size()));
}
BENCHMARK(BM_CPParNrAtEveryParagraph)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// CPParNr read after each typed paragraph break: every break changes the
// tree, so the paragraph numbers are made anew for each read.
void BM_CPParNrWithTyping(benchmark::State& state) {
    Editor e(int(state.range(0)));
    TWPRTFEnginePaint* memo = e.edit->Memo();
    e.cur->MoveTo(e.all[e.all.size() / 2], 3, false);
    int64_t sum = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        memo->InputString(QStringLiteral("\r"), false);
        sum += e.edit->CPParNr();
        ++rounds;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(rounds);
}
BENCHMARK(BM_CPParNrWithTyping)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMicrosecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
