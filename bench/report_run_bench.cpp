// Report runs and band painting, each at a size and at twice it (or at
// two resolutions): twice the work may take at most 2.2 times as long.
//
// BM_ReportRun: a template of one group holding a data band and a table
// row of three cells with a merge field each, run 1,000 and 2,000 times
// (and 10,000 and 20,000) into an editing engine's document, whose blocks
// fill the fields: the destination grows at its end, never walked
// from its start. Counter: report rows per second.
// BM_PaintBands: 50 band paragraphs painted onto a recording canvas at 96
// and at 600 dpi, with and without 500 other paragraphs in the document.
// Counter: bands per second.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/merge/merge_startup.h"
#include "engine/merge/report_band.h"
#include "engine/merge/super_merge.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/recording_canvas.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace verbora;

namespace {

void Startup() {
    VerboraDocumentStartup();
    // The report fills fields in the editing engine's blocks only.
    if (!VerboraEditingEngineStarted()) VerboraEditingEngineStartup();
    if (!VerboraMergeStarted()) VerboraMergeStartup();
}

void BM_ReportRun(benchmark::State& state) {
    Startup();
    const int runs = int(state.range(0));
    TWPRTFDataCollectionBase src;
    TWPRTFDataCollection dst;
    src.MakeRTFProps();
    dst.MakeRTFProps();
    TParagraph* group = src.Get(wpIsBody, wpraOnAllPages, QString())->FirstPar();
    group->SetParagraphType(wpIsReportGroup);
    group->AppendChild()->SetParagraphType(wpIsReportDataBand);
    TParagraph* table = group->AppendChild();
    table->SetParagraphType(wpIsTable);
    TParagraph* row = table->AppendChild();
    row->SetParagraphType(wpIsTableRow);
    for (const char* name : {"Name", "Vorname", "Note"}) {
        TParagraph* cell = row->AppendChild();
        TWPTextObj* o =
            cell->Append(wpobjMergeField, false, QString::fromLatin1(name), QString(), 0);
        o->NewTag();
        cell->Append(QStringLiteral("?"));
        cell->Append(wpobjMergeField, true, QString::fromLatin1(name), QString(), 0)
            ->SetTag(o->Tag());
    }
    TWPSuperMerge merge;
    merge.SetSourceDest(&src, &dst);
    merge.BeforeProcessGroup = [runs](TWPSuperMerge*, TWPBand*, int32_t Count,
                                      std::unique_ptr<TWPReportDataObject>&, bool&,
                                      bool& IsLastRun) { IsLastRun = Count >= runs; };
    merge.OnMailMergeGetText = [](void*, const QString& name, TWPMMInsertTextContents* c) {
        c->SetStringValue(name + QStringLiteral(" Müller"));
    };
    for (auto _ : state)
        merge.Execute(true);
    state.counters["rows_per_s"] =
        benchmark::Counter(double(state.iterations()) * runs, benchmark::Counter::kIsRate);
    merge.SetSourceDest(nullptr, nullptr);
}
BENCHMARK(BM_ReportRun)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(20000)
    ->ArgName("runs")
    ->Unit(benchmark::kMillisecond);

void BM_PaintBands(benchmark::State& state) {
    Startup();
    const int dpi = int(state.range(0));
    const int others = int(state.range(1));
    TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* group = body->FirstPar();
    group->SetParagraphType(wpIsReportGroup);
    std::vector<TParagraph*> bands{group};
    for (int i = 1; i < 50; ++i) {
        TParagraph* b = group->AppendChild();
        b->SetParagraphType(i % 3 == 0   ? wpIsReportHeaderBand
                            : i % 3 == 1 ? wpIsReportDataBand
                                         : wpIsReportFooterBand);
        GetParagraphBand(b)->FName = QStringLiteral("Band %1").arg(i);
        bands.push_back(b);
    }
    for (int i = 0; i < others; ++i)
        body->AppendNewPar()->SetText(QStringLiteral("Absatz %1").arg(i));
    TWPSuperMerge merge;
    merge.SetSourceDest(&doc, &doc);
    const int32_t desktop = int32_t(TWPPaintModes{wppInPaintDesktop}.bits());
    kesto::platform::RecordingCanvas canvas(QSize(8 * dpi, 11 * dpi), dpi, dpi);
    const int h = 20 * dpi / 96;
    for (auto _ : state) {
        canvas.clear();
        int y = 0;
        for (TParagraph* p : bands) {
            QRect r(0, y, 7 * dpi, h);
            merge.PaintBand(nullptr, &canvas, p, r, wpBandNormal, desktop);
            y += h;
        }
        benchmark::DoNotOptimize(canvas.records().size());
    }
    state.counters["bands_per_s"] =
        benchmark::Counter(double(state.iterations()) * 50, benchmark::Counter::kIsRate);
    merge.SetSourceDest(nullptr, nullptr);
}
BENCHMARK(BM_PaintBands)
    ->Args({96, 0})
    ->Args({600, 0})
    ->Args({96, 500})
    ->Args({600, 500})
    ->ArgNames({"dpi", "others"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
