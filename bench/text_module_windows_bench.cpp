// The text-module windows on collections of thousands of modules: filling
// the table window (query, rows and row sizing, the sizing also apart),
// laying out the list report and exporting it as PDF, and taking over
// pasted rows into an empty collection and into one of 5,000 modules. Each
// runs on a settings database in a temporary folder.
#include "bench_app.h"
#include "bench_program.h"

#include "app/school/school_units.h"
#include "app/school/tb_list_report.h"
#include "app/school/tb_paste_table.h"
#include "app/school/tb_table_window.h"
#include "app/school/text_modules.h"
#include "app/shell/app_units.h"
#include "app/shell/data_module.h"
#include "app/shell/main_program.h"
#include "app/shell/main_window_export.h"
#include "engine/editor/rtf_edit.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/char_pos_array.h"
#include "platform/sql_connection.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace kesto;

// Program services, settings store, data module and the text-module store
// with `modules` modules in collection 1.
class ModuleDatabase {
public:
    explicit ModuleDatabase(int modules) {
        verbora::bench::StartProgramServices(FRoot.path());
        QDir().mkpath(FRoot.path() + "/docs");
        KtProg()->SetADir(FRoot.path() + "/docs");
        RegisterSchoolUnits();
        TextbausteineStartup();
        FData = std::make_unique<TdmData>();
        FData->DBOpen();
        Add(modules, QStringLiteral("M"));
    }
    void Add(int modules, const QString& prefix, int32_t collection = 1) {
        platform::SqlConnection& db = FData->DBConnection;
        db.StartTransaction();
        platform::SqlQuery q(&db);
        q.SetSQL(QStringLiteral("INSERT INTO Textbausteine (SammlungID, KZ, Text, Fachbereich, "
                                "Wertung, M) VALUES (:S, :K, :T, :B, :W, 0)"));
        for (int i = 0; i < modules; ++i) {
            q.BindInteger(QStringLiteral("S"), collection);
            q.BindText(QStringLiteral("K"), prefix + QString::number(i));
            q.BindText(QStringLiteral("T"),
                       QStringLiteral("<Schülervorname> arbeitet im Fach %1 stets aufmerksam und "
                                      "zuverlässig mit; Übungen gelingen ihm %2.")
                           .arg(i % 17)
                           .arg(i % 3 ? QStringLiteral("meist") : QStringLiteral("sicher")));
            q.BindText(QStringLiteral("B"), QStringLiteral("Fach%1").arg(i % 12));
            q.BindInteger(QStringLiteral("W"), i % 6);
            q.ExecSQL();
        }
        q.Close();
        db.Commit();
        Store().SetSammlungen();
        Store().SetFachbereiche();
    }
    TKtTextbausteine& Store() { return *KtTextbausteine(); }
    void Exec(const QString& sql) { FData->DBConnection.ExecSQL(sql); }
    QString Root() const { return FRoot.path(); }
    ~ModuleDatabase() {
        TextbausteineShutdown();
        FData.reset();
        verbora::bench::StopProgramServices();
        KtUnitEntries() = {};
    }

private:
    QTemporaryDir FRoot;
    std::unique_ptr<TdmData> FData;
};

