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

#include <algorithm>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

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

// The median of one measure over the runs of a size.
double Median(std::vector<Measured> runs, double Measured::*field) {
    std::sort(runs.begin(), runs.end(),
              [&](const Measured& x, const Measured& y) { return x.*field < y.*field; });
    return runs[runs.size() / 2].*field;
}

// Each iteration runs both sizes on new documents; the medians over the
// iterations are reported (a fill takes about a millisecond).
void BM_HeaderFooterManagerList(benchmark::State& state) {
    const bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
                                    {VerboraLayoutStartup, VerboraLayoutShutdown}};
    std::vector<Measured> a, b;
    for (auto _ : state) {
        a.push_back(Run(100, false));
        b.push_back(Run(200, true));
        if (a.back().listed != 600 || b.back().listed != 1200 || b.back().menuEntries != 201)
            state.SkipWithError("wrong list or menu");
        state.SetIterationTime((a.back().open + b.back().open + a.back().fill + b.back().fill +
                                a.back().menu + b.back().menu) /
                               1000.0);
    }
    const auto report = [&](const char* name, double Measured::*field) {
        const double small = Median(a, field), large = Median(b, field);
        state.counters[std::string(name) + "_ms_100"] = small;
        state.counters[std::string(name) + "_ms_200"] = large;
        state.counters[std::string(name) + "_ratio"] = small > 0 ? large / small : 0;
    };
    report("open", &Measured::open);
    report("fill", &Measured::fill);
    report("menu", &Measured::menu);
    const auto faults = [](const Measured& m) {
        return double(m.openFaults + m.fillFaults + m.menuFaults);
    };
    state.counters["faults_100"] = faults(a.back());
    state.counters["faults_200"] = faults(b.back());
}

} // namespace

BENCHMARK(BM_HeaderFooterManagerList)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

KESTO_PROGRAM_HEAP_WIDGET_BENCHMARK_MAIN()
