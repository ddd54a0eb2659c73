// Writing a picture as RTF picture data: WriteRTFData of a JPEG of 1, 5 and
// 10 MB as lower-case hexadecimal and as \bin data (MB of picture per
// second; the time per MB should not grow with the size).
#include "bench_app.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_writer.h"
#include "engine/layout/image_object.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/text_obj.h"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <string>

using namespace verbora;

namespace {

struct Units {
    Units() {
        bench::EnsureApplication();
        static const bench::ProgramUnits units{VerboraDocumentStartup, VerboraLayoutStartup};
        doc.MakeRTFProps();
    }
    TWPRTFDataCollectionBase doc;
};

Units& TheUnits() {
    static Units u;
    return u;
}

// A noisy photograph encoded as JPEG at full quality, repeated in
// application segments until the file holds `mb` megabytes: the writer
// copies the bytes it holds, whatever they show.
QByteArray JpegOf(int mb) {
    QImage img(1200, 900, QImage::Format_RGB888);
    uint32_t x = 2463534242u;
    for (int y = 0; y < img.height(); ++y) {
        uchar* line = img.scanLine(y);
        for (int i = 0; i < img.width() * 3; ++i) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            line[i] = uchar(x);
        }
    }
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG", 100);
    // APP15 segments of 65533 bytes of filler right after the start marker.
    const qsizetype want = qsizetype(mb) << 20;
    QByteArray filler;
    while (jpeg.size() + filler.size() < want) {
        QByteArray seg("\xFF\xEF\xFF\xFF", 4);
        seg.append(QByteArray(65533, char(x & 0x7F)));
        filler += seg;
    }
    jpeg.insert(2, filler);
    return jpeg;
}

void WriteJpeg(benchmark::State& state, bool binary) {
    Units& u = TheUnits();
    const QByteArray jpeg = JpegOf(int(state.range(0)));
    TWPOImage img(&u.doc);
    img.SetFileExtension(QStringLiteral("jpg"));
    QByteArray copy = jpeg;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    if (!img.LoadFromStream(&in)) {
        state.SkipWithError("the JPEG did not load");
        return;
    }
    TWPTextObj obj;
    obj.SetWidth(img.WidthTW());
    obj.SetHeight(img.HeightTW());
    qint64 written = 0;
    for (auto _ : state) {
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        TWPCustomTextWriter writer(&u.doc);
        writer.BeginWriting(&out);
        img.WriteRTFData(&writer, &obj, binary, QString());
        writer.WriteBufferFlush();
        written = out.size();
    }
    if (written < jpeg.size())
        state.SkipWithError(("the picture was not written: " + std::to_string(written) + " of " +
                             std::to_string(jpeg.size()))
                                .c_str());
    state.counters["MB"] = double(jpeg.size()) / (1 << 20);
    state.counters["out MB"] = double(written) / (1 << 20);
    state.counters["MB/s"] = benchmark::Counter(
        double(jpeg.size()) * double(state.iterations()) / (1 << 20), benchmark::Counter::kIsRate);
}

void BM_WriteRTFDataJpegHex(benchmark::State& state) {
    WriteJpeg(state, false);
}
BENCHMARK(BM_WriteRTFDataJpegHex)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_WriteRTFDataJpegBinary(benchmark::State& state) {
    WriteJpeg(state, true);
}
BENCHMARK(BM_WriteRTFDataJpegBinary)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
