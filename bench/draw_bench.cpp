// Drawing elsewhere than on the desktop and the symbols over a page:
//  - Draw of a document of 100 and 300 pages as one strip into consecutive
//    bands of one page's height (pages per second; linear in pages when the
//    rate stays the same),
//  - PaintSinglePar previews of 100 and 500 styles into 300 x 24 pixels at
//    96 dpi (styles per second),
//  - a desktop paint of a page whose table has 50 header cells with sort
//    and filter symbols, and the same page without symbols (pages per
//    second; the difference is the cost of the dynamic objects).
// Documents are laid out by the standard formatter on the fixed-metric
// reference device at 600 dpi; pages are 1200 x 1200 pixels with 30 lines.
#include "bench_app.h"

#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

using namespace verbora;

namespace {

void EnsureApp() {
    bench::EnsureApplication();
    static const bench::ProgramUnits units{VerboraEditingEngineStartup, VerboraLayoutStartup};
}

struct Document {
    Document() {
        EnsureApp();
        doc.MakeRTFProps();
        TWPRTFProps* props = doc.RTFProps();
        props->FXPixelsPerInchCache = props->FYPixelsPerInchCache = 600;
        props->_SpecialRefCanvas = &device;
        TTextHeader* h = doc.Header();
        h->SetPageWidth(2880);
        h->SetPageHeight(2880);
        h->SetLeftMargin(720);
        h->SetRightMargin(720);
        h->SetTopMargin(720);
        h->SetBottomMargin(720);
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
    }
    TParagraph* Add(const QString& text) {
        TParagraph* par = body->_FFirstPar() ? body->AppendNewPar(true) : body->FirstPar();
        par->SetText(text);
        return par;
    }
    void Finish() {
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

Document& StripDoc(int pages) {
    static std::map<int, std::unique_ptr<Document>> docs;
    auto& d = docs[pages];
    if (!d) {
        d = std::make_unique<Document>();
        for (int i = 0; i < pages * 30; ++i)
            d->Add(QStringLiteral("Zeile %1 des Zeugnistextes").arg(i));
        d->Finish();
    }
    return *d;
}

void BM_DrawStripInBands(benchmark::State& state) {
    const int pages = int(state.range(0));
    Document& d = StripDoc(pages);
    int bands = 0;
    for (auto _ : state) {
        int32_t starty = 0;
        bands = 0;
        while (starty >= 0) {
            kesto::platform::RecordingCanvas canvas(QSize(1200, 700), 600, 600);
            starty = d.engine.Draw(&canvas, 0, 0, 600, 600, 600, starty, false);
            benchmark::DoNotOptimize(canvas.records().size());
            ++bands;
        }
    }
    state.counters["pages"] = d.engine.PaintPageCount();
    state.counters["bands"] = bands;
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()) * pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawStripInBands)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_PaintSingleParPreviews(benchmark::State& state) {
    static std::unique_ptr<Document> made;
    if (!made) {
        made = std::make_unique<Document>();
        made->Add(QStringLiteral("Text"));
        made->Finish();
    }
    Document& d = *made;
    const int count = int(state.range(0));
    std::vector<std::unique_ptr<TParagraph>> styles;
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<TParagraph>(d.doc.RTFProps(), nullptr);
        s->ASet(WPAT_CharFontSize, 800 + 100 * (i % 20));
        if (i % 3 == 0) s->ASet(WPAT_CharColor, d.doc.RTFProps()->AddColor(TColor(0x0000C0)));
        styles.push_back(std::move(s));
    }
    QImage image(320, 30, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        kesto::platform::PainterCanvas canvas(image, 96, 96);
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(
                d.engine.PaintSinglePar(styles[size_t(i)].get(), &canvas, QRect(2, 2, 300, 24), 96,
                                        96, QStringLiteral("Formatvorlage %1").arg(i), false));
    }
    state.counters["styles/s"] =
        benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintSingleParPreviews)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// A data table of 5 header rows of 10 cells (50 header cells) and 5 data
// rows; with symbols every header cell asks for sort and filter.
Document& HeaderDoc(bool symbols) {
    static std::map<bool, std::unique_ptr<Document>> docs;
    auto& d = docs[symbols];
    if (!d) {
        d = std::make_unique<Document>();
        TParagraph* table = d->body->FirstPar();
        table->SetParagraphType(wpIsTable);
        for (int r = 0; r < 10; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            if (r < 5) row->prop.insert(paprIsHeader);
            for (int c = 0; c < 10; ++c) {
                TParagraph* cell = row->AppendNewCell(true);
                cell->InsertQuickly(0, QStringLiteral("S%1").arg(c), 0);
                if (r < 5 && symbols) cell->ASet(WPAT_CellUIOpt, 0x05);
            }
        }
        d->Finish();
    }
    return *d;
}

void PaintHeaderPage(benchmark::State& state, bool symbols) {
    Document& d = HeaderDoc(symbols);
    d.engine.SetViewOptionsEx({wppInteractiveCursor});
    for (auto _ : state) {
        kesto::platform::RecordingCanvas canvas(QSize(1200, 1200), 600, 600);
        d.engine.PaintRTFPage(0, 0, 0, 0, 0, &canvas, {wppInPaintDesktop}, 600, 600, -1, -1, {},
                              nullptr);
        benchmark::DoNotOptimize(canvas.records().size());
    }
    TWPVirtPage* page = d.body->GetAPage(0);
    state.counters["objects"] = page ? page->DynamicObjectCount() : 0;
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DynamicObjects50HeaderCells(benchmark::State& state) {
    PaintHeaderPage(state, true);
}
BENCHMARK(BM_DynamicObjects50HeaderCells)->Unit(benchmark::kMicrosecond);

void BM_SamePageWithoutSymbols(benchmark::State& state) {
    PaintHeaderPage(state, false);
}
BENCHMARK(BM_SamePageWithoutSymbols)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
