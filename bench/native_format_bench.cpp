// The native tag format: writing 50,000 paragraphs that use 5,000 distinct
// character attribute records (each record is defined once and found again
// for every later use), and reading a 10 MB file of the format. Figures in
// MB/s (bytes_per_second) of the native text.
#include "bench_app.h"

#include "bench_table.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/native_reader.h"
#include "engine/formats/native_writer.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace verbora;

// The document and the formats, started at the first use for the rest of
// the program.
void StartUnits() {
    static const bench::ProgramUnits units{VerboraDocumentStartup, VerboraFormatsStartup};
}

constexpr int kParagraphs = 50000;
constexpr int kRecords = 5000;

// A document of `paragraphs` paragraphs, each with three runs whose
// attribute records cycle through `records` distinct ones.
std::unique_ptr<TWPRTFDataCollectionBase> MakeDocument(int paragraphs, int records) {
    StartUnits();
    auto doc = std::make_unique<TWPRTFDataCollectionBase>();
    doc->MakeRTFProps();
    TWPStoredCharAttrInterface attr(doc->RTFProps());
    std::vector<uint32_t> index(static_cast<size_t>(records));
    for (int i = 0; i < records; ++i) {
        attr.Clear();
        attr.SetFontName(i % 2 ? QStringLiteral("Arial") : QStringLiteral("Times New Roman"));
        attr.SetIntValue(WPAT_CharFontSize, 800 + i);
        index[size_t(i)] = attr.CharAttr();
    }
    TWPRTFDataBlock* body = doc->Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* p = body->FirstPar();
    const QString a = QStringLiteral("Die Sch\u00fclerinnen und Sch\u00fcler der Klasse 5a ");
    const QString b = QStringLiteral("lesen \u201ewie jedes Jahr\u201c im M\u00e4rz ");
    const QString c = QStringLiteral("12,50 \u20ac & mehr <Text>.");
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0) p = p->AppendNewPar(true);
        p->InsertQuickly(0, a, index[size_t((i * 3) % records)]);
        p->InsertQuickly(p->CharCount, b, index[size_t((i * 3 + 1) % records)]);
        p->InsertQuickly(p->CharCount, c, index[size_t((i * 3 + 2) % records)]);
    }
    return doc;
}

QByteArray Write(TWPRTFDataCollectionBase& doc) {
    TVERBORAWriter w(&doc);
    w.SetOptions(QStringLiteral("VERBORA"));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    w.WriteText(&buf, doc.Get(wpIsBody, wpraOnAllPages, QString()), nullptr, nullptr, 0, 0);
    return out;
}

void BM_WriteNative(benchmark::State& state) {
    auto doc = MakeDocument(kParagraphs, kRecords);
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray out = Write(*doc);
        bytes += out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(bytes);
    state.counters["paragraphs/s"] = benchmark::Counter(
        double(kParagraphs) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteNative)->Unit(benchmark::kMillisecond);

// About 10 MB of the format, made by the writer.
const QByteArray& NativeFile() {
    static const QByteArray file = [] {
        int paragraphs = 20000;
        QByteArray out;
        for (;;) {
            auto doc = MakeDocument(paragraphs, kRecords);
            out = Write(*doc);
            if (out.size() >= 10 * 1024 * 1024) break;
            paragraphs = int(double(paragraphs) * (10.5 * 1024 * 1024) / double(out.size())) + 1;
        }
        return out;
    }();
    return file;
}

// One read of `input` into a new document.
void Read(QByteArray& input) {
    TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    TVERBORAReader r(&doc);
    r.SetOptions(QStringLiteral("VERBORA"));
    QBuffer buf(&input);
    buf.open(QIODevice::ReadOnly);
    benchmark::DoNotOptimize(r.Parse(&buf));
}

void BM_ReadNative(benchmark::State& state) {
    QByteArray input = NativeFile();
    for (auto _ : state)
        Read(input);
    state.SetBytesProcessed(int64_t(input.size()) * int64_t(state.iterations()));
}
BENCHMARK(BM_ReadNative)->Unit(benchmark::kMillisecond);

// A table of `rows` rows with three cells each, written by the writer.
QByteArray TableFile(int rows) {
    StartUnits();
    TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* table = TParagraph::CreateTable(body->FirstPar());
    AppendBenchRows(table, body, rows);
    return Write(doc);
}

// Reading tables of 1,000 and 10,000 rows: rows/s stays about level when
// reading grows linearly with the rows.
void BM_ReadNativeTable(benchmark::State& state) {
    const int rows = int(state.range(0));
    QByteArray input = TableFile(rows);
    for (auto _ : state)
        Read(input);
    state.SetBytesProcessed(int64_t(input.size()) * int64_t(state.iterations()));
    state.counters["rows/s"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadNativeTable)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
