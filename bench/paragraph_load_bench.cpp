// What a loaded paragraph costs: loading through the document's entry point
// a 10 MB native file of short paragraphs ("<div>x</div>", about 750,000),
// a 10 MB native file of long paragraphs (4,000 characters each) and a
// 100 MB plain-text file (lines of about 110 characters). Reported as
// paragraphs per second, MB/s and the resident memory the loaded document
// adds per paragraph (bytes/par; for the text file a paragraph is a line),
// beside the bytes the allocator hands out for it (heap/par): the difference
// is what holes and allocator overhead cost.
// Each load runs once per repetition: they are long, and the memory figure
// needs a fresh document.
//
// FormatShortParagraphs: 2 MB of the short paragraphs loaded into an
// editing document and laid out whole on A4 pages (fonts of the platform's
// font files at 600 dpi): the resident memory per paragraph after the load
// (bytes/par) and what the full format adds to it (format/par).
#include "bench_app.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/native_writer.h"
#include "engine/model/block_pool.h"
#include "engine/model/paragraph.h"
#include "layout_bench_doc.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace {

using namespace verbora;

// The document and the formats, started at the first use for the rest of
// the program.
void StartUnits() {
    static const bench::ProgramUnits units{VerboraDocumentStartup, VerboraFormatsStartup};
}

constexpr qsizetype kMB = 1024 * 1024;

// What the allocator and the paragraph pool hand out.
int64_t HeapBytes() {
    return int64_t(mallinfo2().uordblks) + int64_t(ParagraphBlockPool().GetStats().BytesInUse);
}

// Gives back what the last document freed, the pool's kept chunks too, so
// that the resident memory a load adds is measured from the same start.
void TrimAll() {
    ParagraphBlockPool().Trim();
    malloc_trim(0);
}

// The resident set of the process in bytes.
int64_t ResidentBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long size = 0, resident = 0;
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(f);
    return int64_t(resident) * int64_t(sysconf(_SC_PAGESIZE));
}

// The header and footer the writer puts around a body, so that the files
// are real files of the format.
std::pair<QByteArray, QByteArray> NativeFrame() {
    StartUnits();
    TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    doc.Get(wpIsBody, wpraOnAllPages, QString())->FirstPar()->SetText(QStringLiteral("x"));
    TVERBORAWriter w(&doc);
    w.SetOptions(QStringLiteral("VERBORA"));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    w.WriteText(&buf, doc.Get(wpIsBody, wpraOnAllPages, QString()), nullptr, nullptr, 0, 0);
    const qsizetype start = out.indexOf("<div");
    const qsizetype end = out.lastIndexOf("</div>") + 6;
    qsizetype tail = end;
    while (tail < out.size() && (out[tail] == '\r' || out[tail] == '\n'))
        ++tail;
    return {out.left(start), out.mid(tail)};
}

// `paragraph` repeated up to `size` bytes, inside the writer's frame.
QByteArray NativeFile(const QByteArray& paragraph, qsizetype size) {
    const auto [head, foot] = NativeFrame();
    QByteArray out = head;
    out.reserve(size + head.size() + foot.size() + paragraph.size());
    while (out.size() < size)
        out += paragraph;
    out += foot;
    return out;
}

const QByteArray& ShortParagraphs() {
    static const QByteArray file = NativeFile("<div>x</div>\r\n", 10 * kMB);
    return file;
}

const QByteArray& LongParagraphs() {
    static const QByteArray file = [] {
        QByteArray text;
        while (text.size() < 4000)
            text +=
                "Die Sch\xc3\xbclerinnen lesen im M\xc3\xa4rz <c nr=1/>wie jedes Jahr<c nr=0/> ";
        return NativeFile("<div>" + text + "</div>\r\n", 10 * kMB);
    }();
    return file;
}

const QByteArray& TextLines() {
    static const QByteArray file = [] {
        QByteArray out;
        out.reserve(100 * kMB + 200);
        for (int i = 0; out.size() < 100 * kMB; ++i)
            out += "Zeile " + QByteArray::number(i) +
                   " des Zeugnistextes: Die Schuelerinnen und Schueler der Klasse 5a lesen im "
                   "Maerz.\r\n";
        return out;
    }();
    return file;
}

