// What a language load costs: the 155 action captions and hints reloaded,
// and the texts of a dialog form loaded as it is made, on the program's
// own data. Both run at start-up and at every language change.
#include "bench_app.h"

#include "engine/accessories/action_styles.h"
#include "engine/accessories/language_control.h"
#include "engine/accessories/localization_interface.h"
#include "engine/accessories/radio_group.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <memory>

using namespace verbora;

namespace {

// The program's data, in German.
void LoadProgramData(TWPLanguageControl& store) {
    QFile data(QStringLiteral(KESTO_LOCALISATION_DATA));
    if (data.open(QIODevice::ReadOnly)) store.LoadFromStream(&data);
    store.SetGlobalLanguage(QStringLiteral("DE"));
}

void BM_LocalizeActionStrings(benchmark::State& state) {
    TWPLanguageControl store;
    LoadProgramData(store);
    WPActionStylesStartup();
    SetWPLocalizationInterface(std::make_unique<TWPLocalizationInterface>(store));
    for (auto _ : state)
        LocalizeActionStrings();
    SetWPLocalizationInterface(nullptr);
    WPActionStylesShutdown();
    state.SetItemsProcessed(state.iterations() * kActionStyleCount);
}
BENCHMARK(BM_LocalizeActionStrings)->Unit(benchmark::kMillisecond);

// A form of n controls (labels, buttons and radio groups in turn), its
// entries stored beside the program's forms.
void BM_LoadForm(benchmark::State& state) {
    const int n = int(state.range(0));
    TWPLanguageControl store;
    LoadProgramData(store);
    QDialog form;
    form.setObjectName(QStringLiteral("WPBenchForm"));
    for (int i = 0; i < n; ++i) {
        QWidget* w = nullptr;
        switch (i % 3) {
        case 0:
            w = new QLabel(QStringLiteral("Label %1:").arg(i), &form);
            break;
        case 1:
            w = new QPushButton(QStringLiteral("Button %1").arg(i), &form);
            break;
        default: {
            auto* g = new TWPRadioGroup(&form);
            g->setTitle(QStringLiteral("Group %1").arg(i));
            g->SetItems({QStringLiteral("a"), QStringLiteral("b")});
            w = g;
        }
        }
        w->setObjectName(QStringLiteral("Control%1").arg(i));
        w->setToolTip(QStringLiteral("Hint %1").arg(i));
    }
    store.SaveForm(QStringLiteral("VRBDlg/WPBenchForm"), &form, true, true, true);
    for (auto _ : state)
        store.LoadForm(QStringLiteral("VRBDlg/WPBenchForm"), &form, true, true, true);
    // Controls per second: the same for 100 and 200 controls when each
    // lookup costs the same whatever the size of the form.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LoadForm)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
