// The RTF reader over school text with formatting: a font and a colour
// table, a style sheet, paragraphs with indents, spacing and tabs, bold and
// italic runs, font sizes, colours, hex and Unicode escapes and bookmarks.
// Two sizes show that the time grows with the input alone. Figures in MB/s
// (bytes_per_second).
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/rtf_reader.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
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
        t += "M\\'e4rz \\u8364? 12,50{\\f1\\fs20  Anmerkung}\\tab Seite "
             + QByteArray::number(n) + ".";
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

} // namespace

int main(int argc, char** argv) {
    verbora::VerboraDocumentStartup();
    verbora::VerboraFormatsStartup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    verbora::VerboraFormatsShutdown();
    verbora::VerboraDocumentShutdown();
    return 0;
}
