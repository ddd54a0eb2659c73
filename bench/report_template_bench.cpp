// Building report templates and their field menu, each at a size and at
// twice it: twice the work may take at most 2.2 times as long.
//
// BM_FieldMenu: the band editor's field menu from 50 (and 100) field lists
// of 200 lines each; a caption offered before is found in a hash set, not
// by walking the menu. Counter: menu items per second.
// BM_AddReportGroup: a group with header, data and footer tables from 100
// (and 200) field lines in 10 rows. Counter: cells per second.
// BM_ConvertTableIntoGroup: a table of 10,000 (and 20,000) rows turned
// into a group; the rows are taken out once and only three are copied.
// Counter: rows per second.
// BM_FindGroupFromPath: the path of the last of 1,000 (and 2,000) groups
// nested 5 deep; each group's path is built once from its parent's.
// Counter: groups per second.
#include "bench_app.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/merge/merge_startup.h"
#include "engine/merge/report_band.h"
#include "engine/merge/report_fields.h"
#include "engine/merge/super_merge.h"
#include "engine/model/paragraph.h"

#include <QApplication>
#include <QMenu>

#include <benchmark/benchmark.h>

#include <memory>

using namespace verbora;

namespace {

void Startup() {
    VerboraDocumentStartup();
    if (!VerboraMergeStarted()) VerboraMergeStartup();
}

// A document bound to an engine as its template.
struct Template {
    Template() {
        doc.MakeRTFProps();
        merge.SetSourceDest(&doc, nullptr);
    }
    ~Template() { merge.SetSourceDest(nullptr, nullptr); }
    TWPRTFDataBlock* Body() { return doc.Get(wpIsBody, wpraOnAllPages, QString()); }
    TWPRTFDataCollectionBase doc;
    TWPSuperMerge merge;
};

void BM_FieldMenu(benchmark::State& state) {
    Startup();
    const int items = int(state.range(0));
    Template t;
    for (int i = 0; i < items; ++i) {
        QStringList lines;
        for (int j = 0; j < 200; ++j)
            lines << (j % 2 ? QStringLiteral("Feld%1").arg(j)
                            : QStringLiteral("F%1=Feld %1").arg(j));
        // Two lists share each description; half the captions repeat.
        t.merge.Fields().AddFields(QStringLiteral("Set%1").arg(i),
                                   QStringLiteral("Daten %1").arg(i / 2), lines);
    }
    int64_t made = 0;
    for (auto _ : state) {
        auto menu = std::make_unique<QMenu>();
        t.merge.Fields().AppendToMenu(menu.get(), nullptr);
        state.PauseTiming();
        for (QAction* a : menu->actions())
            if (a->menu()) made += a->menu()->actions().size();
        menu.reset();
        state.ResumeTiming();
    }
    state.counters["items_per_s"] = benchmark::Counter(double(made), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FieldMenu)->Arg(50)->Arg(100)->ArgName("lists")->Unit(benchmark::kMillisecond);

void BM_AddReportGroup(benchmark::State& state) {
    Startup();
    const int lines = int(state.range(0));
    QStringList fields;
    for (int i = 0; i < lines; ++i)
        fields << QStringLiteral("Feld%1=Spalte %1").arg(i);
    const TWPAddReportGroupMode mode{wpCreateBorders, wpCreateDataRow, wpCreateHeaderRow,
                                     wpCreateFooterRow};
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<Template>();
        t->doc.Cursor()->MoveTo(t->Body()->FirstPar(), 0, false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            t->merge.AddReportGroup(QStringLiteral("Daten"), mode, fields, nullptr, 10));
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.counters["cells_per_s"] =
        benchmark::Counter(double(state.iterations()) * 3 * lines, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AddReportGroup)->Arg(100)->Arg(200)->ArgName("lines")->Unit(benchmark::kMillisecond);

void BM_ConvertTableIntoGroup(benchmark::State& state) {
    Startup();
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<Template>();
        TParagraph* table = t->Body()->FirstPar();
        table->SetParagraphType(wpIsTable);
        for (int r = 0; r < rows; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            row->AppendNewCell(true)->SetText(QStringLiteral("Zeile %1").arg(r));
            row->AppendNewCell(true)->SetText(QStringLiteral("Wert"));
        }
        t->doc.Cursor()->MoveTo(table->ChildPar()->ChildPar(), 0, false);
        // Timed with the undo copy of the block, which is linear too.
        state.ResumeTiming();
        benchmark::DoNotOptimize(t->merge.ConvertTableIntoGroup(table));
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(double(state.iterations()) * rows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertTableIntoGroup)
    ->Arg(10000)
    ->Arg(20000)
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond);

void BM_FindGroupFromPath(benchmark::State& state) {
    Startup();
    const int groups = int(state.range(0));
    Template t;
    TParagraph* at = t.Body()->FirstPar();
    QString last;
    for (int g = 0; g < groups; g += 5) {
        TParagraph* parent = nullptr;
        QStringList path;
        for (int d = 0; d < 5; ++d) {
            TParagraph* p = parent   ? parent->AppendChild()
                            : g == 0 ? at
                                     : t.Body()->AppendNewPar(true);
            p->SetParagraphType(wpIsReportGroup);
            const QString name = QStringLiteral("G%1_%2").arg(g).arg(d);
            GetParagraphBand(p)->FName = name;
            p->AppendChild()->SetText(QStringLiteral("Inhalt"));
            path << name;
            parent = p;
        }
        last = path.join(QLatin1Char('#')).toLower();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(t.merge.FindGroupFromPath(last));
    state.counters["groups_per_s"] =
        benchmark::Counter(double(state.iterations()) * groups, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindGroupFromPath)
    ->Arg(1000)
    ->Arg(2000)
    ->ArgName("groups")
    ->Unit(benchmark::kMillisecond);

} // namespace

// The field menu is a widget.
KESTO_WIDGET_BENCHMARK_MAIN()
