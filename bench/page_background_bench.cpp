// The form background of 300 pages painted on the recording canvas at
// printer resolution: frame, fold marks and note, without and with a
// background picture (a 2000 x 1500 JPEG beside the document). The picture
// is read and decoded once for all pages; the counter "decodes" says how
// often it was, "first_ms" what the first page cost with reading, decoding
// and scaling it. The time per iteration is what a print run of the
// 300-page document then spends on its backgrounds.
#include "bench_app.h"

#include "app/shell/main_program.h"
#include "app/shell/page_background.h"
#include "engine/layout/image_codecs.h"
#include "platform/graphics/recording_canvas.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kesto;
namespace kp = kesto::platform;

namespace {

constexpr int kPages = 300;

struct Env {
    Env() {
        verbora::bench::EnsureApplication<QApplication>();
        KtEngineStartup();
        QImage img(2000, 1500, QImage::Format_RGB888);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixelColor(x, y, QColor(x % 256, y % 256, (x + y) % 256));
        QFile f(dir.path() + QStringLiteral("/logo.jpg"));
        f.open(QIODevice::WriteOnly);
        f.write(verbora::EncodeJpeg(img));
    }
    QTemporaryDir dir;
};

Env& TheEnv() {
    static Env env;
    return env;
}

void PaintPages(benchmark::State& state, bool picture) {
    Env& env = TheEnv();
    TKtPageBackgroundVars v;
    v.RM = QStringLiteral("150");
    v.FLZMK = QStringLiteral("");
    v.Vorschrift = QStringLiteral("Nur mit Füller ausfüllen");
    if (picture) v.HG = QStringLiteral("LOGO.JPG;1200;200;600;450");
    KtBackgroundPictures().Clear();
    const long long start = KtBackgroundPictures().Decodes();
    const QRect page(0, 0, 4961, 7016); // A4 at 600 dpi
    const auto paint = [&](int i) {
        kp::RecordingCanvas canvas(page.size(), 600, 600, kp::CanvasOutput::Printer);
        TKtBackgroundPage p;
        p.Canvas = &canvas;
        p.PageRect = page;
        p.XRes = p.YRes = 600;
        p.PageIndex = i;
        p.DocumentFolder = env.dir.path();
        PaintPageBackground(v, p);
        benchmark::DoNotOptimize(canvas.records().size());
    };
    QElapsedTimer first;
    first.start();
    paint(0);
    state.counters["first_ms"] = double(first.nsecsElapsed()) / 1e6;
    for (auto _ : state) {
        for (int i = 0; i < kPages; ++i)
            paint(i);
    }
    state.counters["decodes"] = double(KtBackgroundPictures().Decodes() - start);
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()) * kPages, benchmark::Counter::kIsRate);
}

void BM_Background300Pages(benchmark::State& state) {
    PaintPages(state, false);
}
void BM_Background300PagesWithPicture(benchmark::State& state) {
    PaintPages(state, true);
}

} // namespace

BENCHMARK(BM_Background300Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Background300PagesWithPicture)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
