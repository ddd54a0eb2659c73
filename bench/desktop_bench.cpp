// The desktop of an editor window (1000 x 800 at 96 dpi) over a document of
// 4,000 formatted paragraphs (about a hundred pages) in the full-page
// layout: a scroll step of 5 pixels that stays inside the double buffer
// against a full repaint of the window. Reported: desktop paints per second
// and the pages PaintRTFPage painted per paint (a step inside the buffer
// paints none).
#include "bench_app.h"

#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/painter_canvas.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <memory>

using namespace verbora;

namespace {

constexpr int Paragraphs = 4'000;
constexpr int WindowWidth = 1000;
constexpr int WindowHeight = 800;

class CountingEngine : public TWPRTFEnginePaint {
public:
    void PaintRTFPage(int32_t PaintPageNr, int32_t x, int32_t y, int32_t pw, int32_t ph,
                      kesto::platform::Canvas* DestCanvas, const TWPPaintModes& PaintMode,
                      int32_t DestXRes, int32_t DestYRes, int32_t ClipY, int32_t ClipH,
                      TWPRTFEnginePaintPagesModes PaintPageMode, TWPVirtPage* rtfpage) override {
        ++Pages;
        TWPRTFEnginePaint::PaintRTFPage(PaintPageNr, x, y, pw, ph, DestCanvas, PaintMode, DestXRes,
                                        DestYRes, ClipY, ClipH, PaintPageMode, rtfpage);
    }
    int64_t Pages = 0;
};

struct Desktop {
    TWPRTFDataCollection doc;
    CountingEngine engine;
    QImage window{WindowWidth, WindowHeight, QImage::Format_ARGB32_Premultiplied};
    std::unique_ptr<kesto::platform::PainterCanvas> canvas;

    Desktop() {
        VerboraEditingEngineStartup();
        VerboraLayoutStartup();
        doc.MakeRTFProps();
        TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        TParagraph* p = body->FirstPar();
        const QString text = QStringLiteral(
            "Die Klassenkonferenz beschliesst die Versetzung nach den Noten des Halbjahres "
            "und der muendlichen Mitarbeit; Einwaende sind bis zum Freitag schriftlich "
            "einzureichen. ");
        for (int i = 0; i < Paragraphs; ++i) {
            if (i > 0) p = body->AppendNewPar(true);
            p->SetText(text + QString::number(i));
        }
        engine.SetRTFDataOrProps(&doc, nullptr);
        engine.SetDisplayedText(body);
        engine.SetWindowWidth(WindowWidth);
        engine.SetWindowHeight(WindowHeight);
        engine.ReformatAll(true, false);
        engine.InitializePaintPages();
        engine.ReorderPaintPages();
        canvas = std::make_unique<kesto::platform::PainterCanvas>(window, 96, 96);
    }
    ~Desktop() {
        canvas.reset();
        engine.RemoveRTFData();
        VerboraLayoutShutdown();
        VerboraEditingEngineShutdown();
    }
    void Paint(TWPPaintDesktopModes modes = {}) {
        engine.PaintDesktop(canvas.get(), WindowWidth, WindowHeight, modes);
    }
};

void Report(benchmark::State& state, const Desktop& d, int64_t pagesBefore) {
    state.counters["paints/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pages/paint"] =
        double(d.engine.Pages - pagesBefore) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["desk pages"] = double(d.engine.PaintPageCount());
}

// Scrolls 5 pixels at a time between the buffer's origin and 30 pixels
// below it: every step stays inside the buffered area.
void BM_DesktopScrollStep5(benchmark::State& state) {
    Desktop d;
    const int32_t base = 2000;
    d.engine.SetTopOffset(base);
    d.Paint(TWPPaintDesktopModes{wpClearDoubleBuffer});
    const int64_t before = d.engine.Pages;
    int32_t step = 0;
    for (auto _ : state) {
        step = (step + 1) % 7;
        d.engine.SetTopOffset(base + 5 * step);
        d.Paint();
    }
    Report(state, d, before);
}
BENCHMARK(BM_DesktopScrollStep5)->Unit(benchmark::kMicrosecond);

// The same window painted afresh every time.
void BM_DesktopFullRepaint(benchmark::State& state) {
    Desktop d;
    d.engine.SetTopOffset(2000);
    d.Paint(TWPPaintDesktopModes{wpClearDoubleBuffer});
    const int64_t before = d.engine.Pages;
    for (auto _ : state)
        d.Paint(TWPPaintDesktopModes{wpClearDoubleBuffer});
    Report(state, d, before);
}
BENCHMARK(BM_DesktopFullRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

// Glyphs need a GUI application (offscreen is enough).
KESTO_BENCHMARK_MAIN(QGuiApplication)
