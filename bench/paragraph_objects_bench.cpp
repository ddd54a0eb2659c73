// One paragraph that holds very many text objects (a generated register,
// a long list of merge fields and bookmarks): 6,000 and 60,000 objects,
// attached one by one as the editor and the readers do, and read from a
// native file that holds them in one paragraph. Ten times the objects
// should take about ten times as long (the target is at most twelve);
// objects/s stays about level when that holds.
//
// The file holds overlapping bookmark pairs (each closes after the next one
// opened, so the reader keeps every pair's entry until its end comes) and,
// after every tenth pair, an end element that closes nothing, as a file
// edited by hand or cut and pasted may have.
#include "bench_app.h"

#include "bench_block.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/native_format.h"
#include "engine/formats/native_reader.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <QBuffer>
#include <benchmark/benchmark.h>

#include <memory>

using namespace verbora;

namespace {

// Attaches `count` objects to a new paragraph, each at its own placeholder
// character, and frees the paragraph with them.
void AttachAll(BenchBlock& block, int32_t count) {
    auto* p = new TParagraph(&block);
    block.SetFirstPar(p);
    p->InsertQuickly(0, QString(count, QChar(WPObjCharSingle)), 0);
    for (int32_t i = 0; i < count; ++i) {
        auto obj = std::make_unique<TWPTextObj>();
        obj->SetObjType(wpobjBookmark);
        const int32_t slot = obj->Attach(p);
        if (slot <= 0) break;
        obj.release();
        p->SetObjectIndex(i, uint16_t(slot));
    }
    benchmark::DoNotOptimize(p->ObjectSlotCount());
    block.SetFirstPar(nullptr);
    TParagraph::FreeChain(p);
}

void BM_AttachObjects(benchmark::State& state) {
    const auto count = int32_t(state.range(0));
    BenchBlock block;
    for (auto _ : state)
        AttachAll(block, count);
    state.counters["objects/s"] =
        benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AttachObjects)->Arg(6000)->Arg(60000)->Unit(benchmark::kMillisecond);

// A native file with `count` objects (count / 2 bookmark pairs) in one
// paragraph.
QByteArray ObjectsFile(int32_t count) {
    QByteArray out(kNativeHeader);
    out += "\r\n<div>";
    const int32_t pairs = count / 2;
    auto begin = [&](int32_t tag) {
        out += "<begin Tag=" + QByteArray::number(tag) + " wpsty=[[Type:3;Name:\"Marke" +
               QByteArray::number(tag) + "\";]] ch=2/>";
    };
    auto end = [&](int32_t tag) { out += "<end Tag=" + QByteArray::number(tag) + " ch=3/>"; };
    begin(1);
    for (int32_t tag = 1; tag <= pairs; ++tag) {
        if (tag < pairs) begin(tag + 1);
        out += "Wort ";
        end(tag);
        if (tag % 10 == 0) end(-tag);
    }
    out += "</div>\r\n";
    return out;
}

void BM_ReadObjectsParagraph(benchmark::State& state) {
    static const bench::ProgramUnits units{VerboraDocumentStartup, VerboraFormatsStartup};
    const auto count = int32_t(state.range(0));
    QByteArray input = ObjectsFile(count);
    int32_t read = 0;
    for (auto _ : state) {
        TWPRTFDataCollectionBase doc;
        doc.MakeRTFProps();
        TVERBORAReader r(&doc);
        r.SetOptions(QStringLiteral("VERBORA"));
        QBuffer buf(&input);
        buf.open(QIODevice::ReadOnly);
        TWPRTFDataBlock* block = r.Parse(&buf);
        TParagraph* p = block ? block->_FFirstPar() : nullptr;
        read = p ? p->ObjectSlotCount() : 0;
        benchmark::DoNotOptimize(read);
    }
    if (read != count) state.SkipWithError("the paragraph does not hold every object");
    state.SetBytesProcessed(int64_t(input.size()) * int64_t(state.iterations()));
    state.counters["objects/s"] =
        benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadObjectsParagraph)->Arg(6000)->Arg(60000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
