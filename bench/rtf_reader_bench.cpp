// The RTF reader over school text with formatting: a font and a colour
// table, a style sheet, paragraphs with indents, spacing and tabs, bold and
// italic runs, font sizes, colours, hex and Unicode escapes and bookmarks.
// Two sizes show that the time grows with the input alone. Figures in MB/s
// (bytes_per_second).
//
// The whole-process document (bench/school_document.h: about 1.6 MB and 300
// pages, 2,500 paragraphs, styles, numbered headings, 25 tables, header and
// footer) is read at two lengths, beside a plain scan of the same bytes that
// only counts "{", "}" and "\\" (the physical limit the reader is measured
// against) and beside the native reader on the same document saved in the
// native format. A file holding one hexadecimal picture is read at two sizes.
#include "bench_app.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/native_reader.h"
#include "engine/formats/native_writer.h"
#include "engine/formats/rtf_reader.h"
#include "school_document.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

QByteArray MakeRTF(qsizetype size) {
    QByteArray t = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}"
                   "{\\f1\\froman Times New Roman;}}{\\colortbl;\\red0\\green0\\blue0;"
                   "\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0\\b"
                   "\\fs28 Heading 1;}}\n";
    t.reserve(size + 512);
    int n = 0;
    while (t.size() < size) {
        if (n % 20 == 0) t += "\\pard\\s1 Kapitel " + QByteArray::number(n / 20) + "\\par\n";
        t += "\\pard\\li360\\fi-360\\sa120\\sl276\\slmult1\\tx1440\\tqr\\tx9000 ";
        t += "Die Sch\\'fclerinnen und Sch\\'fcler der Klasse {\\b 5a} lesen ";
        t += "{\\i\\cf2 \\ldblquote Die Br\\u252?cke\\rdblquote} \\endash  wie jedes Jahr im ";
        t += "M\\'e4rz \\u8364? 12,50{\\f1\\fs20  Anmerkung}\\tab Seite " + QByteArray::number(n) +
             ".";
        if (n % 50 == 0)
            t += "{\\*\\bkmkstart m" + QByteArray::number(n) + "}x{\\*\\bkmkend m" +
                 QByteArray::number(n) + "}";
        t += "\\par\n";
        ++n;
    }
    t += "}";
    return t;
}

void BM_ReadRTF(benchmark::State& state) {
    const QByteArray rtf = MakeRTF(qsizetype(state.range(0)) << 20);
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<verbora::TWPRTFDataCollectionBase>();
        doc->MakeRTFProps();
        QByteArray holder = rtf;
        QBuffer in(&holder);
        in.open(QIODevice::ReadOnly);
        state.ResumeTiming();
        verbora::TWPRTFReader reader(doc.get());
        reader.SetOptions(QStringLiteral("RTF"));
        benchmark::DoNotOptimize(reader.Parse(&in));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * rtf.size());
}
BENCHMARK(BM_ReadRTF)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

// ---- the whole-process document ------------------------------------------------

const QByteArray& SchoolFile(int paragraphs) {
    static std::map<int, QByteArray> files;
    QByteArray& f = files[paragraphs];
    if (f.isEmpty()) f = verbora::bench::SchoolRtf(paragraphs);
    return f;
}

verbora::TWPRTFDataBlock* ReadRTFOnce(verbora::TWPRTFDataCollectionBase& doc,
                                      const QByteArray& rtf) {
    QByteArray holder = rtf;
    QBuffer in(&holder);
    in.open(QIODevice::ReadOnly);
    verbora::TWPRTFReader reader(&doc);
    reader.SetOptions(QStringLiteral("RTF"));
    return reader.Parse(&in);
}

void ReadInto(benchmark::State& state, const QByteArray& rtf) {
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<verbora::TWPRTFDataCollectionBase>();
        doc->MakeRTFProps();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ReadRTFOnce(*doc, rtf));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * rtf.size());
    state.counters["bytes"] = double(rtf.size());
}

// 2,500 paragraphs (about 300 pages) and twice that.
void BM_ReadSchoolRTF(benchmark::State& state) {
    ReadInto(state, SchoolFile(int(state.range(0))));
}
BENCHMARK(BM_ReadSchoolRTF)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The physical limit: one pass over the bytes in memory counting the three
// characters RTF is built from.
void BM_PlainScan(benchmark::State& state) {
    const QByteArray& rtf = SchoolFile(int(state.range(0)));
    for (auto _ : state) {
        int64_t open = 0, close = 0, escape = 0;
        for (const char c : rtf) {
            open += c == '{';
            close += c == '}';
            escape += c == '\\';
        }
        benchmark::DoNotOptimize(open + close + escape);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * rtf.size());
}
BENCHMARK(BM_PlainScan)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The native reader on the same document saved in the native format.
void BM_ReadSchoolNative(benchmark::State& state) {
    static QByteArray native;
    if (native.isEmpty()) {
        verbora::TWPRTFDataCollectionBase doc;
        doc.MakeRTFProps();
        verbora::TWPRTFDataBlock* block = ReadRTFOnce(doc, SchoolFile(2500));
        if (block) block->SetKind(verbora::wpIsBody);
        verbora::TVERBORAWriter w(&doc);
        w.SetOptions(QStringLiteral("VERBORA"));
        QBuffer buf(&native);
        buf.open(QIODevice::WriteOnly);
        w.WriteText(&buf, doc.Get(verbora::wpIsBody, verbora::wpraOnAllPages, QString()), nullptr,
                    nullptr, 0, 0);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<verbora::TWPRTFDataCollectionBase>();
        doc->MakeRTFProps();
        QByteArray holder = native;
        QBuffer in(&holder);
        in.open(QIODevice::ReadOnly);
        state.ResumeTiming();
        verbora::TVERBORAReader r(doc.get());
        r.SetOptions(QStringLiteral("VERBORA"));
        benchmark::DoNotOptimize(r.Parse(&in));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * native.size());
    state.counters["bytes"] = double(native.size());
}
BENCHMARK(BM_ReadSchoolNative)->Unit(benchmark::kMillisecond);

// One hexadecimal PNG picture of 5 and 10 MB: the time grows with the size.
void BM_ReadHexPicture(benchmark::State& state) {
    static std::map<int64_t, QByteArray> files;
    QByteArray& rtf = files[state.range(0)];
    if (rtf.isEmpty()) {
        const qsizetype bytes = qsizetype(state.range(0)) << 20;
        rtf = "{\\rtf1{\\pict\\pngblip\\picw100\\pich100 89504e470d0a1a0a";
        rtf.reserve(bytes + 128);
        while (rtf.size() < bytes)
            rtf += "0123456789abcdef0123456789abcdef\n";
        rtf += "}}";
    }
    ReadInto(state, rtf);
}
BENCHMARK(BM_ReadHexPicture)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    using namespace verbora;
    return bench::RunBenchmarks(argc, argv, [] {
        const bench::StartedUnits units{{VerboraDocumentStartup, VerboraDocumentShutdown},
                                        {VerboraFormatsStartup, VerboraFormatsShutdown}};
        benchmark::RunSpecifiedBenchmarks();
    });
}
