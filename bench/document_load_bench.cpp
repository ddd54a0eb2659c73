// Loading and saving whole documents through the document's entry points,
// with a small line reader and writer registered as real formats are:
// replacing the body with 10,000 paragraphs (about 600 KB), inserting 1,000
// paragraphs into the middle of a 10,000-paragraph body, and saving a
// 10,000-paragraph body. Reported as MB/s and paragraphs per second.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/text_reader.h"
#include "engine/document/text_writer.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

// Times loading and saving of plain line-based text through the document's own stream entry
// points. A line reader and a line writer are registered with the environment under their names,
// and LoadFromStream and SaveToStream are then given those names. Each benchmark first starts the
// document unit, which does the registering, then makes its document and feeds it generated lines
// from memory, so no disk access enters the figures.
class LineReader : public TWPCustomTextReader {
public:
    using TWPCustomTextReader::TWPCustomTextReader;
    TWPRTFDataBlock* Parse(QIODevice* datastream) override {
        TWPRTFDataBlock* block = TWPCustomTextReader::Parse(datastream);
        SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        // A paragraph is opened before the first character, so text ahead of the first line break
        // has one to go to. Each break opens the next: "a\nb\n" makes three calls, the last with
        // no text after it.
        NewParagraph(64);
        // A negative value ends the input; a zero character is still appended.
        for (int32_t c; (c = ReadChar()) >= 0;) {
            if (c == '\n')
                NewParagraph(64);
            else
                AppendChar(char16_t(c));
        }
        return block;
    }
};

class LineWriter : public TWPCustomTextWriter {
public:
    explicit LineWriter(TWPRTFDataCollectionBase* doc) : TWPCustomTextWriter(doc) {
        FNeedEndPar = true;
    }
    bool WriteParagraphEnd(TParagraph*, TWPParagraphType, bool) override {
        return WriteString("\n");
    }
};

// The name must stay equal to the string Load passes. The descriptor is registered by address, so
// it lives at namespace scope and outlasts every Unit.
const TVerboraReaderWriterClass ReaderClass{
    QStringLiteral("TBenchLineReader"),
    {},
    {},
    [](TWPRTFDataCollectionBase* d) -> std::unique_ptr<TVerboraReaderWriter> {
        return std::make_unique<LineReader>(d);
    }};
const TVerboraReaderWriterClass WriterClass{
    QStringLiteral("TBenchLineWriter"),
    {},
    {},
    [](TWPRTFDataCollectionBase* d) -> std::unique_ptr<TVerboraReaderWriter> {
        return std::make_unique<LineWriter>(d);
    }};

// Declared ahead of the document in each benchmark, so that it is destroyed after it and the
// shut-down comes last.
struct Unit {
    Unit() {
        VerboraDocumentStartup();
        GlobalVerboraEnvironment()->RegisterReader({&ReaderClass});
        GlobalVerboraEnvironment()->RegisterWriter({&WriterClass});
    }
    ~Unit() { VerboraDocumentShutdown(); }
};

QByteArray Lines(int count) {
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data += "Zeile " + QByteArray::number(i) +
                " des Zeugnistextes mit etwas mehr Inhalt als nötig.\n";
    return data;
}

// QBuffer wants a non-const array; the copy shares its bytes with `data`, so it adds next to
// nothing to the timed load.
bool Load(TWPRTFDataCollectionBase& doc, const QByteArray& data, bool insert) {
    QByteArray bytes = data;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    return doc.LoadFromStream(&in, QStringLiteral("TBenchLineReader"), insert);
}

void BM_LoadReplaceBody(benchmark::State& state) {
    Unit unit;
    TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    const QByteArray data = Lines(10'000);
    // The document is kept between passes, so from the second pass on a load also replaces the
    // 10,000 lines loaded before.
    for (auto _ : state)
        benchmark::DoNotOptimize(Load(doc, data, false));
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
    state.counters["pars/s"] =
        benchmark::Counter(10'000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadReplaceBody)->Unit(benchmark::kMillisecond);

void BM_LoadInsertInMiddle(benchmark::State& state) {
    Unit unit;
    const QByteArray body = Lines(10'000);
    const QByteArray inserted = Lines(1'000);
    for (auto _ : state) {
        state.PauseTiming();
        TWPRTFDataCollectionBase doc;
        doc.MakeRTFProps();
        Load(doc, body, false);
        TParagraph* mid = doc.Get(wpIsBody, wpraOnAllPages, QString())->FirstPar();
        for (int i = 0; i < 5'000 && mid->NextPar(); ++i)
            mid = mid->NextPar();
        // Offset 6 is the length of "Zeile ", so the insertion splits a paragraph's text just
        // before its number.
        doc.Cursor()->MoveTo(mid, 6);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Load(doc, inserted, true));
        state.PauseTiming();
        // The destructor runs at the end of the pass with the clock going again, so the contents
        // are cleared while it is stopped.
        doc.Clear(false, false); // freeing is not what is measured
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * inserted.size());
    state.counters["pars/s"] =
        benchmark::Counter(1'000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadInsertInMiddle)->Unit(benchmark::kMillisecond);

void BM_SaveBody(benchmark::State& state) {
    Unit unit;
    TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    const QByteArray data = Lines(10'000);
    Load(doc, data, false);
    for (auto _ : state) {
        // A fresh array each pass, so growing the output is part of the measured time.
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        benchmark::DoNotOptimize(doc.SaveToStream(&buffer, QStringLiteral("TBenchLineWriter")));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
    state.counters["pars/s"] =
        benchmark::Counter(10'000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveBody)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
