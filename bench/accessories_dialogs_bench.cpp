// The formatting dialogs on the paths a user waits for.
//
// Paragraph dialog: OK (the indent and line-spacing edits written to the
// selection) on a select-all of about 150 and of about 300 pages. Tab
// dialog: OK with 50 stops listed on 5,000 and 10,000 selected paragraphs.
// Both report ms per size, the pages laid out and the ratio large / small
// (linear work gives 2; the target is at most 2.2).
//
// Borders dialog: "Apply" with the target "Table" (the outer box and the
// inner lines of every cell, one undo level) on tables of 500 and of 1,000
// rows, ms each and the ratio (at most 2.2).
//
// Symbol window: the font change, the first time (the character map is
// read) and again to the same family (the coverage is kept per family: at
// least 10 times faster), in ms, for a text font, for a font covering about
// 57,000 code points of the basic plane, and for the emoji font listed as
// text and as emoji symbols; one repaint of the grid with 1,000 and with
// 50,000 listed characters (only the visible cells are painted: the ratio
// should stay near 1, at most 1.2).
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
#include "engine/model/wp_units.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace verbora;

namespace {

// `paragraphs` paragraphs of `sentences` sentences each, laid out.
std::unique_ptr<TWPCustomRichText> MakeEditor(int paragraphs, int sentences = 1) {
    auto edit = std::make_unique<TWPCustomRichText>();
    edit->resize(1000, 800);
    TWPRTFDataBlock* body = edit->Memo()->Body();
    TParagraph* p = body->FirstPar();
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0) p = body->AppendNewPar(true);
        QString text;
        for (int k = 1; k < sentences; ++k)
            text += QStringLiteral("Die Klasse übt das Gelernte in kleinen Gruppen, bespricht "
                                   "die Ergebnisse und hält sie im Heft fest. ");
        p->SetText(text +
                   QStringLiteral("Der Schüler arbeitet im Unterricht aufmerksam mit, "
                                  "Absatz ") +
                   QString::number(i));
    }
    edit->Memo()->SetDisplayedText(body);
    edit->CheckHasBody();
    edit->ReformatAll(true, false);
    return edit;
}

// The page faults of the process so far: memory touched for the first
// time (or again after it went back to the system) costs a fault each 4 KiB.
long MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// One timed step: its time, its page faults and the pages of the document
// it ran on.
struct Timed {
    double ms = 0;
    long faults = 0;
    int32_t pages = 0;
};

enum class Size { Small, Large };

Timed TimeStep(const std::function<void()>& step) {
    const long faults = MinorFaults();
    QElapsedTimer clock;
    clock.start();
    step();
    return {clock.nsecsElapsed() / 1e6, MinorFaults() - faults, 0};
}
// Each size's step runs in a function of its own, so that callgrind can
// count one size alone: --toggle-collect='*TimedStepOfTheLargeSize*'.
KESTO_BENCH_KEPT_APART Timed TimedStepOfTheSmallSize(const std::function<void()>& step) {
    return TimeStep(step);
}
KESTO_BENCH_KEPT_APART Timed TimedStepOfTheLargeSize(const std::function<void()>& step) {
    return TimeStep(step);
}
Timed TimeStep(Size size, const std::function<void()>& step) {
    return size == Size::Large ? TimedStepOfTheLargeSize(step) : TimedStepOfTheSmallSize(step);
}

// Paragraphs of four sentences (about five lines): 1,520 of them fill about
// 150 pages.
constexpr int kParagraphSentences = 4;

Timed ParagraphOk(int paragraphs, Size size) {
    auto edit = MakeEditor(paragraphs, kParagraphSentences);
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
    Timed t = TimeStep(size, [&] { form->ButOKClick(); });
    t.pages = edit->PageCount();
    return t;
}

Timed TabOk(int paragraphs, Size size) {
    auto edit = MakeEditor(paragraphs);
    edit->SelectAll();
    TWPTabDlg dlg;
    auto form = MakeWPForm<TWPTabDialog>(&dlg);
    form->fsEditBox = edit.get();
    form->FormActivate();
    for (int i = 1; i <= 50; ++i)
        form->AppendEntry({i * 200, tkLeft, tkNoFill, 0});
    Timed t = TimeStep(size, [&] { form->btnOkClick(); });
    t.pages = edit->PageCount();
    return t;
}

Timed BorderApply(int rows, Size size) {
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
    Timed t = TimeStep(size, [&] { form->ButUpdateClick(); });
    t.pages = edit->PageCount();
    form->Exit();
    return t;
}

