// Report bands, each at a size and at twice it: twice the work may take at
// most 2.2 times as long.
//
// BM_BandTextRoundTrip: AsString and ExtraAsString of 10,000 and 20,000
// bands with 5 variables each, written and read back into new bands.
// BM_BandsByIndex: the report engine's band list walked by index over
// templates of 5,000 and 10,000 band paragraphs (the list is kept while
// the paragraph tree does not change, never walked from the start for
// each index).
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/merge/report_band.h"
#include "engine/merge/super_merge.h"
#include "engine/model/paragraph.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace verbora;

namespace {

void BM_BandTextRoundTrip(benchmark::State& state) {
    const int count = int(state.range(0));
    std::vector<std::unique_ptr<TWPBand>> bands;
    for (int i = 0; i < count; ++i) {
        auto b = std::make_unique<TWPBand>();
        b->FStyle = wpmData;
        b->FName = QStringLiteral("Band %1 Größe").arg(i);
        b->FStartCode = QStringLiteral("summe := summe + %1").arg(i);
        for (int k = 0; k < 5; ++k) {
            TWPBandVar* v = b->VarAdd();
            v->FName = QStringLiteral("Var%1").arg(k);
            v->FValue = i + k / 8.0;
            v->FFormat = QStringLiteral("CUR= EUR");
            v->FLoopFormula = QStringLiteral("+=Betrag");
        }
        bands.push_back(std::move(b));
    }
    for (auto _ : state) {
        for (const auto& b : bands) {
            TWPBand back;
            back.SetAsString(b->GetAsString());
            back.SetExtraAsString(b->GetExtraAsString());
            benchmark::DoNotOptimize(back.VarCount());
        }
    }
    state.counters["bands_per_s"] =
        benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BandTextRoundTrip)
    ->Arg(10000)
    ->Arg(20000)
    ->ArgName("bands")
    ->Unit(benchmark::kMillisecond);

void BM_BandsByIndex(benchmark::State& state) {
    VerboraDocumentStartup();
    const int groups = int(state.range(0)) / 2;
    {
        TWPRTFDataCollectionBase doc;
        doc.MakeRTFProps();
        TParagraph* par = doc.Get(wpIsBody, wpraOnAllPages, QString())->FirstPar();
        par->SetParagraphType(wpIsReportGroup);
        for (int i = 0; i < groups; ++i) {
            if (i > 0) {
                par = par->AppendNewPar(true);
                par->SetParagraphType(wpIsReportGroup);
            }
            par->AppendChild()->SetParagraphType(wpIsReportDataBand);
            par->AppendChild()->SetText(QStringLiteral("Zeile"));
        }
        TWPSuperMerge merge;
        merge.SetSource(&doc);
        for (auto _ : state) {
            const int32_t n = merge.Bands.Count();
            int32_t data = 0;
            for (int32_t i = 0; i < n; ++i)
                if (merge.Bands.BandParagraph(i)->ParagraphType() == wpIsReportDataBand) ++data;
            if (data != groups) state.SkipWithError("wrong band count");
            // A change of the tree makes the list anew at the next use.
            TParagraph::TreeChanged();
        }
        state.counters["bands_per_s"] = benchmark::Counter(double(state.iterations()) * groups * 2,
                                                           benchmark::Counter::kIsRate);
    }
    VerboraDocumentShutdown();
}
BENCHMARK(BM_BandsByIndex)->Arg(5000)->Arg(10000)->ArgName("bands")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
