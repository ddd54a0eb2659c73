// The editor's walks over text objects and its table sort, in an editor
// window (offscreen) without a shown layout:
//
// BM_GetCodeTags: listing every merge field of a document of 1,000
// paragraphs with 5,000 pairs (10,000 objects), each opening object paired
// with its closing one. BM_CodeRename: renaming all of them, back and forth.
// Both should grow linearly with the objects: items/s is objects visited.
//
// BM_TableFilterSort: the editor's table sort by one numeric column with the
// default row comparison, 1,000 to 5,000 data rows between a header and a
// footer row, reversing on every pass so every pass moves every row. The
// editor's update lock keeps the final reformat out of the figure, so it
// compares with BM_SortTableRows and BM_RelinkTableRows of
// table_sort_bench; compares_per_pass shows the n log n growth.
#include "bench_app.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj_list.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <random>

using namespace verbora;

namespace {

struct Editor {
    // The editor goes before the unit it uses.
    bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown}};
    std::unique_ptr<TWPCustomRtfEdit> edit = std::make_unique<TWPCustomRtfEdit>();
    Editor() { edit->CheckHasBody(); }
    TWPRTFDataBlock* Body() { return edit->Memo()->Body(); }
};

// 1,000 paragraphs, five merge-field pairs in each.
void FillFields(Editor& e) {
    TParagraph* p = e.Body()->FirstPar();
    for (int i = 0; i < 1000; ++i) {
        if (i > 0) p = e.Body()->AppendNewPar(true);
        for (int k = 0; k < 5; ++k) {
            p->Append(QStringLiteral("Text "));
            TWPTextObj* open =
                p->Append(wpobjMergeField, false, QStringLiteral("Feld"), QString(), 0);
            open->NewTag();
            p->Append(QStringLiteral("Inhalt"));
            p->Append(wpobjMergeField, true, QStringLiteral("Feld"), QString(), 0)
                ->SetTag(open->Tag());
        }
    }
}

void BM_GetCodeTags(benchmark::State& state) {
    Editor e;
    FillFields(e);
    int64_t listed = 0;
    for (auto _ : state) {
        TWPTextObjList list;
        e.edit->GetCodeTags(&list, wpobjMergeField, QStringLiteral("*ALL*"), true);
        listed = list.Count();
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
    state.counters["pairs listed"] = double(listed);
}
BENCHMARK(BM_GetCodeTags)->Unit(benchmark::kMillisecond);

void BM_CodeRename(benchmark::State& state) {
    Editor e;
    FillFields(e);
    bool forth = true;
    int64_t renamed = 0;
    for (auto _ : state) {
        renamed = e.edit->CodeRename(
            wpobjMergeField, forth ? QStringLiteral("Feld") : QStringLiteral("Neu"),
            forth ? QStringLiteral("Neu") : QStringLiteral("Feld"), true, false);
        forth = !forth;
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
    state.counters["renamed"] = double(renamed);
}
BENCHMARK(BM_CodeRename)->Unit(benchmark::kMillisecond);

void BM_TableFilterSort(benchmark::State& state) {
    Editor e;
    const int rows = int(state.range(0));
    TParagraph* table = TParagraph::CreateTable(e.Body()->FirstPar());
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> number(0, 1'000'000);
    auto addRow = [&](bool header, bool footer) {
        TParagraph* row = table->AppendNewRow(true);
        if (header) row->prop.insert(paprIsHeader);
        if (footer) row->prop.insert(paprIsFooter);
        for (int c = 0; c < 3; ++c)
            row->AppendNewCell(true)->SetText(QString::number(number(rng)));
    };
    addRow(true, false);
    for (int i = 0; i < rows; ++i)
        addRow(false, false);
    addRow(false, true);
    e.edit->BeginUpdate(); // the reformat after the sort is not measured
    int64_t compares = 0;
    bool reverse = false;
    const TWPParagraphListCompareObj compare = [&](TParagraph* a, TParagraph* b, int32_t p,
                                                   TWPParagraphCompareModes m, void* d) {
        ++compares;
        return e.edit->BasisRowCompare(a, b, p, m, d);
    };
    for (auto _ : state) {
        TWPParagraphCompareModes mode{wpCompareNumbers};
        if (reverse) mode.insert(wpCompareSortReverse);
        reverse = !reverse;
        e.edit->TableFilterSort(table, mode, compare, nullptr,
                                TWPListLoadItemsMode{wpListSimpleDataRows}, 1, nullptr, nullptr);
    }
    e.edit->EndUpdate();
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["compares_per_pass"] =
        double(compares) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_TableFilterSort)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