// Each iteration runs the small size, then the large one, each on a new
// document; the medians over the iterations are reported (single runs of a
// few milliseconds vary with the machine's load).
void DialogOk(benchmark::State& state, Timed (*run)(int, Size), int small, int large) {
    const bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
                                    {VerboraLayoutStartup, VerboraLayoutShutdown}};
    std::vector<Timed> a, b;
    for (auto _ : state) {
        a.push_back(run(small, Size::Small));
        b.push_back(run(large, Size::Large));
        state.SetIterationTime((a.back().ms + b.back().ms) / 1000.0);
    }
    const auto median = [](std::vector<Timed>& v, auto field) {
        std::sort(v.begin(), v.end(),
                  [&](const Timed& x, const Timed& y) { return x.*field < y.*field; });
        return double(v[v.size() / 2].*field);
    };
    const double msSmall = median(a, &Timed::ms), msLarge = median(b, &Timed::ms);
    state.counters["ms_small"] = msSmall;
    state.counters["ms_large"] = msLarge;
    state.counters["ratio"] = msSmall > 0 ? msLarge / msSmall : 0;
    state.counters["faults_small"] = median(a, &Timed::faults);
    state.counters["faults_large"] = median(b, &Timed::faults);
    state.counters["pages_small"] = a.front().pages;
    state.counters["pages_large"] = b.front().pages;
}

void BM_ParagraphDialogOk(benchmark::State& state) {
    DialogOk(state, ParagraphOk, 1520, 3040);
}
void BM_TabDialogOk(benchmark::State& state) {
    DialogOk(state, TabOk, 5000, 10000);
}

void BM_BorderDialogApplyTable(benchmark::State& state) {
    DialogOk(state, BorderApply, 500, 1000);
}

// The symbol window's font change to the family of a font file (under
// /usr/share/fonts/), or to `name` standing for it as the program's emoji
// font name does. Reported: the first change of the program run (the font
// opened, its character map read, the grid listed), a second change to the
// same family (the fastest of the iterations) and their ratio; beside them
// the first change again after the kept coverage is forgotten (the map read
// once more, with the font itself already open).
void SymbolFontChange(benchmark::State& state, const char* file, const char* name,
                      TWPSymbolDlgExInsertSymbol mode) {
    const QString loaded = bench::FontFamilyFromFile(file);
    if (loaded.isEmpty()) {
        state.SkipWithError("font file missing");
        return;
    }
    QString family = loaded;
    if (name) {
        family = QString::fromLatin1(name);
        QFont::insertSubstitution(family, loaded);
    }
    TWPSymbolDlgEx dlg;
    auto form = MakeWPForm<TWPSymbolDialogEx>(&dlg);
    form->resize(700, 500);
    form->FInsertMode = mode;
    double first = -1, reread = 1e300, again = 1e300;
    for (auto _ : state) {
        ClearFontUnicodeRanges();
        QElapsedTimer clock;
        clock.start();
        form->SelectFont(family);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (first < 0)
            first = ms;
        else
            reread = std::min(reread, ms);
        clock.restart();
        form->SelectFont(family);
        again = std::min(again, clock.nsecsElapsed() / 1e6);
    }
    uint64_t covered = 0;
    for (const TWPUnicodeRange& r : FontUnicodeRanges(family))
        covered += r.Count;
    state.counters["ms_first"] = first;
    state.counters["ms_reread"] = reread;
    state.counters["ms_again"] = again;
    state.counters["speedup"] = again > 0 ? first / again : 0;
    state.counters["covered"] = double(covered);
    state.counters["listed"] = double(form->CharacterGrid->CodePoints().size());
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

BENCHMARK(BM_ParagraphDialogOk)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabDialogOk)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BorderDialogApplyTable)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SymbolFontChange, DejaVuSans, "truetype/dejavu/DejaVuSans.ttf", nullptr,
                  wpInsertAsText)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SymbolFontChange, Unifont, "opentype/unifont/unifont.otf", nullptr,
                  wpInsertAsText)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SymbolFontChange, EmojiAsText, "truetype/noto/NotoColorEmoji.ttf",
                  WPEmojiFontName, wpInsertAsText)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SymbolFontChange, EmojiAsSymbols, "truetype/noto/NotoColorEmoji.ttf",
                  WPEmojiFontName, wpInsertEmojiAsSymbol)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SymbolGridRepaint)->Iterations(3)->Unit(benchmark::kMillisecond);

KESTO_PROGRAM_HEAP_WIDGET_BENCHMARK_MAIN()
