// The image object's hot paths: compressing a 3000 x 2000 24-bit bitmap to
// JPEG and an 8-bit one to PNG (megapixels per second), painting a page of
// 50 pictures at 100 % and 150 % zoom (pages per second), and a PDF run of
// 100 pages that place the same JPEG 100 times each (the picture must be
// embedded once: the counter "embedded" says how often it was).
#include "bench_app.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/layout/image_object.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/gdi_comments.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace verbora;

namespace {

// The member doc is constructed before the constructor body runs, so work on it that needs the
// application and the started units, such as MakeRTFProps, belongs in the body.
struct Units {
    Units() {
        bench::EnsureApplication();
        // Static, so the units start once per process. It is complete before the static Units of
        // TheUnits is, and so at exit it is destroyed after that object and its doc.
        static const bench::ProgramUnits units{VerboraDocumentStartup, VerboraLayoutStartup};
        doc.MakeRTFProps();
    }
    TWPRTFDataCollectionBase doc;
};

Units& TheUnits() {
    static Units u;
    return u;
}

// A photograph-like picture: smooth gradients with some noise.
QImage Picture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    // Fixed non-zero seed of a xorshift generator: every call yields the same noise, so runs stay
    // comparable. A zero seed would stay zero and give no noise.
    uint32_t x = 2463534242u;
    for (int y = 0; y < h; ++y) {
        uchar* line = img.scanLine(y);
        for (int i = 0; i < w; ++i) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            // The cast wraps: at i = 2999 of 3000 the gradient is 254, and noise of 7 makes 261,
            // stored as 5. Blue reaches at most 126 + 7 and does not wrap.
            line[3 * i] = uchar((i * 255) / w + (x & 7));
            line[3 * i + 1] = uchar((y * 255) / h);
            line[3 * i + 2] = uchar(((i + y) * 127) / (w + h) + ((x >> 8) & 7));
        }
    }
    return img;
}

QImage Indexed8(int w, int h) {
    QImage img(w, h, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table << qRgb(i, 255 - i, (i * 3) & 255);
    img.setColorTable(table);
    for (int y = 0; y < h; ++y) {
        uchar* line = img.scanLine(y);
        // Blocks of 8 x 8 pixels share one index, which grows along the diagonal and wraps at 256:
        // pixel (2999, 1999) gets 374 + 249 = 623, stored as 111.
        for (int i = 0; i < w; ++i)
            line[i] = uchar((i / 8 + y / 8) & 255);
    }
    return img;
}

void CompressBitmap(benchmark::State& state, const QImage& source) {
    Units& u = TheUnits();
    for (auto _ : state) {
        // A new object in each pass, so that every pass starts from the uncompressed bitmap. Its
        // construction and AssignBitmap are therefore part of the measured time.
        TWPOImage img(&u.doc);
        img.AssignBitmap(source);
        QString ext = QStringLiteral("BMP");
        QByteArray out;
        bool keep = true;
        img.CompressEx(ext, out, keep, false, kImageCompressDpi);
        benchmark::DoNotOptimize(out.size());
        state.counters["bytes"] = double(out.size());
    }
    state.counters["Mpixel/s"] = benchmark::Counter(double(source.width()) * source.height() *
                                                        double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void BM_CompressJpeg(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count; the picture is built once, outside the timed loop.
    static const QImage source = Picture(3000, 2000);
    CompressBitmap(state, source);
}
BENCHMARK(BM_CompressJpeg)->Unit(benchmark::kMillisecond);

void BM_CompressPng(benchmark::State& state) {
    static const QImage source = Indexed8(3000, 2000);
    CompressBitmap(state, source);
}
BENCHMARK(BM_CompressPng)->Unit(benchmark::kMillisecond);

// 50 pictures of 1.5 x 1 inch on an A4 page at 96 dpi times the zoom.
void BM_PaintPageOf50Images(benchmark::State& state) {
    Units& u = TheUnits();
    const double zoom = double(state.range(0)) / 100.0;
    std::vector<std::unique_ptr<TWPOImage>> images;
    for (int i = 0; i < 50; ++i) {
        auto img = std::make_unique<TWPOImage>(&u.doc);
        img->AssignBitmap(Picture(300, 200));
        images.push_back(std::move(img));
    }
    QImage page(int(794 * zoom), int(1123 * zoom), QImage::Format_RGB32);
    for (auto _ : state) {
        page.fill(Qt::white);
        // The canvas stays at 96 dpi for every zoom; only the page and the rectangles grow.
        kesto::platform::PainterCanvas canvas(page, 96, 96);
        TWPTextObjectPaintModes modes;
        modes.insert(wpPaintObjInEditor);
        for (int i = 0; i < 50; ++i) {
            // Five columns by ten rows: at 100 % picture 49 lies at (620, 992) and ends at (764,
            // 1088), inside the page of 794 x 1123.
            const QRect r(int((20 + (i % 5) * 150) * zoom), int((20 + (i / 5) * 108) * zoom),
                          int(144 * zoom), int(96 * zoom));
            images[size_t(i)]->PaintEx(&canvas, r, nullptr, modes, 96, 96, nullptr);
        }
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintPageOf50Images)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

void BM_PdfRunEmbedsOnce(benchmark::State& state) {
    Units& u = TheUnits();
    QByteArray jpeg;
    {
        QBuffer b(&jpeg);
        b.open(QIODevice::WriteOnly);
        Picture(800, 600).save(&b, "JPG");
    }
    TWPOImage img(&u.doc);
    img.SetFileExtension(QStringLiteral("jpg"));
    QBuffer in(&jpeg);
    in.open(QIODevice::ReadOnly);
    img.LoadFromStream(&in);
    TWPTextObjectPaintModes modes;
    modes.insert(wpPaintObjDestIsPDF);
    int64_t embedded = 0, placed = 0;
    for (auto _ : state) {
        // Raised once per pass and left alone over its 100 pages, so that each pass counts as a
        // PDF run of its own.
        ++u.doc._WPPDFRun;
        // Reset in each pass, so the counters report the last run and not a sum that grows with
        // the iterations.
        embedded = placed = 0;
        for (int page = 0; page < 100; ++page) {
            kesto::platform::RecordingCanvas canvas(QSize(4960, 7016), 600, 600,
                                                    kesto::platform::CanvasOutput::Pdf);
            for (int i = 0; i < 100; ++i)
                img.Paint(&canvas, QRect(100 + i * 40, 200, 400, 300), nullptr, modes);
            for (const auto& r : canvas.records()) {
                if (r.op != kesto::platform::CanvasOp::Comment) continue;
                // Each comparison adds 0 or 1. Counting the records is inside the timed loop too.
                embedded += r.kind == gcImageData;
                placed += r.kind == gcImagePlacement;
            }
        }
    }
    state.counters["embedded"] = double(embedded);
    state.counters["placed"] = double(placed);
    state.counters["pages/s"] =
        benchmark::Counter(100.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfRunEmbedsOnce)->Unit(benchmark::kMillisecond);

} // namespace

// The macro supplies main, which is why the application is created on first use in Units.
BENCHMARK_MAIN();
