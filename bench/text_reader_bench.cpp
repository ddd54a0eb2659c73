// The format reader base over 10 MB of text: the byte path (ReadChar with
// the usual push-backs of a tokenizer) and the character path (bytes through
// the code page into paragraphs, in runs and byte by byte), from memory and
// from a file. Figures in MB/s (bytes_per_second).
#include "bench_app.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/document/text_reader.h"
#include "engine/model/paragraph.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr qsizetype kSize = 10 * 1024 * 1024;

// German school text in cp1252 with line breaks every 70 to 90 characters.
const QByteArray& Text() {
    static const QByteArray text = [] {
        QByteArray t;
        t.reserve(kSize + 128);
        const QByteArray line = "Die Sch\xFClerinnen und Sch\xFCler der Klasse 5a \x84lesen\x93 "
                                "\x96 wie jedes Jahr \x96 im M\xE4rz \x80 12,50 ";
        int n = 0;
        while (t.size() < kSize) {
            t += line.left(70 + (n++ % 20));
            t += "\r\n";
        }
        t.truncate(kSize);
        return t;
    }();
    return text;
}

const QString& TextFile() {
    static QTemporaryFile file;
    static const QString name = [] {
        file.open();
        file.write(Text());
        file.flush();
        return file.fileName();
    }();
    return name;
}

// A reader of plain text lines: the runs between line ends go into the
// paragraph in one go, the line ends byte by byte. With ByteWise, every
// byte goes through ReadChar and AppendCodePageChar, as a tokenizer that
// looks at each byte takes it.
class ParReader : public verbora::TWPCustomTextReader {
public:
    ParReader(verbora::TWPRTFDataCollectionBase* doc, bool byteWise)
        : TWPCustomTextReader(doc), FByteWise(byteWise) {}
    verbora::TWPRTFDataBlock* Parse(QIODevice* in) override {
        static constexpr verbora::TWPByteSet kLineEnds{10, 13};
        verbora::TWPRTFDataBlock* block = TWPCustomTextReader::Parse(in);
        SelectTextBlock(verbora::wpIsBody, verbora::wpraOnAllPages, QString());
        NewParagraph(100);
        for (;;) {
            if (!FByteWise) AppendCodePageRun(kLineEnds, 1252);
            const int32_t c = ReadChar();
            if (c < 0) break;
            if (c == 13) continue;
            if (c == 10)
                NewParagraph(100);
            else
                AppendCodePageChar(uint8_t(c), 1252);
        }
        return block;
    }

private:
    bool FByteWise;
};

// The byte path as a tokenizer drives it: read, peek one ahead, push back.
int64_t ScanBytes(verbora::TWPCustomTextReader& r) {
    int64_t sum = 0;
    for (int32_t c; (c = r.ReadChar()) >= 0;) {
        sum += c;
        if (c == ' ') {
            if (r.ReadChar() >= 0) r.UnreadChars(1);
        }
    }
    return sum;
}

std::unique_ptr<QIODevice> Open(bool file, QByteArray& holder) {
    if (file) {
        auto f = std::make_unique<QFile>(TextFile());
        f->open(QIODevice::ReadOnly);
        return f;
    }
    holder = Text();
    auto b = std::make_unique<QBuffer>(&holder);
    b->open(QIODevice::ReadOnly);
    return b;
}

void BM_BytePath(benchmark::State& state) {
    const bool file = state.range(0) != 0;
    verbora::TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    for (auto _ : state) {
        QByteArray holder;
        auto dev = Open(file, holder);
        verbora::TWPCustomTextReader reader(&doc);
        reader.InitReadBuffer(dev.get());
        benchmark::DoNotOptimize(ScanBytes(reader));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
    state.SetLabel(file ? "file" : "memory");
}
BENCHMARK(BM_BytePath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void CharacterPath(benchmark::State& state, bool byteWise) {
    const bool file = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<verbora::TWPRTFDataCollectionBase>();
        doc->MakeRTFProps();
        QByteArray holder;
        auto dev = Open(file, holder);
        state.ResumeTiming();
        ParReader reader(doc.get(), byteWise);
        benchmark::DoNotOptimize(reader.Parse(dev.get()));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
    state.SetLabel(file ? "file" : "memory");
}

void BM_CharacterPath(benchmark::State& state) {
    CharacterPath(state, false);
}
BENCHMARK(BM_CharacterPath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
void BM_CharacterPathByteWise(benchmark::State& state) {
    CharacterPath(state, true);
}
BENCHMARK(BM_CharacterPathByteWise)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The first load of a process, when every page the document takes is new
// to it: run alone (--benchmark_filter=FirstLoad) in a fresh process.
void BM_CharacterPathFirstLoad(benchmark::State& state) {
    BM_CharacterPath(state);
}
BENCHMARK(BM_CharacterPathFirstLoad)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    using namespace verbora;
    return bench::RunBenchmarks(argc, argv, [] {
        const bench::StartedUnits units{{VerboraDocumentStartup, VerboraDocumentShutdown}};
        benchmark::RunSpecifiedBenchmarks();
    });
}
