// The numbering dialogs on the paths a user waits for.
//
// Gallery: building the three tabs and one paint of every picture, for a
// document with 150 numbering styles and 10 outline groups and for one with
// 300 and 20. "Replace style in text": one walk over 5,000 and over 10,000
// numbered paragraphs with undo recording (and the reformat that follows).
// Each reports ms per size and the ratio large / small (linear work gives
// 2; the target is at most 2.2).
#include "bench_app.h"

#include "engine/accessories/bullet_dialog.h"
#include "engine/document/data_cursor.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rich_text.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

using namespace verbora;

namespace {

std::unique_ptr<TWPCustomRichText> MakeEditor(int paragraphs, int32_t numberStyle) {
    auto edit = std::make_unique<TWPCustomRichText>();
    edit->resize(1000, 800);
    TWPRTFDataBlock* body = edit->Memo()->Body();
    TParagraph* p = body->FirstPar();
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0) p = body->AppendNewPar(true);
        p->SetText(QStringLiteral("Der Schüler arbeitet im Unterricht aufmerksam mit, Absatz ") +
                   QString::number(i));
        if (numberStyle > 0) p->ASet(WPAT_NumberStyle, numberStyle);
    }
    edit->Memo()->SetDisplayedText(body);
    edit->CheckHasBody();
    edit->ReformatAll(true, false);
    return edit;
}

double GalleryBuild(int styles) {
    auto edit = MakeEditor(3, 0);
    TWPRTFNumberStyleCollection* numbers = edit->NumberStyles();
    const int groups = styles / 15;
    for (int i = 0; i < styles; ++i)
        numbers->AddNumberStyle(i % 2 ? wp_bullet : TWPNumberStyle(wp_1 + i % 5),
                                QString(QChar(u'A' + i % 26)), QString::number(i), QString(), 360,
                                0, false, 0, 0);
    for (int g = 0; g < groups; ++g) {
        std::array<TWPRTFNumberingStyle*, 9> levels{};
        numbers->NewOutlineGroup(TWPNumberOutlineMode{wpNumLegal}, levels, 360);
    }
    TWPBulletDlg dlg;
    dlg.SetEditBox(edit.get());
    auto form = MakeWPForm<TWPBulletDialog>(&dlg);
    form->fsEditBox = edit.get();
    form->resize(420, 380);
    QImage image(kGalleryItemWidth, kGalleryItemHeight, QImage::Format_RGB32);
    QElapsedTimer clock;
    clock.start();
    form->FormShow();
    for (TWPBulletDialogBtn* b : form->FAllOptions) {
        QPainter p(&image);
        b->PaintTo(p);
    }
    return clock.nsecsElapsed() / 1e6;
}

double ReplaceInText(int paragraphs) {
    auto edit = MakeEditor(paragraphs, 0);
    const int32_t decimal = edit->NumberStyles()->FindNumberStyle(wp_1, 0)->id();
    for (TParagraph* p = edit->Memo()->Body()->FirstPar(); p; p = p->NextPar())
        p->ASet(WPAT_NumberStyle, decimal);
    edit->ReformatAll(true, false);
    edit->SetEditOptions({wpActivateUndo});
    edit->TextCursor()->MoveTo(edit->Memo()->Body()->FirstPar(), 0);
    TWPBulletDlg dlg;
    dlg.SetEditBox(edit.get());
    auto form = MakeWPForm<TWPBulletDialog>(&dlg);
    form->fsEditBox = edit.get();
    form->FormShow();
    auto* roman = edit->NumberStyles()->FindNumberStyle(wp_lg_i, 0);
    for (TWPBulletDialogBtn* b : form->FAllOptions)
        if (b->NumberStyle() == roman) form->CurrentItem = b;
    QElapsedTimer clock;
    clock.start();
    form->ReplaceClick();
    const double ms = clock.nsecsElapsed() / 1e6;
    // A walk that changed nothing would measure nothing.
    int changed = 0;
    for (TParagraph* p = edit->Memo()->Body()->FirstPar(); p; p = p->NextPar())
        if (p->AGetDef(WPAT_NumberStyle, 0) == roman->id()) ++changed;
    return changed == paragraphs ? ms : -1;
}

void Ratio(benchmark::State& state, double (*run)(int), int small, int large) {
    const bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
                                    {VerboraLayoutStartup, VerboraLayoutShutdown}};
    // A first small run: fonts and caches a process loads once are not
    // part of what is measured.
    run(small / 10);
    double a = 0, b = 0;
    for (auto _ : state) {
        a = run(small);
        b = run(large);
        state.SetIterationTime((a + b) / 1000.0);
    }
    state.counters["ms_small"] = a;
    state.counters["ms_large"] = b;
    state.counters["ratio"] = a > 0 ? b / a : 0;
}

void BM_GalleryBuildAndPaint(benchmark::State& state) {
    Ratio(state, GalleryBuild, 150, 300);
}
void BM_GalleryReplaceInText(benchmark::State& state) {
    Ratio(state, ReplaceInText, 5000, 10000);
}

} // namespace

BENCHMARK(BM_GalleryBuildAndPaint)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryReplaceInText)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

KESTO_WIDGET_BENCHMARK_MAIN()
