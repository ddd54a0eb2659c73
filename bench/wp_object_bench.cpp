// How fast a 5 MB image travels through the writer base: its object
// stream written as Base64 and as hex (as the native and RTF formats embed
// objects), and its OLE record as hex lines. Reported as MB/s of image.
#include "engine/document/document_collection.h"
#include "engine/document/text_writer.h"
#include "engine/document/writer_object_output.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_object.h"

#include <QBuffer>
#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

// Decimal megabytes: 5,000,000 bytes. It sizes the image and is the byte count behind the three
// rates that don't read the prepared stream.
constexpr int kImageBytes = 5 * 1000 * 1000;

// An image object that keeps its encoded bytes as they are.
class ImageBytes : public TWPObject {
public:
    using TWPObject::TWPObject;
    QString ClassName() const override { return QStringLiteral("TWPOBenchImage"); }
    QString CurrentExt() const override { return QStringLiteral("PNG"); }
    // A short write counts as failure, and so does an error, since write then returns -1, which
    // never equals the size.
    bool SaveToStream(QIODevice* Dest) const override { return Dest->write(data) == data.size(); }
    QByteArray data;
};

// Input shared by all the benchmarks, made once: the image, its object stream and an OLE record
// holding the same bytes.
struct Setup {
    Setup() : image(&doc) {
        doc.MakeRTFProps();
        image.data.resize(kImageBytes);
        // Bytes without a short period, as compressed image data has.
        uint32_t x = 2463534242u;
        for (int i = 0; i < kImageBytes; ++i) {
            // A xorshift step: a nonzero start never reaches zero, and the fixed seed gives every
            // run the same bytes. Only the low byte of each state is kept.
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            image.data[i] = char(x);
        }
        QBuffer b(&stream);
        b.open(QIODevice::WriteOnly);
        image.SaveVCL(&b, true);
        std::unique_ptr<TWPMemoryStream> ole = std::make_unique<TWPMemoryStream>();
        ole->write(image.data);
        image.AddOLEStream(QStringLiteral("Package"), ole);
    }
    // Declared before the image, which is constructed with its address, and so destroyed after it.
    TWPRTFDataCollectionBase doc;
    ImageBytes image;
    QByteArray stream;
};

Setup& TheSetup() {
    // Built on the first call, which each benchmark makes before its timed loop, so the
    // preparation is not measured.
    static Setup s;
    return s;
}

enum class Form { Base64, Hex };

void WriteStream(benchmark::State& state, Form form) {
    Setup& s = TheSetup();
    QByteArray out;
    for (auto _ : state) {
        // Clearing frees the array, so each pass also pays for growing the output again.
        out.clear();
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        // Opened afresh in each pass so that reading starts at byte 0; it reads the shared stream
        // in place.
        QBuffer in(&s.stream);
        in.open(QIODevice::ReadOnly);
        TWPCustomTextWriter w(&s.doc);
        w.BeginWriting(&buf);
        if (form == Form::Base64)
            w.WriteBase64Encoded(&in);
        else
            w.WriteHexEncoded(&in);
        w.EndWriting(&buf);
        benchmark::DoNotOptimize(out.size());
    }
    // Counts the bytes read, not the encoded text: 5 MB written as 10 MB of hex digits still
    // counts as 5 MB.
    state.SetBytesProcessed(state.iterations() * int64_t(s.stream.size()));
}

void BM_ObjectStreamBase64(benchmark::State& state) {
    WriteStream(state, Form::Base64);
}
void BM_ObjectStreamHex(benchmark::State& state) {
    WriteStream(state, Form::Hex);
}

// SaveVCL itself: header, properties and the 5 MB of data.
void BM_SaveVCL(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        s.image.SaveVCL(&buf, true);
        benchmark::DoNotOptimize(buf.size());
    }
    // The iteration count is 64-bit, so the product is too: 1,000 passes make 5,000,000,000,
    // beyond a 32-bit int.
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

void BM_OLEBinaryHexThroughWriter(benchmark::State& state) {
    Setup& s = TheSetup();
    QByteArray out;
    for (auto _ : state) {
        out.clear();
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        TWPCustomTextWriter w(&s.doc);
        w.BeginWriting(&buf);
        // Passes the object's output on to the writer, so it must not outlive it.
        TWPWriterObjectOutput output(w);
        s.image.SaveOLEBinary(&output, true);
        w.EndWriting(&buf);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

void BM_RTFOLEHexLines(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        // Goes straight to the buffer, with no text writer between.
        s.image.SaveRTFOLE(&buf, true);
        benchmark::DoNotOptimize(buf.size());
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

BENCHMARK(BM_ObjectStreamBase64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectStreamHex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveVCL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OLEBinaryHexThroughWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTFOLEHexLines)->Unit(benchmark::kMillisecond);

} // namespace

// The library's own main suffices: no widgets are made here, so no application object is needed.
BENCHMARK_MAIN();
