// Tokens turned into merge fields and the selection attribute helper read
// over a whole document, in an editor window (offscreen) without layout:
//
// BM_ReplaceTokens: "[Name]" tokens spread evenly over a body of pages of
// about 3,000 characters (15 paragraphs of 200): 1,000 tokens in 300 pages
// and 2,000 in 600. Each search goes on from the paragraph of the last
// find, so twice the tokens in twice the text take about twice as long
// (time_per_token stays flat).
//
// BM_HelperReads: all of a body of 300 and 600 pages selected, then
// FontName, Size, Style, Color and BKColor read once each; each read walks
// the selection once, so the time grows linearly with the pages.
#include "bench_app.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/set_mode_control.h"
#include "engine/model/paragraph.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace verbora;

namespace {

constexpr int kParsPerPage = 15;

struct Editor {
    // The editor goes before the unit it uses.
    bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown}};
    std::unique_ptr<TWPCustomRtfEdit> edit = std::make_unique<TWPCustomRtfEdit>();
    Editor() { edit->CheckHasBody(); }
    TWPRTFDataBlock* Body() { return edit->Memo()->Body(); }
    // pages x 15 paragraphs of 200 characters; tokens spread evenly.
    void Fill(int pages, int tokens) {
        Body()->Clear(true);
        const QString filler = QStringLiteral("Sehr geehrte Damen und Herren, wir freuen uns. ");
        QString text;
        while (text.size() < 200)
            text += filler;
        text.truncate(200);
        const int pars = pages * kParsPerPage;
        const int every = std::max(1, pars / std::max(1, tokens));
        int placed = 0;
        for (int i = 0; i < pars; ++i) {
            TParagraph* p = i == 0 ? Body()->FirstPar() : Body()->AppendNewPar(true);
            if (placed < tokens && i % every == 0) {
                p->SetText(text.left(90) + QStringLiteral("[Name%1]").arg(placed) + text.mid(90));
                ++placed;
            } else {
                p->SetText(text);
            }
        }
        edit->Memo()->Cursor()->SetRTFData(Body());
        edit->Memo()->Cursor()->MoveTo(Body()->FirstPar(), 0, false);
    }
};

void BM_ReplaceTokens(benchmark::State& state) {
    Editor e;
    const int pages = int(state.range(0)), tokens = int(state.range(1));
    int64_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.Fill(pages, tokens);
        state.ResumeTiming();
        made = e.edit->ReplaceTokens(QStringLiteral("["), QStringLiteral("]"), QString());
    }
    state.counters["fields"] = double(made);
    state.counters["time_per_token"] =
        benchmark::Counter(double(made) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReplaceTokens)->Args({300, 1000})->Args({600, 2000})->Unit(benchmark::kMillisecond);

void BM_HelperReads(benchmark::State& state) {
    Editor e;
    const int pages = int(state.range(0));
    e.Fill(pages, 0);
    TWPSetModeControl attr(e.edit.get());
    TWPRTFDataCursor* cur = e.edit->Memo()->Cursor();
    cur->SelectAll();
    double sink = 0;
    for (auto _ : state) {
        // Each read asks the selection anew.
        cur->SelectedTextAttr()->SetNeedReadAttributes(true);
        sink += attr.FontName().size();
        cur->SelectedTextAttr()->SetNeedReadAttributes(true);
        sink += attr.Size();
        cur->SelectedTextAttr()->SetNeedReadAttributes(true);
        sink += attr.Style();
        cur->SelectedTextAttr()->SetNeedReadAttributes(true);
        sink += attr.Color();
        cur->SelectedTextAttr()->SetNeedReadAttributes(true);
        sink += attr.BKColor();
    }
    benchmark::DoNotOptimize(sink);
    state.counters["pages_per_s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HelperReads)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
