// The editor's counts and cursor geometry on long documents, in an editor
// window (1000 x 800, offscreen). The text is measured on the fixed-metric
// device (600 dpi, characters 10 x 20 pixels) on pages of 2 x 2 inches
// with half-inch margins: 30 lines of 60 characters a page, ten paragraphs
// of three lines each.
//
// CountWords/CountLines over 500 pages: both walk the shown text once;
// reported as characters per second (they should grow linearly with the
// text, so the rate stays flat between 250 and 500 pages).
//
// CursorGeometry/<page>: one cursor move on a page of a 300-page document,
// then SelRect and GetCPXYPoint. Compare page 1 with page 250: the
// geometry should not depend on the page the cursor is on (target: within
// 1.5 times).
#include "bench_app.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <memory>
#include <vector>

using namespace verbora;

namespace {

constexpr int ParsPerPage = 10;

struct Window {
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    std::vector<TParagraph*> pars;
    int64_t chars = 0;

    explicit Window(int pages) {
        VerboraEditingEngineStartup();
        VerboraLayoutStartup();
        edit = std::make_unique<TWPCustomRtfEdit>();
        edit->resize(1000, 800);
        edit->show();
        Idle();
        TWPRTFDataCollectionBase* doc = edit->GetRTData();
        doc->RTFProps()->FXPixelsPerInchCache = doc->RTFProps()->FYPixelsPerInchCache = 600;
        doc->RTFProps()->_SpecialRefCanvas = &device;
        TTextHeader* h = doc->Header();
        h->SetPageWidth(2880);
        h->SetPageHeight(2880);
        for (auto set : {&TTextHeader::SetLeftMargin, &TTextHeader::SetTopMargin,
                         &TTextHeader::SetRightMargin, &TTextHeader::SetBottomMargin})
            (h->*set)(720);
        TWPRTFDataBlock* body = edit->Memo()->Body();
        // 180 characters: three full lines of words, commas and stops.
        QString text;
        while (text.size() < 175)
            text += QStringLiteral("Wort, noch. ");
        text = text.left(179) + QLatin1Char('.');
        for (int i = 0; i < pages * ParsPerPage; ++i) {
            TParagraph* p = i == 0 ? body->FirstPar() : body->AppendNewPar(true);
            p->SetText(text);
            pars.push_back(p);
            chars += p->CharCount;
        }
        edit->Memo()->SetDisplayedText(body);
        doc->NeedReformat(true);
        edit->ReformatAll(true, false);
        edit->Memo()->InitializePaintPages();
        edit->Memo()->ReorderPaintPages();
        Idle();
    }
    ~Window() {
        edit->GetRTData()->RTFProps()->_SpecialRefCanvas = nullptr;
        edit.reset();
        VerboraLayoutShutdown();
        VerboraEditingEngineShutdown();
    }
    static void Idle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
};

void BM_CountWords(benchmark::State& state) {
    Window w(int(state.range(0)));
    int64_t words = 0;
    for (auto _ : state) {
        words = w.edit->CountWords();
        benchmark::DoNotOptimize(words);
    }
    state.counters["words"] = double(words);
    state.counters["chars/s"] = benchmark::Counter(double(w.chars) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CountWords)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_CountLines(benchmark::State& state) {
    Window w(int(state.range(0)));
    int64_t lines = 0;
    for (auto _ : state) {
        lines = w.edit->CountLines();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
    state.counters["pages"] = double(w.edit->CountPages());
    state.counters["chars/s"] = benchmark::Counter(double(w.chars) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CountLines)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

// The argument is the zero-based page the cursor moves on.
void BM_CursorGeometry(benchmark::State& state) {
    static std::unique_ptr<Window> w;
    if (!w) w = std::make_unique<Window>(300);
    const int page = int(state.range(0));
    TWPRTFDataCursor* cur = w->edit->TextCursor();
    TParagraph* first = w->pars[size_t(page * ParsPerPage)];
    int step = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        // A move over the page's first paragraph, a short selection.
        const int32_t pos = (step++ * 7) % 170;
        cur->HideSelection();
        cur->MoveTo(first, pos, false, false);
        cur->SelectFromHere(first, pos);
        cur->SelectToHere(first, pos + 5);
        const QRect r = w->edit->SelRect();
        QPoint p;
        w->edit->GetCPXYPoint(p);
        sum += r.right() + p.y();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["cursor page"] = double(w->edit->CPPage());
    state.counters["moves/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (page == 249) w.reset();
}
BENCHMARK(BM_CursorGeometry)->Arg(0)->Arg(249)->Unit(benchmark::kMicrosecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
