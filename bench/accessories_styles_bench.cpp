// The style list on the paths a user waits for, with 500 and 1,000
// paragraph styles in the document.
//
// Filling: the list made from the template's styles (UpdateList), ms each
// and the ratio large / small (linear work gives 2; the target is at most
// 2.2). Selecting and painting: one entry selected (the previews follow)
// and the list's visible entries painted, ms each and the ratio (only the
// visible entries are painted, one sample each: the target is at most
// 1.2), with the number of samples painted.
#include "bench_app.h"

#include "engine/accessories/style_list_dialog.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rich_text.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/attr_codes.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <memory>

using namespace verbora;

namespace {

struct Measured {
    double fill = 0, selectPaint = 0;
    int samples = 0;
};

Measured Run(int styles) {
    auto edit = std::make_unique<TWPCustomRichText>();
    edit->resize(800, 600);
    // A new editor holds no document until it gets a body.
    edit->CheckHasBody();
    TWPRTFStyleCollection* table = edit->ParStyles();
    for (int i = 0; i < styles; ++i) {
        TWPTextStyle* s =
            table->AddStyle(QStringLiteral("Vorlage %1").arg(i, 4, 10, QLatin1Char('0')));
        s->ASet(WPAT_CharFontSize, 900 + (i % 10) * 100);
        if (i % 3 == 0) s->ASetCharStyle(tsTRUE, 1);
    }
    TWPStyleDlg dlg;
    dlg.SetEditBox(edit.get());
    auto form = MakeWPForm<TWPStyleDefinition>(&dlg);
    form->FDialog = &dlg;
    form->FEditBox = edit.get();
    form->TemplateWP_A->ParStyles()->Assign(table);
    form->resize(560, 420);
    form->show();
    QCoreApplication::processEvents();
    Measured m;
    QElapsedTimer clock;
    clock.start();
    form->UpdateList();
    m.fill = clock.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();
    constexpr int rounds = 10;
    form->ResetStylePaintCount();
    clock.restart();
    for (int k = 0; k < rounds; ++k) {
        form->SelectStyle(QStringLiteral("Vorlage %1").arg((k * 7) % 20, 4, 10, QLatin1Char('0')));
        form->ListBox1->viewport()->repaint();
    }
    m.selectPaint = clock.nsecsElapsed() / 1e6 / rounds;
    m.samples = form->StylePaintCount() / rounds;
    form->hide();
    return m;
}

void BM_StyleList(benchmark::State& state) {
    const bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
                                    {VerboraLayoutStartup, VerboraLayoutShutdown}};
    Measured a, b;
    for (auto _ : state) {
        a = Run(500);
        b = Run(1000);
        state.SetIterationTime((a.fill + b.fill + a.selectPaint + b.selectPaint) / 1000.0);
    }
    state.counters["fill_ms_500"] = a.fill;
    state.counters["fill_ms_1000"] = b.fill;
    state.counters["fill_ratio"] = a.fill > 0 ? b.fill / a.fill : 0;
    state.counters["select_paint_ms_500"] = a.selectPaint;
    state.counters["select_paint_ms_1000"] = b.selectPaint;
    state.counters["select_paint_ratio"] = a.selectPaint > 0 ? b.selectPaint / a.selectPaint : 0;
    state.counters["samples_per_paint"] = b.samples;
}

} // namespace

BENCHMARK(BM_StyleList)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

KESTO_WIDGET_BENCHMARK_MAIN()
