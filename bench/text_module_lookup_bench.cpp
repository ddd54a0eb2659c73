// Text-module expansion of long module texts and the pick window's grid on
// large collections. The expansion runs on a module text of 100 KB (and
// twice that) holding 1,000 placeholders and 1,000 "<a/b>" alternatives
// per 100 KB and a few tags no rule knows; the pick window fills its grid
// (rows sized to their contents) from a store of 5,000 and 10,000 modules
// in a settings database in a temporary folder.
#include "bench_app.h"
#include "bench_program.h"

#include "app/school/school_data.h"
#include "app/school/text_module_alternatives_reference.h"
#include "app/school/text_module_dialogs.h"
#include "app/school/text_module_lookup.h"
#include "app/school/text_modules.h"
#include "app/shell/data_module.h"
#include "platform/sql_connection.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace kesto;

// `kb` K characters of module text: per 100 K some 1,300 placeholders,
// 1,000 alternatives and 70 unknown tags.
QString ModuleText(int kb) {
    const QString sentences[] = {
        QStringLiteral("<Schülervorname> hat im <Halbjahr>. Halbjahr gut mitgearbeitet. "),
        QStringLiteral(
            "<Er/Sie> zeigte Ausdauer und Sorgfalt bei allen Aufgaben des Unterrichts. "),
        QStringLiteral("Am <Datum> lobte die Klasse <sein/ihr> Referat über die Heimat. "),
        QStringLiteral(
            "<Schülervornames> Beiträge waren <Text-Junge/Text-Mädchen> stets sachlich.# "),
    };
    QString t;
    int i = 0;
    while (t.size() < kb * 1024) {
        t += sentences[i % 4];
        if (i % 20 == 0) t += QStringLiteral("<Schulname3> ");
        ++i;
    }
    return t;
}

void BM_TrimTBString(benchmark::State& state) {
    const QString text = ModuleText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TKtTextbausteine::TrimTBString(text));
    state.counters["chars"] = double(text.size());
    state.counters["alternatives"] = double(text.count(u'/'));
}

// Alternatives of many kinds, each a few times, between unknown tags.
QString AlternativesText(int kb) {
    QString t;
    int i = 0;
    while (t.size() < kb * 1024) {
        t += QStringLiteral("<Name%1> sagt <er%2/sie%2> und <sein/ihr> Wort. ")
                 .arg(i % 50)
                 .arg(i % 300);
        ++i;
    }
    return t;
}

void BM_Alternatives(benchmark::State& state) {
    const QString text = AlternativesText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplaceAlternatives(text, QStringLiteral("W")));
}

void BM_AlternativesRestarting(benchmark::State& state) {
    const QString text = AlternativesText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RestartingAlternatives(text, false));
}

// The three steps of the expansion one by one on the same text.
void BM_ExpansionSteps(benchmark::State& state) {
    const QString text = ModuleText(int(state.range(0)));
    const TKtSchueler pupil;
    const TKtSchule school;
    const QString placed = ReplacePlaceholders(text, pupil, school);
    const QString chosen = ReplaceAlternatives(placed, pupil.Geschlecht);
    for (auto _ : state) {
        switch (state.range(1)) {
        case 0:
            benchmark::DoNotOptimize(ReplacePlaceholders(text, pupil, school));
            break;
        case 1:
            benchmark::DoNotOptimize(ReplaceAlternatives(placed, pupil.Geschlecht));
            break;
        default:
            benchmark::DoNotOptimize(NormaliseLineBreaks(chosen));
            break;
        }
    }
}

// Program services, settings store, text-module store and `rows` modules.
class ModuleDatabase {
public:
    explicit ModuleDatabase(int rows) {
        verbora::bench::StartProgramServices(FRoot.path());
        TextbausteineStartup();
        SetTextModuleSetup([] { KtTextbausteine()->Setup(); });
        FData = std::make_unique<TdmData>();
        FData->DBOpen();
        platform::SqlConnection& db = FData->DBConnection;
        db.StartTransaction();
        platform::SqlQuery q(&db);
        q.SetSQL(QStringLiteral("INSERT INTO Textbausteine (SammlungID, KZ, Text, Fachbereich, "
                                "Wertung, M) VALUES (1, :K, :T, :B, :W, 0)"));
        for (int i = 0; i < rows; ++i) {
            q.BindText(QStringLiteral("K"), QStringLiteral("k%1").arg(i));
            q.BindText(QStringLiteral("T"),
                       i % 7 == 0 ? QStringLiteral("{\\rtf1 Block %1}").arg(i)
                                  : QStringLiteral("<Schülervorname> hat Baustein %1 sehr gut "
                                                   "bearbeitet und <sein/ihr> Wissen gezeigt.")
                                        .arg(i));
            q.BindText(QStringLiteral("B"), QStringLiteral("Bereich %1").arg(i % 12));
            q.BindInteger(QStringLiteral("W"), i % 10);
            q.ExecSQL();
        }
        q.Close();
        db.Commit();
        KtTextbausteine()->SetFachbereiche();
    }
    ~ModuleDatabase() {
        FData.reset();
        SetTextModuleSetup({});
        TextbausteineShutdown();
        verbora::bench::StopProgramServices();
    }

private:
    QTemporaryDir FRoot;
    std::unique_ptr<TdmData> FData;
};

void BM_PickWindowFill(benchmark::State& state) {
    ModuleDatabase db(int(state.range(0)));
    TKtTextbausteine& store = *KtTextbausteine();
    store.ABereich.clear();
    store.AWertung = 0;
    TfrmTBSelect window(store);
    for (auto _ : state) {
        window.FillGrid();
        benchmark::DoNotOptimize(window.sgTB->rowCount());
    }
    state.counters["rows"] = double(window.sgTB->rowCount());
}

} // namespace

BENCHMARK(BM_TrimTBString)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpansionSteps)
    ->ArgsProduct({{100, 200}, {0, 1, 2}})
    ->ArgNames({"kchars", "step"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Alternatives)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlternativesRestarting)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickWindowFill)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

KESTO_WIDGET_BENCHMARK_MAIN()
