// The formatting dialogs on the paths a user waits for.
//
// Paragraph dialog: OK (the indent and line-spacing edits written to the
// selection) on a select-all of 2,000 and of 4,000 paragraphs. Tab
// dialog: OK with 50 stops listed on 5,000 and 10,000 selected paragraphs.
// Both report ms per size and the ratio large / small (linear work gives 2;
// the target is at most 2.2).
//
// Borders dialog: "Apply" with the target "Table" (the outer box and the
// inner lines of every cell, one undo level) on tables of 500 and of 1,000
// rows, ms each and the ratio (at most 2.2).
//
// Symbol window: the font change for a text font with many covered code
// points, the first time (the character map is read) and again (kept per
// family), in ms; one repaint of the grid with 1,000 and with 50,000
// listed characters (only the visible cells are painted: the ratio should
// stay near 1).
#include "bench_app.h"

#include "engine/accessories/border_dialog.h"
#include "engine/accessories/font_cmap.h"
#include "engine/accessories/paragraph_dialog.h"
#include "engine/accessories/symbol_dialog.h"
#include "engine/accessories/tabs_dialog.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/data_cursor.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rich_text.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_style.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <memory>

using namespace verbora;

namespace {

std::unique_ptr<TWPCustomRichText> MakeEditor(int paragraphs) {
    auto edit = std::make_unique<TWPCustomRichText>();
    edit->resize(1000, 800);
    TWPRTFDataBlock* body = edit->Memo()->Body();
    TParagraph* p = body->FirstPar();
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0) p = body->AppendNewPar(true);
        p->SetText(QStringLiteral("Der Schüler arbeitet im Unterricht aufmerksam mit, Absatz ") +
                   QString::number(i));
    }
    edit->Memo()->SetDisplayedText(body);
    edit->CheckHasBody();
    edit->ReformatAll(true, false);
    return edit;
}

double ParagraphOk(int paragraphs) {
    auto edit = MakeEditor(paragraphs);
    edit->SelectAll();
    TWPParagraphPropDlg dlg;
    dlg.SetEditBox(edit.get());
    auto form = MakeWPForm<TWPParagraphProp>(&dlg);
    form->FEditBox = edit.get();
    form->Prepare();
    form->LeftIndent->SetValueAndNotify(567);
    form->SpacingType->setCurrentIndex(wpSpacingMultiple);
    form->SpacingTypeClick();
    form->SpacingBetween->SetValueAndNotify(360);
    QElapsedTimer clock;
    clock.start();
    form->ButOKClick();
    return clock.nsecsElapsed() / 1e6;
}

double TabOk(int paragraphs) {
    auto edit = MakeEditor(paragraphs);
    edit->SelectAll();
    TWPTabDlg dlg;
    auto form = MakeWPForm<TWPTabDialog>(&dlg);
    form->fsEditBox = edit.get();
    form->FormActivate();
    for (int i = 1; i <= 50; ++i)
        form->AppendEntry({i * 200, tkLeft, tkNoFill, 0});
    QElapsedTimer clock;
    clock.start();
    form->btnOkClick();
    return clock.nsecsElapsed() / 1e6;
}

double BorderApply(int rows) {
    auto edit = std::make_unique<TWPCustomRichText>();
    edit->resize(1000, 800);
    TWPRTFDataBlock* body = edit->Memo()->Body();
    TParagraph* first = body->FirstPar();
    first->SetText(QStringLiteral("Noten"));
    body->AppendNewPar(true)->SetText(QStringLiteral("Ende"));
    TParagraph* table = TParagraph::CreateTable(first);
    for (int r = 0; r < rows; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        for (int c = 0; c < 4; ++c) {
            TParagraph* cell = row->AppendNewCell(true);
            cell->SetText(QStringLiteral("Fach %1, Note %2").arg(r).arg(c));
            cell->ASet(WPAT_COLWIDTH, 2000);
        }
    }
    edit->Memo()->SetDisplayedText(body);
    edit->CheckHasBody();
    edit->SetEditOptions({wpActivateUndo});
    edit->ReformatAll(true, false);
    edit->TextCursor()->MoveTo(table->rows(0)->cols(0), 0);
    TWPParagraphBorderDlg dlg;
    dlg.SetEditBox(edit.get());
    auto form = MakeWPForm<TWPParagraphBord2>(&dlg);
    form->Init(edit.get());
    form->SelectApplyMode(wpapTable);
    form->AllSelectedArrowClick();
    form->InnerSelectedArrowClick();
    form->vePenWidth->SetValueAndNotify(30);
    form->DrawLineButtonClick(true);
    QElapsedTimer clock;
    clock.start();
    form->ButUpdateClick();
    const double ms = clock.nsecsElapsed() / 1e6;
    form->Exit();
    return ms;
}

void DialogOk(benchmark::State& state, double (*run)(int), int small, int large) {
    const bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
                                    {VerboraLayoutStartup, VerboraLayoutShutdown}};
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

void BM_ParagraphDialogOk(benchmark::State& state) {
    DialogOk(state, ParagraphOk, 2000, 4000);
}
void BM_TabDialogOk(benchmark::State& state) {
    DialogOk(state, TabOk, 5000, 10000);
}

void BM_BorderDialogApplyTable(benchmark::State& state) {
    DialogOk(state, BorderApply, 500, 1000);
}

void BM_SymbolFontChange(benchmark::State& state) {
    const QString family = bench::FontFamilyFromFile("dejavu/DejaVuSans.ttf");
    TWPSymbolDlgEx dlg;
    auto form = MakeWPForm<TWPSymbolDialogEx>(&dlg);
    form->resize(700, 500);
    double first = 0, again = 0;
    size_t listed = 0;
    for (auto _ : state) {
        ClearFontUnicodeRanges();
        QElapsedTimer clock;
        clock.start();
        form->SelectFont(family);
        first = clock.nsecsElapsed() / 1e6;
        clock.restart();
        form->SelectFont(family);
        again = clock.nsecsElapsed() / 1e6;
        listed = form->CharacterGrid->CodePoints().size();
    }
    state.counters["ms_first"] = first;
    state.counters["ms_again"] = again;
    state.counters["listed"] = double(listed);
}

void BM_SymbolGridRepaint(benchmark::State& state) {
    TWPSymbolGrid grid;
    grid.resize(620, 400);
    grid.SetCharFont(QStringLiteral("DejaVu Sans"));
    grid.SetColumns(16);
    QImage image(620, 400, QImage::Format_RGB32);
    auto paint = [&](int count) {
        std::vector<uint32_t> list;
        for (int i = 0; i < count; ++i)
            list.push_back(0x20 + uint32_t(i % 0x5000));
        grid.SetCodePoints(std::move(list));
        QElapsedTimer clock;
        clock.start();
        for (int k = 0; k < 20; ++k) {
            QPainter p(&image);
            grid.PaintCells(p);
        }
        return clock.nsecsElapsed() / 1e6 / 20;
    };
    double a = 0, b = 0;
    for (auto _ : state) {
        a = paint(1000);
        b = paint(50000);
    }
    state.counters["ms_1000"] = a;
    state.counters["ms_50000"] = b;
    state.counters["ratio"] = a > 0 ? b / a : 0;
}

} // namespace

BENCHMARK(BM_ParagraphDialogOk)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabDialogOk)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BorderDialogApplyTable)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SymbolFontChange)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SymbolGridRepaint)->Iterations(3)->Unit(benchmark::kMillisecond);

KESTO_WIDGET_BENCHMARK_MAIN()
