// Hit testing of the editing engine on laid-out documents, measured with
// the fixed-metric device set to a text size of about 11 points (every
// character 50 x 100 pixels at 600 dpi; pages of 8.5 x 11 inches with
// one-inch margins: 54 lines of 78 characters, 18 paragraphs of three
// lines a page).
//
// MouseMove/<pages>: what one mouse move over a dense page costs: the page
// under the window point (GetPageAtXY) and the text position, object or
// table border under it (GetRTFPositionAtXY). The dense page is the middle
// page of the document; it holds a full page of text and, over it, the cell
// frames of a 20 x 10 table. The points sweep the page in a grid. Compare
// the 3-page and the 300-page figure: a mouse move should not grow with the
// length of the document (target: within 1.5 times).
//
// PositionsAcross1000Pages: the paint page of a text position
// (GetPageWithParEx) and its desktop point (GetXYPositionAtRTF) for
// positions spread over all pages of a 1,000-page document.
#include "bench_app.h"

#include "engine/document/data_cursor.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <vector>

using namespace verbora;

namespace {

// A body of paragraphs of three lines each, laid out and shown in the page
// layout at 100 %.
struct Laid {
    explicit Laid(int pages) {
        doc.MakeRTFProps();
        TWPRTFProps* props = doc.RTFProps();
        props->FXPixelsPerInchCache = props->FYPixelsPerInchCache = 600;
        device.setFixedMetrics({50, 80, 20, 0});
        props->_SpecialRefCanvas = &device;
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        QString text;
        for (int w = 0; w < 36; ++w)
            text += QStringLiteral("wort ");
        const int paragraphs = pages * 18;
        for (int i = 0; i < paragraphs; ++i) {
            TParagraph* p = i == 0 ? body->FirstPar() : body->AppendNewPar(true);
            p->SetText(text);
            pars.push_back(p);
        }
        engine.SetRTFDataOrProps(&doc, nullptr);
        engine.SetDisplayedText(body);
        body->Reformat();
        engine.SetLayoutMode(wplayLayout);
        engine.SetWindowWidth(1000);
        engine.SetWindowHeight(800);
        engine.InitializePaintPages();
        engine.ReorderPaintPages();
    }
    ~Laid() {
        doc.RTFProps()->_SpecialRefCanvas = nullptr;
        engine.RemoveRTFData();
    }

    // Puts a 20 x 10 table after the paragraph at the top of `page` and
    // lays its cell frames out by hand over that page (tables are not laid
    // out by the formatter yet): cells of 390 x 200 pixels from (600, 1000).
    void AddTableOn(int page) {
        TWPVirtPage* vp = body->GetAPage(page);
        TParagraph* after = vp->StartPar();
        TParagraph* table = TParagraph::CreateTable(after);
        TWPVirtPageImageLineRef frame;
        frame.Par = table;
        frame.x = 600;
        frame.Y = 1000;
        frame.w = 3900;
        frame.h = 4000;
        frame.lineflags = WPLineFlagFrame;
        vp->AddLine(frame, 0);
        for (int r = 0; r < 20; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            for (int c = 0; c < 10; ++c) {
                TParagraph* cell = row->AppendNewCell(true);
                cell->SetText(QStringLiteral("z%1s%2").arg(r).arg(c));
                TWPVirtPageImageLineRef l;
                l.Par = cell;
                l.x = 600 + 390 * c;
                l.Y = 1000 + 200 * r;
                l.w = 390;
                l.h = 200;
                l.lineflags = WPLineFlagFrame | WPLineFlagFrameAsText;
                vp->AddLine(l, 0);
            }
        }
    }

    const bench::StartedUnits layout{{VerboraLayoutStartup, VerboraLayoutShutdown}};
    kesto::platform::FixedMetricMeasureDevice device;
    TWPRTFDataCollection doc;
    TWPRTFEnginePaint engine;
    TWPRTFDataBlock* body = nullptr;
    std::vector<TParagraph*> pars;
};

void MouseMove(benchmark::State& state) {
    const int pages = int(state.range(0));
    Laid d(pages);
    const int dense = pages / 2;
    d.AddTableOn(dense);
    d.engine.SetEditOptions(
        TWPEditOptionsSet{wpTableResizing, wpTableColumnResizing, wpTableRowResizing});
    const TWPRTFEnginePaintPages& p = d.engine._PaintPages[size_t(dense)];
    d.engine.SetTopOffset(p.Top);
    // A 32 x 32 grid of window points over the page.
    std::vector<std::pair<int32_t, int32_t>> points;
    const int32_t w = p.Right - p.Left, h = p.Bottom - p.Top;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j)
            points.emplace_back(p.Left + w * i / 32 + 1 - d.engine.LeftOffset(), h * j / 32 + 1);
    size_t n = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const auto& pt = points[n++ % points.size()];
        int32_t x = pt.first, y = pt.second;
        const int32_t k = d.engine.GetPageAtXY(x, y, false, false);
        TWPRTFDataBlock* block = nullptr;
        TParagraph* par = nullptr;
        int32_t pos = 0;
        TWPFrameBorder border;
        TWPTextObj* obj = nullptr;
        TWPPaintSizerRects sizer = wpSizerNone;
        TWPPageHoverRects* link = nullptr;
        if (k >= 0 && d.engine.GetRTFPositionAtXY(k, x, y, block, par, pos, border, obj, sizer,
                                                  link, true, {}))
            ++found;
        benchmark::DoNotOptimize(par);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hits"] = double(found) / double(state.iterations());
    state.counters["pages"] = d.body->_PageListCount();
}
BENCHMARK(MouseMove)->Arg(3)->Arg(300)->Unit(benchmark::kMicrosecond);

void PositionsAcross1000Pages(benchmark::State& state) {
    Laid d(1000);
    std::vector<TParagraph*> sample;
    for (size_t i = 0; i < d.pars.size(); i += 7)
        sample.push_back(d.pars[i]);
    size_t n = 0;
    int64_t ok = 0;
    for (auto _ : state) {
        TParagraph* par = sample[n++ % sample.size()];
        TWPRTFDataBlock* data = nullptr;
        int32_t rtfpage = -1;
        const int32_t k = d.engine.GetPageWithParEx(par, 70, data, rtfpage);
        int32_t kk = -1, x = 0, y = 0;
        if (k >= 0 && d.engine.GetXYPositionAtRTF(d.body, par, 70, kk, x, y, {})) ++ok;
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] = double(ok) / double(state.iterations());
    state.counters["pages"] = d.body->_PageListCount();
}
BENCHMARK(PositionsAcross1000Pages)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