int64_t CountParagraphs(TWPRTFDataCollectionBase& doc) {
    int64_t n = 0;
    for (TParagraph* p = doc.Get(wpIsBody, wpraOnAllPages, QString())->FirstPar(); p;
         p = p->NextPar())
        ++n;
    return n;
}

void Load(benchmark::State& state, const QByteArray& file, const QString& format) {
    StartUnits();
    QByteArray input = file;
    double bytesPerPar = 0;
    double heapPerPar = 0;
    int64_t paragraphs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TrimAll();
        auto doc = std::make_unique<TWPRTFDataCollectionBase>();
        doc->MakeRTFProps();
        QBuffer buf(&input);
        buf.open(QIODevice::ReadOnly);
        const int64_t before = ResidentBytes();
        const int64_t heapBefore = HeapBytes();
        state.ResumeTiming();
        if (!doc->LoadFromStream(&buf, format)) state.SkipWithError("load failed");
        state.PauseTiming();
        const int64_t after = ResidentBytes();
        const int64_t heapAfter = HeapBytes();
        paragraphs = CountParagraphs(*doc);
        bytesPerPar = double(after - before) / double(std::max<int64_t>(paragraphs, 1));
        heapPerPar =
            (double(heapAfter) - double(heapBefore)) / double(std::max<int64_t>(paragraphs, 1));
        doc.reset(); // freeing is not what is measured
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(input.size()) * int64_t(state.iterations()));
    state.counters["pars"] = double(paragraphs);
    state.counters["pars/s"] = benchmark::Counter(double(paragraphs) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["bytes/par"] = bytesPerPar;
    state.counters["heap/par"] = heapPerPar;
    // What the record itself costs, before any text or line.
    state.counters["sizeof"] = double(sizeof(TParagraph));
}

void BM_LoadShortParagraphs(benchmark::State& state) {
    Load(state, ShortParagraphs(), QStringLiteral("VERBORA"));
}
BENCHMARK(BM_LoadShortParagraphs)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_LoadLongParagraphs(benchmark::State& state) {
    Load(state, LongParagraphs(), QStringLiteral("VERBORA"));
}
BENCHMARK(BM_LoadLongParagraphs)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_LoadTextLines(benchmark::State& state) {
    Load(state, TextLines(), QStringLiteral("ANSI"));
}
BENCHMARK(BM_LoadTextLines)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_FormatShortParagraphs(benchmark::State& state) {
    StartUnits();
    QByteArray input = NativeFile("<div>x</div>\r\n", 2 * kMB);
    double loadedPerPar = 0;
    double formatPerPar = 0;
    double formatHeapPerPar = 0;
    int64_t paragraphs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TrimAll();
        auto d = std::make_unique<bench::LayoutBenchDoc>();
        d->SetA4(1440, 1440, 1440, 1440);
        QBuffer buf(&input);
        buf.open(QIODevice::ReadOnly);
        const int64_t before = ResidentBytes();
        if (!d->doc.LoadFromStream(&buf, QStringLiteral("VERBORA"))) {
            state.SkipWithError("load failed");
            break;
        }
        d->body = d->doc.Get(wpIsBody, wpraOnAllPages, QString());
        const int64_t loaded = ResidentBytes();
        const int64_t heapLoaded = HeapBytes();
        state.ResumeTiming();
        d->doc.MarkAllForReformat();
        d->body->Reformat();
        state.PauseTiming();
        const int64_t formatted = ResidentBytes();
        const int64_t heapFormatted = HeapBytes();
        paragraphs = CountParagraphs(d->doc);
        const double n = double(std::max<int64_t>(paragraphs, 1));
        loadedPerPar = double(loaded - before) / n;
        formatPerPar = double(formatted - loaded) / n;
        formatHeapPerPar = (double(heapFormatted) - double(heapLoaded)) / n;
        d.reset();
        state.ResumeTiming();
    }
    state.counters["pars"] = double(paragraphs);
    state.counters["bytes/par"] = loadedPerPar;
    state.counters["format/par"] = formatPerPar;
    state.counters["fheap/par"] = formatHeapPerPar;
    state.counters["sizeof"] = double(sizeof(TParagraph));
}
BENCHMARK(BM_FormatShortParagraphs)->Iterations(1)->Repetitions(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
