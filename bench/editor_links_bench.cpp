// The editor's replace-all and table of contents over large documents, in
// an editor window (offscreen) without a shown layout. Both should grow
// linearly with the document: items/s stays flat across the sizes.
//
// BM_ReplaceAll: ReplaceTextMethod with wpedReplaceAll from the start over
// 2,500 to 10,000 paragraphs, every second one holding the searched word
// (1,250 to 5,000 hits), replacing it back and forth; items are hits.
//
// BM_CreateTableOfContents: the contents of 250 to 1,000 outline headings,
// each followed by a text paragraph, bookmarks made on the first pass;
// every further pass replaces the entries; items are headings.
#include "bench_app.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace verbora;

namespace {

struct Editor {
    // The editor goes before the unit it uses.
    bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown}};
    std::unique_ptr<TWPCustomRtfEdit> edit = std::make_unique<TWPCustomRtfEdit>();
    Editor() { edit->CheckHasBody(); }
    TWPRTFDataBlock* Body() { return edit->Memo()->Body(); }
};

void BM_ReplaceAll(benchmark::State& state) {
    Editor e;
    const int pars = int(state.range(0));
    TParagraph* p = e.Body()->FirstPar();
    for (int i = 0; i < pars; ++i) {
        if (i > 0) p = e.Body()->AppendNewPar(true);
        p->SetText(i % 2 == 0 ? QStringLiteral("Ein Satz mit Zeugnis darin.")
                              : QStringLiteral("Ein Satz ohne das Wort."));
    }
    bool forth = true;
    int32_t hits = 0;
    for (auto _ : state) {
        hits =
            e.edit->ReplaceTextMethod(forth ? QStringLiteral("Zeugnis") : QStringLiteral("Bericht"),
                                      forth ? QStringLiteral("Bericht") : QStringLiteral("Zeugnis"),
                                      {wpedReplaceAll, wpedFromStart});
        forth = !forth;
    }
    state.SetItemsProcessed(state.iterations() * hits);
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_ReplaceAll)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CreateTableOfContents(benchmark::State& state) {
    Editor e;
    const int headings = int(state.range(0));
    TParagraph* p = e.Body()->FirstPar();
    for (int i = 0; i < headings; ++i) {
        p = e.Body()->AppendNewPar(true);
        p->SetText(QStringLiteral("Kapitel %1").arg(i + 1));
        p->ASet(WPAT_ParIsOutline, 1);
        p = e.Body()->AppendNewPar(true);
        p->SetText(QStringLiteral("Text des Kapitels."));
    }
    int32_t entries = 0;
    for (auto _ : state) {
        e.edit->Memo()->Cursor()->MoveTo(e.Body()->FirstPar(), 0);
        entries = e.edit->CreateTableOfContents(
            QString(), QStringLiteral("_Toc"),
            {wptocUseParIsOutline, wptocCreateOutlineBookmarks, wptocCreateHyperlinks});
    }
    state.SetItemsProcessed(state.iterations() * entries);
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_CreateTableOfContents)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
