// The formatting toolbar on the paths a user waits for.
//
// TrueType qualification: the font lists built from every installed
// family and each TrueType face qualified (asked for by name, its outline
// and OS/2 table read), as the first font list of a session does it once.
// Reported: ms for the whole run and the number of families and of
// qualified faces.
//
// UpdateSelection after a cursor move: the editor reports the style and the
// font at the cursor (vuvTyp, vuvName) and the toolbar shows them in its
// style and font-name boxes. The cursor alternates between two paragraphs
// whose style and font sit in the second half of the lists, so every call
// looks the item up and none refills (the items are there). A document with
// 500 styles and 300 fonts and one with 1,000 and 600; reported: µs per
// call for each and the ratio (linear lookups give 2; the target is at
// most 2.2).
#include "bench_app.h"
#include "engine/accessories/font_list.h"
#include "engine/accessories/tool_combo_toolbar.h"
#include "engine/document/document_collection.h"
#include "engine/editor/editor_startup.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace verbora;

namespace {

void BM_TrueTypeQualification(benchmark::State& state) {
    double ms = 0;
    int families = 0, qualified = 0;
    for (auto _ : state) {
        FreeFontLists();
        QElapsedTimer clock;
        clock.start();
        QStringList names;
        CheckFontCapabilities(&names, false);
        ms = clock.nsecsElapsed() / 1e6;
        families = WPTrueTypeFontList().Count() + WPOtherFontList().Count();
        qualified = int(names.size());
        benchmark::DoNotOptimize(names.size());
    }
    state.counters["ms"] = ms;
    state.counters["families"] = families;
    state.counters["qualified"] = qualified;
}
// Done once: the lists are built once per session.
BENCHMARK(BM_TrueTypeQualification)->Iterations(1)->Unit(benchmark::kMillisecond);

// A toolbar with its style and font boxes, bound to an editor whose
// document has the given numbers of paragraph styles and fonts.
struct SelectionSetup {
    std::unique_ptr<TWPCustomRichText> edit;
    std::unique_ptr<TWPCustomToolPanel> toolbar;
    TWPTBCombo* style = nullptr;
    TWPTBCombo* font = nullptr;
    QString styleA, styleB, fontA, fontB;

    SelectionSetup(int styles, int fonts) {
        edit = std::make_unique<TWPCustomRichText>();
        TWPRTFStyleCollection* sheet = edit->GetRTData()->RTFProps()->ParStyles();
        for (int i = 0; i < styles; ++i)
            sheet->AddStyle(QStringLiteral("Vorlage %1").arg(i, 4, 10, QLatin1Char('0')));
        edit->CheckHasBody();
        toolbar = std::make_unique<TWPCustomToolPanel>();
        toolbar->SetRTFedit(edit.get());
        const TWPToolComboSettingsSource settings = [] { return TWPToolComboSettings(); };
        style = CreateToolbarCombo(toolbar.get(), QStringLiteral("1a"), settings);
        font = CreateToolbarCombo(toolbar.get(), QStringLiteral("1b"), settings);
        font->clear();
        QStringList names;
        for (int i = 0; i < fonts; ++i)
            names.append(QStringLiteral("Schrift %1").arg(i, 4, 10, QLatin1Char('0')));
        font->addItems(names);
        styleA = QStringLiteral("Vorlage %1").arg(styles * 3 / 4, 4, 10, QLatin1Char('0'));
        styleB = QStringLiteral("Vorlage %1").arg(styles - 1, 4, 10, QLatin1Char('0'));
        fontA = names[fonts * 3 / 4];
        fontB = names[fonts - 1];
        // The first report fills the style list.
        ShowToolbarStyleName(style, edit.get(), styleA, false);
    }

    // Microseconds per report, alternating between two cursor places.
    double Run(int moves) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < moves; ++i) {
            const bool b = i & 1;
            ShowToolbarStyleName(style, edit.get(), b ? styleB : styleA, false);
            ShowToolbarFontName(font, b ? fontB : fontA);
        }
        benchmark::DoNotOptimize(style->currentIndex() + font->currentIndex());
        return clock.nsecsElapsed() / 1e3 / (2.0 * moves);
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_UpdateSelectionStyleAndFont(benchmark::State& state) {
    const bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
                                    {VerboraLayoutStartup, VerboraLayoutShutdown}};
    SelectionSetup small(500, 300), large(1000, 600);
    std::vector<double> us500, us1000;
    for (auto _ : state) {
        us500.push_back(small.Run(200));
        us1000.push_back(large.Run(200));
    }
    const size_t countSmall = size_t(small.style->count()),
                 countLarge = size_t(large.style->count());
    state.counters["us_500s_300f"] = Median(us500);
    state.counters["us_1000s_600f"] = Median(us1000);
    state.counters["ratio"] = Median(us1000) / std::max(Median(us500), 1e-9);
    state.counters["style_items"] = double(countSmall);
    state.counters["style_items_2"] = double(countLarge);
}
BENCHMARK(BM_UpdateSelectionStyleAndFont)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN();
