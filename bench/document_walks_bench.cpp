// Walking every text object of a document, as the object manager's lists,
// the field recalculation and the writers do: a body of 2,000 paragraphs
// holding 10,000 objects (bookmark pairs, merge fields and single images
// between ordinary words), plus a header with a few more. The figure a
// user feels is objects per second of the whole walk.
#include "engine/document/document_collection.h"
#include "engine/document/object_manager.h"
#include "engine/model/rtf_props.h"

#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

struct Doc {
    explicit Doc(int objects) {
        doc.MakeRTFProps();
        TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        TParagraph* par = body->FirstPar();
        int made = 0;
        for (int i = 0; made < objects; ++i) {
            if (i > 0) par = par->AppendNewPar(true);
            par->Append(QStringLiteral("Zeugnis der Klasse %1 mit Bemerkungen ").arg(i));
            for (int k = 0; k < 5 && made < objects; ++k, ++made) {
                switch (made % 3) {
                case 0:
                    par->AppendNewObject(wpobjMergeField, false, false, 0);
                    break;
                case 1:
                    par->AppendNewObject(wpobjImage, false, false, 0);
                    break;
                default:
                    par->AppendNewObject(wpobjBookmark, true, made % 2 == 0, 0);
                    break;
                }
                par->Append(QStringLiteral(" Wort "));
            }
        }
        TWPRTFDataBlock* header = doc.Append(wpIsHeader, wpraOnAllPages, QString());
        header->FirstPar()->AppendNewObject(wpobjTextObject, false, false, 0);
    }
    TWPRTFDataCollectionBase doc;
};

void BM_LoopAllObj(benchmark::State& state) {
    Doc d(int(state.range(0)));
    int64_t visited = 0;
    for (auto _ : state) {
        const int32_t n = d.doc.LoopAllObj(nullptr, [](TWPRTFDataCollectionBase*, TWPRTFDataBlock*,
                                                       TParagraph*, TWPTextObj* obj,
                                                       void*) { benchmark::DoNotOptimize(obj); });
        visited += n;
    }
    state.counters["objects/s"] = benchmark::Counter(double(visited), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoopAllObj)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ManagerObjCount(benchmark::State& state) {
    Doc d(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.doc.TextObjects()->ObjCount());
    state.counters["objects/s"] = benchmark::Counter(
        double(state.iterations()) * double(state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ManagerObjCount)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
