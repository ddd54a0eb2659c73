// The header and footer manager on a document of 100 and of 200 sections,
// each with three headers and three footers of its own (600 and 1,200
// texts).
//
// Opening: the component's ExecuteFor with the main window's parameters
// (the form made and shown, its add menu built, its list filled and the
// cursor's text selected). Filling: the list filled again, as a click on
// "for section" or a text gone does. Add menu: the menu of "Add Header"
// built again, one entry per section. Each in ms at both sizes and the
// ratio large / small (linear work gives 2; the target is at most 2.2).
// With KESTO_DIALOG_PNG_DIR set, the window and its add menu are saved
// there as PNG files at both sizes.
#include "bench_app.h"

#include "engine/accessories/header_footer_manager.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/dialog_params.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rich_text.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/paragraph.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>

#include <benchmark/benchmark.h>

#include <memory>
#include <sys/resource.h>

using namespace verbora;

namespace {

constexpr TWPPagePropertyRange kRanges[] = {wpraOnAllPages, wpraOnFirstPage, wpraOnEvenPages};

// A body of one paragraph before the sections and one starting each
// section, with the three headers and footers of every section.
std::unique_ptr<TWPCustomRichText> MakeEditor(int sections) {
    auto edit = std::make_unique<TWPCustomRichText>();
    edit->resize(1000, 800);
    TWPRTFDataBlock* body = edit->Memo()->Body();
    TParagraph* p = body->FirstPar();
    p->SetText(QStringLiteral("Zeugnis"));
    TWPRTFDataCollectionBase* doc = edit->GetRTData();
    for (int i = 0; i < sections; ++i) {
        p = body->AppendNewPar(true);
        p->SetText(QStringLiteral("Abschnitt %1").arg(i + 1));
        const int32_t id = p->StartNewSection(false);
        for (TWPPagePropertyRange range : kRanges)
            for (TWPPagePropertyKind kind : {wpIsHeader, wpIsFooter})
                doc->Get(kind, range, id)
                    ->FirstPar()
                    ->SetText(QStringLiteral("Kopf- oder Fußzeile %1").arg(id));
    }
    edit->Memo()->SetDisplayedText(body);
    edit->CheckHasBody();
    edit->ReformatAll(true, false);
    return edit;
}

// The page faults of the process so far.
long MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

struct Measured {
    double open = 0, fill = 0, menu = 0;
    // Page faults of the opening and of the fills and menus, all rounds.
    long openFaults = 0, fillFaults = 0, menuFaults = 0;
    int listed = 0, menuEntries = 0;
};

Measured TimedSteps(TWPCustomRichText* edit, int sections) {
    Measured m;
    TWPManageHeaderFooterDlg dlg;
    long faults = MinorFaults();
    QElapsedTimer clock;
    clock.start();
    dlg.ExecuteFor(edit, QString::fromLatin1(kHeaderFooterParam));
    m.open = clock.nsecsElapsed() / 1e6;
    m.openFaults = MinorFaults() - faults;
    TWPManageHeaderFooter* form = dlg.Form();
    QCoreApplication::processEvents();
    // The window and its add menu as the user sees them, when asked for.
    if (const QString shots = qEnvironmentVariable("KESTO_DIALOG_PNG_DIR"); !shots.isEmpty()) {
        const QString size = QString::number(sections);
        form->grab().save(shots + QStringLiteral("/header_footer_manager_%1.png").arg(size));
        // At its own size: adjustSize would cut a top-level widget to two
        // thirds of the screen.
        QMenu* menu = form->BuildAddMenu(1);
        menu->resize(menu->sizeHint());
        menu->grab().save(shots + QStringLiteral("/header_footer_add_menu_%1.png").arg(size));
    }
    constexpr int rounds = 5;
    faults = MinorFaults();
    clock.restart();
    for (int k = 0; k < rounds; ++k)
        form->FillTextList();
    m.fill = clock.nsecsElapsed() / 1e6 / rounds;
    m.fillFaults = MinorFaults() - faults;
    m.listed = form->AllHeaderFooter->count();
    faults = MinorFaults();
    clock.restart();
    for (int k = 0; k < rounds; ++k)
        form->BuildAddMenu(1);
    m.menu = clock.nsecsElapsed() / 1e6 / rounds;
    m.menuFaults = MinorFaults() - faults;
    m.menuEntries = int(form->AddMenu->actions().size());
    form->CloseManager();
    return m;
}

// Each size's timed steps in a function of its own, so that callgrind can
// count one size alone (--toggle-collect='*TimedStepsAtTheLargeSize*') and
// show the steps' own counts within it.
KESTO_BENCH_KEPT_APART Measured TimedStepsAtTheSmallSize(TWPCustomRichText* edit, int sections) {
    return TimedSteps(edit, sections);
}
KESTO_BENCH_KEPT_APART Measured TimedStepsAtTheLargeSize(TWPCustomRichText* edit, int sections) {
    return TimedSteps(edit, sections);
}

Measured Run(int sections, bool large) {
    auto edit = MakeEditor(sections);
    return large ? TimedStepsAtTheLargeSize(edit.get(), sections)
                 : TimedStepsAtTheSmallSize(edit.get(), sections);
}

void BM_HeaderFooterManagerList(benchmark::State& state) {
    const bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
                                    {VerboraLayoutStartup, VerboraLayoutShutdown}};
    Measured a, b;
    for (auto _ : state) {
        a = Run(100, false);
        b = Run(200, true);
        if (a.listed != 600 || b.listed != 1200 || b.menuEntries != 201)
            state.SkipWithError("wrong list or menu");
        state.SetIterationTime((a.open + b.open + a.fill + b.fill + a.menu + b.menu) / 1000.0);
    }
    state.counters["open_ms_100"] = a.open;
    state.counters["open_ms_200"] = b.open;
    state.counters["open_ratio"] = a.open > 0 ? b.open / a.open : 0;
    state.counters["fill_ms_100"] = a.fill;
    state.counters["fill_ms_200"] = b.fill;
    state.counters["fill_ratio"] = a.fill > 0 ? b.fill / a.fill : 0;
    state.counters["menu_ms_100"] = a.menu;
    state.counters["menu_ms_200"] = b.menu;
    state.counters["menu_ratio"] = a.menu > 0 ? b.menu / a.menu : 0;
    state.counters["faults_100"] = double(a.openFaults + a.fillFaults + a.menuFaults);
    state.counters["faults_200"] = double(b.openFaults + b.fillFaults + b.menuFaults);
}

} // namespace

BENCHMARK(BM_HeaderFooterManagerList)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

KESTO_PROGRAM_HEAP_WIDGET_BENCHMARK_MAIN()
