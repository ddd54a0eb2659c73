// The horizontal ruler after a cursor move: the cursor in a table of 50 and
// one of 100 columns nested three deep (each level's middle cell holds the
// next table), the ruler reading margins, cells, indents and tab stops from
// the document (UpdateFrom, as the editor runs it after every cursor move),
// and painting itself into its buffer. Reported: µs per UpdateFrom for both
// sizes and their ratio (linear work gives 2; the target is at most 2.2),
// and ms per painting.
#include "bench_app.h"
#include "engine/accessories/rulers.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/painter_canvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace verbora;

namespace {

struct NestedTables {
    explicit NestedTables(int cols) {
        doc.MakeRTFProps();
        TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        TParagraph* host = body->FirstPar();
        host->SetText(QStringLiteral("Vor den Tabellen"));
        TParagraph* cursorPar = nullptr;
        for (int level = 0; level < 3; ++level) {
            TParagraph* table = level == 0 ? host->AppendNewTable() : TParagraph::CreateTable(host);
            TParagraph* row = table->AppendNewRow(true);
            TParagraph* middle = nullptr;
            for (int c = 0; c < cols; ++c) {
                TParagraph* cell = row->AppendNewCell(true);
                cell->ASet(WPAT_COLWIDTH, 200);
                cell->SetText(QStringLiteral("Z%1").arg(c));
                cell->ASet(WPAT_IndentLeft, 20);
                if (c == cols / 2) middle = cell;
            }
            host = middle;
            cursorPar = middle;
        }
        cursorPar->ASet(WPAT_IndentFirst, 30);
        doc.Cursor()->SetRTFData(body);
        doc.Cursor()->MoveTo(cursorPar, 0);
    }
    TWPRTFDataCollectionBase doc;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// µs per UpdateFrom over a batch.
double TimeUpdate(TWPRuler& ruler, NestedTables& t, int calls) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < calls; ++i)
        ruler.UpdateFrom(&t.doc, nullptr, nullptr);
    return clock.nsecsElapsed() / 1e3 / calls;
}

void BM_RulerUpdateFromNestedTable(benchmark::State& state) {
    NestedTables t50(50), t100(100);
    TWPRuler ruler;
    ruler.resize(1000, 26);
    std::vector<double> a, b;
    for (auto _ : state) {
        a.push_back(TimeUpdate(ruler, t50, 200));
        b.push_back(TimeUpdate(ruler, t100, 200));
    }
    benchmark::DoNotOptimize(ruler.Items().size());
    const double m50 = Median(a), m100 = Median(b);
    state.counters["us_50_cols"] = m50;
    state.counters["us_100_cols"] = m100;
    state.counters["ratio_100_50"] = m50 > 0 ? m100 / m50 : 0;
    state.counters["columns_items"] = double(ruler.Items().size());
}
BENCHMARK(BM_RulerUpdateFromNestedTable)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_RulerPaint(benchmark::State& state) {
    VerboraRulersStartup();
    NestedTables t(100);
    TWPRuler ruler;
    ruler.resize(1000, 26);
    ruler.UpdateFrom(&t.doc, nullptr, nullptr);
    QImage buffer(ruler.size(), QImage::Format_RGB32);
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        kesto::platform::PainterCanvas canvas(buffer, 96, 96);
        ruler.PaintTo(canvas);
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    state.counters["ms_per_paint"] = Median(ms);
    VerboraRulersShutdown();
}
BENCHMARK(BM_RulerPaint)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN();
