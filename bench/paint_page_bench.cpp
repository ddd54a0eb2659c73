// PaintRTFPage of a dense page: 60 paragraphs of short runs in three
// fonts with underlines, strike-out and colours, laid out by the standard
// formatter on the fixed-metric reference device at 600 dpi. Painted at
// 96 dpi on an image, at 600 dpi on the recording backend, and with a clip
// band of a tenth of the page, at 600 dpi into a PDF writer, and through
// the program's exporter into the PDF engine library. Reported: pages per
// second.
#include "bench_app.h"

#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/page_formatter.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace verbora;

namespace {

struct Document {
    Document() {
        bench::EnsureApplication();
        static const bench::ProgramUnits units{VerboraEditingEngineStartup, VerboraLayoutStartup};
        doc.MakeRTFProps();
        TWPRTFProps* props = doc.RTFProps();
        props->FXPixelsPerInchCache = props->FYPixelsPerInchCache = 600;
        props->_SpecialRefCanvas = &device;
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        const char* const families[] = {"Arial", "Times New Roman", "Courier New"};
        std::vector<uint32_t> attrs;
        for (int i = 0; i < 12; ++i) {
            TWPCharAttr a;
            a.SetCode(WPAT_CharFont, props->AddFontName(QLatin1String(families[i % 3])));
            a.SetCode(WPAT_CharFontSize, 1000 + 100 * (i % 4));
            if (i % 4 == 1) a.SetCode(WPAT_UnderlineMode, 1 + i % 5);
            if (i % 6 == 2) {
                a.SetCode(WPAT_CharStyleMask, 1u << afsStrikeOut);
                a.SetCode(WPAT_CharStyleON, 1u << afsStrikeOut);
            }
            if (i % 3 == 2) a.SetCode(WPAT_CharColor, props->AddColor(0x0000C0));
            uint32_t word = 0;
            props->Attributes()->SetCharAttr(word, a);
            attrs.push_back(word);
        }
        for (int p = 0; p < 200; ++p) {
            TParagraph* par = body->_FFirstPar() ? body->AppendNewPar(true) : body->FirstPar();
            par->SetText(QString());
            for (int r = 0; r < 12; ++r)
                par->Append(QStringLiteral("Klasse %1 Fahrt ").arg(r), attrs[size_t((p + r) % 12)]);
        }
        engine.SetRTFDataOrProps(&doc, nullptr);
        engine.SetDisplayedText(body);
        engine.ReformatAll(true, false);
        engine.InitializePaintPages();
    }
    kesto::platform::FixedMetricMeasureDevice device;
    TWPRTFDataCollection doc;
    TWPRTFDataBlock* body = nullptr;
    TWPRTFEnginePaint engine;
};

Document& Doc() {
    static std::unique_ptr<Document> d;
    if (!d) {
        d = std::make_unique<Document>();
        bench::FreeAfterRun([] { d.reset(); });
    }
    return *d;
}

void BM_PaintPageImage96(benchmark::State& state) {
    Document& d = Doc();
    QImage img(816, 1056, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        kesto::platform::PainterCanvas canvas(img, 96, 96);
        d.engine.PaintRTFPage(0, 0, 0, 0, 0, &canvas, {}, 96, 96, -1, -1, {}, nullptr);
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintPageImage96)->Unit(benchmark::kMillisecond);

void PaintRecorded(benchmark::State& state, int32_t clipY, int32_t clipH) {
    Document& d = Doc();
    for (auto _ : state) {
        kesto::platform::RecordingCanvas canvas(QSize(5100, 6600), 600, 600);
        d.engine.PaintRTFPage(0, 0, 0, 0, 0, &canvas, {}, 600, 600, clipY, clipH, {}, nullptr);
        benchmark::DoNotOptimize(canvas.records().size());
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PaintPageRecording600(benchmark::State& state) {
    PaintRecorded(state, -1, -1);
}
BENCHMARK(BM_PaintPageRecording600)->Unit(benchmark::kMillisecond);

// Into a PDF document in memory, as the export paints: a new writer per
// page, so the cost of starting and finishing the document is counted.
void BM_PaintPagePdf600(benchmark::State& state) {
    Document& d = Doc();
    int64_t bytes = 0;
    for (auto _ : state) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&out);
            writer.setResolution(600);
            writer.setPageSize(QPageSize(QPageSize::Letter));
            kesto::platform::PainterCanvas canvas(writer, kesto::platform::CanvasOutput::Pdf);
            d.engine.PaintRTFPage(0, 0, 0, 0, 0, &canvas, {wppOutputToPDF}, 600, 600, -1, -1, {},
                                  nullptr);
        }
        bytes = out.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pdf_bytes"] = double(bytes);
}
BENCHMARK(BM_PaintPagePdf600)->Unit(benchmark::kMillisecond);

// The same page through the program's exporter and the PDF engine library,
// into memory with the program's export settings: a new document per page,
// as above.
void BM_PaintPagePdfEngine(benchmark::State& state) {
    Document& d = Doc();
    int64_t bytes = 0;
    for (auto _ : state) {
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        verbora::TWPPDFPrinter pdf;
        pdf.InMemoryMode = true;
        pdf.Stream = &out;
        pdf.FontMode = verbora::wpEmbedCIDFonts;
        pdf.CompressStreamMethod = verbora::wpCompressFastFlate;
        pdf.PDFAMode = verbora::wpPDFALevelA;
        // A new export run, as the program's export starts one.
        ++d.engine.FPDFTaggedRun;
        pdf.BeginDoc();
        // Letter at 600 dpi.
        pdf.StartPage(5100, 6600, 600, 600, 0);
        kesto::platform::Canvas* canvas = pdf.Canvas();
        d.engine.PaintRTFPage(0, 0, 0, 0, 0, canvas, {wppOutputToPDF}, canvas->dpiX(),
                              canvas->dpiY(), -1, -1, {}, nullptr);
        pdf.EndPage();
        pdf.EndDoc();
        bytes = out.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pdf_bytes"] = double(bytes);
}
BENCHMARK(BM_PaintPagePdfEngine)->Unit(benchmark::kMillisecond);

// A tenth of the page: lines outside the band are skipped before any work.
void BM_PaintPageRecording600ClipBand(benchmark::State& state) {
    PaintRecorded(state, 3000, 660);
}
BENCHMARK(BM_PaintPageRecording600ClipBand)->Unit(benchmark::kMillisecond);

} // namespace

// The application object lives in main, and the document is freed after
// the benchmarks, before it (bench_app.h).
KESTO_BENCHMARK_MAIN(QGuiApplication)
