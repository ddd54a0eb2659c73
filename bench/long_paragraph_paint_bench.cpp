// Painting one paragraph without a line end of 250,000, 500,000, 1,000,000
// and 2,000,000 characters (a pasted text, as PDF export and printing meet
// it): every page of the laid-out paragraph is painted at 96 dpi onto an
// image. The layout is made before the timing. Reported: milliseconds for
// all pages, characters per second, pages, and "x_half", the time divided
// by the time of half as many characters in the same run (2 for a cost in
// proportion to the text; it must stay at 2.2 or below), and "laid_out",
// the characters in the paragraph's lines, which must be all of them.
//
// The measuring device gives every character 10 pixels at 600 dpi (about
// 1.2 points) and every line 20 pixels, so that a page holds about 88,000
// characters: 2,000,000 characters make 23 pages, not the 550 of a
// 12-point face. The paint cost per character is what is compared.
#include "bench_app.h"

#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/painter_canvas.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace verbora;

namespace {

struct LongParagraph {
    explicit LongParagraph(int32_t chars) {
        doc.MakeRTFProps();
        TWPRTFProps* props = doc.RTFProps();
        props->FXPixelsPerInchCache = props->FYPixelsPerInchCache = 600;
        props->_SpecialRefCanvas = &device;
        TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        const QString words = QStringLiteral("Die Klasse fährt am Montag ins Schullandheim. ");
        QString text;
        text.reserve(chars);
        while (text.size() < chars)
            text += words;
        text.truncate(chars);
        body->FirstPar()->SetText(text);
        engine.SetRTFDataOrProps(&doc, nullptr);
        engine.SetDisplayedText(body);
        engine.ReformatAll(true, false);
        engine.InitializePaintPages();
    }
    kesto::platform::FixedMetricMeasureDevice device;
    TWPRTFDataCollection doc;
    TWPRTFEnginePaint engine;
};

// Milliseconds of the last run per character count.
std::map<int64_t, double>& Measured() {
    static std::map<int64_t, double> m;
    return m;
}

void BM_PaintLongParagraph(benchmark::State& state) {
    const int64_t chars = state.range(0);
    LongParagraph d{int32_t(chars)};
    const int32_t pages = d.engine.PaintPageCount();
    TParagraph* par = d.doc.Get(wpIsBody, wpraOnAllPages, QString())->FirstPar();
    int64_t laidOut = 0;
    for (int32_t line = 0; line < par->LineCount(); ++line)
        laidOut += par->LineLength(line);
    if (laidOut != chars) state.SkipWithError("characters missing from the layout");
    QImage img(816, 1056, QImage::Format_ARGB32_Premultiplied);
    double ms = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (int32_t page = 0; page < pages; ++page) {
            kesto::platform::PainterCanvas canvas(img, 96, 96);
            d.engine.PaintRTFPage(page, 0, 0, 0, 0, &canvas, {wppOutputToPrinter}, 96, 96, -1, -1,
                                  {}, nullptr);
        }
        ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
    }
    Measured()[chars] = ms;
    state.counters["pages"] = pages;
    state.counters["laid_out"] = double(laidOut);
    state.counters["chars/s"] = ms > 0 ? double(chars) / (ms / 1000.0) : 0;
    const auto half = Measured().find(chars / 2);
    if (half != Measured().end() && half->second > 0) state.counters["x_half"] = ms / half->second;
}
BENCHMARK(BM_PaintLongParagraph)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Arg(2000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarksWith<QGuiApplication>(argc, argv, [] {
        const bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
                                        {VerboraLayoutStartup, VerboraLayoutShutdown}};
        benchmark::RunSpecifiedBenchmarks();
    });
}