void BM_TableWindowFill(benchmark::State& state) {
    ModuleDatabase db(int(state.range(0)));
    TfrmTBTabelle window(db.Store());
    window.resize(1000, 700);
    window.Prepare();
    for (auto _ : state)
        window.FillGrid();
    state.counters["rows"] = window.sgTB->rowCount();
    state.counters["rows/s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

// The row sizing alone, as a resize of the window runs it.
void BM_TableWindowRowSizing(benchmark::State& state) {
    ModuleDatabase db(int(state.range(0)));
    TfrmTBTabelle window(db.Store());
    window.resize(1000, 700);
    window.Prepare();
    for (auto _ : state)
        window.sgTB->resizeRowsToContents();
    state.counters["rows/s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

// The heap in use, bytes.
double HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

double MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_minflt);
}

// The list report as the preview lays it out: rows read, document built
// and laid out on its pages. Beside the time: the page faults of a run and
// the heap the laid-out report holds, in all and per module, with the live
// character positions apart (twice the modules should take twice of each).
void BM_ListReport(benchmark::State& state) {
    // KESTO_POSITIONS_BUDGET_MB sets the budget of live character positions
    // for the run (the program's is 8 MiB), to see what packing does at
    // these sizes.
    const size_t budget = verbora::WPCharPosLiveBudget();
    if (const int mb = qEnvironmentVariableIntValue("KESTO_POSITIONS_BUDGET_MB"); mb > 0)
        verbora::WPCharPosLiveBudget() = size_t(mb) << 20;
    KtEngineStartup();
    {
        ModuleDatabase db(int(state.range(0)));
        int32_t pages = 0;
        double held = 0, positions = 0;
        const double faults = MinorFaults();
        for (auto _ : state) {
            const double before = HeapInUse();
            const double positionsBefore = double(verbora::WPCharPosLiveBytes());
            std::unique_ptr<verbora::TWPCustomRtfEdit> report =
                verbora::TWPCustomRtfEdit::CreateDynamic();
            TTBListQuery query(db.Store());
            benchmark::DoNotOptimize(LayOutTBListReport(query, db.Store(), *report));
            pages = report->PageCount();
            state.PauseTiming();
            held = HeapInUse() - before;
            positions = double(verbora::WPCharPosLiveBytes()) - positionsBefore;
            state.ResumeTiming();
        }
        state.counters["pages"] = pages;
        state.counters["pages/s"] =
            benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
        state.counters["faults"] =
            benchmark::Counter(MinorFaults() - faults, benchmark::Counter::kAvgIterations);
        state.counters["heapMB"] = held / 1e6;
        // Per module: all the heap the laid-out report holds, and the part
        // of it that the live character positions take.
        state.counters["heapB/row"] = held / double(state.range(0));
        state.counters["posB/row"] = positions / double(state.range(0));
    }
    KtEngineShutdown();
    verbora::WPCharPosLiveBudget() = budget;
}

// The list report of 5,000 and of 10,000 modules, timed in turn in each
// iteration (two collections of one database), so that a drift of the
// machine's speed during the run meets both sizes alike. The counters are
// the medians of each size, in ms, their ratio and the median of the
// ratios of each turn.
void BM_ListReportScaling(benchmark::State& state) {
    KtEngineStartup();
    {
        ModuleDatabase db(5000);
        db.Add(10000, QStringLiteral("N"), 2);
        const auto layOut = [&db](int32_t collection) {
            db.Store().ASammlungID = collection;
            QElapsedTimer timer;
            timer.start();
            std::unique_ptr<verbora::TWPCustomRtfEdit> report =
                verbora::TWPCustomRtfEdit::CreateDynamic();
            TTBListQuery query(db.Store());
            benchmark::DoNotOptimize(LayOutTBListReport(query, db.Store(), *report));
            report.reset();
            return double(timer.nsecsElapsed()) / 1e6;
        };
        std::vector<double> small, large, pairs;
        for (auto _ : state) {
            small.push_back(layOut(1));
            large.push_back(layOut(2));
            pairs.push_back(large.back() / std::max(small.back(), 1e-9));
            if (qEnvironmentVariableIsSet("KESTO_BENCH_TRACE"))
                fprintf(stderr, "%.1f %.1f\n", small.back(), large.back());
        }
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        };
        state.counters["ms5000"] = median(small);
        state.counters["ms10000"] = median(large);
        state.counters["ratio"] = median(small) > 0 ? median(large) / median(small) : 0.0;
        // The ratio of each turn's two sizes, measured close together.
        state.counters["pairRatio"] = median(pairs);
        db.Store().ASammlungID = 1;
    }
    KtEngineShutdown();
}

// The PDF of a laid-out list of about state.range(0) pages.
void BM_ListPdf(benchmark::State& state) {
    KtEngineStartup();
    {
        // About 45 rows a page.
        ModuleDatabase db(int(state.range(0)) * 45);
        std::unique_ptr<verbora::TWPCustomRtfEdit> report =
            verbora::TWPCustomRtfEdit::CreateDynamic();
        TTBListQuery query(db.Store());
        LayOutTBListReport(query, db.Store(), *report);
        const QString file = db.Root() + QStringLiteral("/liste.pdf");
        double bytes = 0;
        for (auto _ : state) {
            verbora::TWPPDFPrinter pdf;
            pdf.Filename = file;
            pdf.FontMode = verbora::wpEmbedSubsetTrueType_UsedChar;
            pdf.Info.Title = QStringLiteral("Textbausteinsammlung");
            PaintPdfPages(*report, pdf);
            bytes = double(QFileInfo(file).size());
        }
        state.counters["pages"] = report->PageCount();
        state.counters["MB/100p"] = bytes / 1e6 * 100.0 / std::max(1, report->PageCount());
        state.counters["pages/s"] = benchmark::Counter(
            double(report->PageCount()), benchmark::Counter::kIsIterationInvariantRate);
    }
    KtEngineShutdown();
}

// "Übernehmen" of range(0) pasted rows with new codes into a collection of
// range(1) modules; they are deleted again between the runs.
void BM_PasteTakeOver(benchmark::State& state) {
    const int pasted = int(state.range(0));
    ModuleDatabase db(int(state.range(1)));
    QString text;
    for (int i = 0; i < pasted; ++i)
        text += QStringLiteral("P%1\tFach%2\t[Vorname] hat im Fach %2 gut gearbeitet.\t%3\n")
                    .arg(i)
                    .arg(i % 12)
                    .arg(i % 6);
    TfrmTBImportTabelle paste(db.Store());
    paste.PasteTableText(text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(paste.TakeOver());
        state.PauseTiming();
        db.Exec(QStringLiteral("DELETE FROM Textbausteine WHERE KZ LIKE 'P%'"));
        state.ResumeTiming();
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(pasted), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_TableWindowFill)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableWindowRowSizing)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListReport)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListReportScaling)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPdf)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PasteTakeOver)
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({1000, 5000})
    ->Args({2000, 5000})
    ->Unit(benchmark::kMillisecond);

} // namespace

KESTO_PROGRAM_HEAP_WIDGET_BENCHMARK_MAIN()
