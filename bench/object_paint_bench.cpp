// Objects on a page: 50 pictures of 400 x 300 pixels placed on one page,
// painted by the engine's object painter through the plain object painter
// as the desktop paints them, at 100 % and at 150 % zoom, onto an image
// at 96 dpi. Reported: pages per second and objects per second.
#include "bench_app.h"

#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/page_formatter.h"
#include "engine/layout/rotate_scale_bitmap.h"
#include "engine/layout/text_measure.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/painter_canvas.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace verbora;

namespace {

constexpr int kObjects = 50;

// Each image entry holds a plain pointer to a text object, which in turn refers to a picture
// object. The vectors of unique_ptr own both and must live as long as the entries are painted.
struct Page {
    Page() {
        bench::EnsureApplication();
        static const bench::ProgramUnits units{VerboraEditingEngineStartup, VerboraLayoutStartup};
        QImage picture(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        for (int i = 0; i < kObjects; ++i) {
            auto obj = std::make_unique<TWPObject>(&doc, picture);
            auto text = std::make_unique<TWPTextObj>();
            text->SetObjRef(obj.get());
            TWPVirtPageImage img;
            // Five columns and ten rows: i = 7 is column 2, row 1, so x = 310 and y = 110. The
            // last one, i = 49, ends at 750 x 1000 and still fits the 816 x 1056 page.
            img.x = 10 + (i % 5) * 150;
            img.y = 10 + (i / 5) * 100;
            img.w = 140;
            img.h = 90;
            // The pointer stays valid when the unique_ptr is moved into the vector below, since
            // only the owner changes place.
            img.textobj = text.get();
            images.push_back(img);
            objects.push_back(std::move(obj));
            texts.push_back(std::move(text));
        }
        engine.SetRTFDataOrProps(&doc, nullptr);
        engine.FCurrentXPixelsPerInch = engine.FCurrentYPixelsPerInch = 96;
    }
    // Detaches every text object from its picture while both still exist, before the members are
    // destroyed.
    ~Page() {
        for (auto& t : texts)
            t->SetObjRef(nullptr);
    }
    // Declared first and so destroyed last: the engine and the picture objects were given its
    // address.
    TWPRTFDataCollection doc;
    TWPRTFEnginePaint engine;
    std::vector<std::unique_ptr<TWPObject>> objects;
    std::vector<std::unique_ptr<TWPTextObj>> texts;
    std::vector<TWPVirtPageImage> images;
};

// Built at the first call and shared by both zoom levels, so the setup stays out of the timed
// loops. Zoom set on the engine remains set, hence PaintObjects sets it at every start.
Page& ThePage() {
    static Page p;
    return p;
}

void PaintObjects(benchmark::State& state, double zoom) {
    Page& p = ThePage();
    p.engine.SetCurrentZooming(zoom);
    // 8.5 x 11 inches at 96 dpi, enlarged with the zoom: 1224 x 1584 pixels at 1.5.
    const int w = int(816 * zoom), h = int(1056 * zoom);
    QImage target(w, h, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A new canvas per pass starts without a transform, so the scale below does not add up;
        // making it is part of the measured time.
        kesto::platform::PainterCanvas canvas(target, 96, 96);
        // The image entries keep their unzoomed coordinates and the transform enlarges them: x =
        // 310 lands at 465 for 1.5.
        if (zoom != 1.0) canvas.setWorldTransform(QTransform::fromScale(zoom, zoom));
        for (TWPVirtPageImage& img : p.images)
            p.engine.PaintTextObject({wppInPaintDesktop}, 1.0, 0, 0, nullptr, img, QRect(), &canvas,
                                     false, nullptr, TWPPaintExtraParams(), QPoint());
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["objects/s"] =
        benchmark::Counter(double(state.iterations()) * kObjects, benchmark::Counter::kIsRate);
}

void BM_PageWith50Images100(benchmark::State& state) {
    PaintObjects(state, 1.0);
}
BENCHMARK(BM_PageWith50Images100)->Unit(benchmark::kMillisecond);

void BM_PageWith50Images150(benchmark::State& state) {
    PaintObjects(state, 1.5);
}
BENCHMARK(BM_PageWith50Images150)->Unit(benchmark::kMillisecond);

// Turning and scaling a bitmap of 2000 x 2000 pixels by 45 degrees.
void BM_RotateScaleBitmap2000(benchmark::State& state) {
    QImage source(2000, 2000, QImage::Format_ARGB32);
    source.fill(qRgb(200, 100, 50));
    QImage target;
    for (auto _ : state) {
        RotateScaleBitmap(source, target, 0xFFFFFF, 1, 1.0, 45);
        benchmark::DoNotOptimize(target.constBits());
    }
    // Counts pixels of the turned result, not of the source. The size is read after the loop
    // because target is empty until the first call fills it.
    state.counters["Mpixel/s"] = benchmark::Counter(
        double(state.iterations()) * double(target.width()) * target.height() / 1e6,
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RotateScaleBitmap2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
