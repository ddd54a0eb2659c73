// The selection-list dialogs on lists of thousands of rows: filling the
// chooser, loading the list editor, and loading plus saving it (one
// transaction), and laying out the print preview's report. Each runs on a
// settings database in a temporary folder.
#include "bench_app.h"
#include "bench_program.h"

#include "app/shell/data_module.h"
#include "app/shell/main_program.h"
#include "app/shell/selection_list_edit.h"
#include "app/shell/selection_list_report.h"
#include "app/shell/selection_list_select.h"
#include "engine/editor/rtf_edit.h"
#include "platform/sql_connection.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

using namespace kesto;

// Program services, settings store and an open database with one list of
// `rows` entries.
class ListDatabase {
public:
    // The services are started on the temporary folder before the data module is created and
    // opened. Row i gets the name K followed by i and position i + 1, so 5,000 rows run from K0 at
    // position 1 to K4999 at position 5000.
    explicit ListDatabase(int rows) {
        verbora::bench::StartProgramServices(FRoot.path());
        FData = std::make_unique<TdmData>();
        FData->DBOpen();
        platform::SqlConnection& db = FData->DBConnection;
        // One transaction spans all the inserts, so the list is committed once and not row by row.
        db.StartTransaction();
        platform::SqlQuery q(&db);
        q.SetSQL(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, \"Pos\", Typ, "
                                "Aktiv) VALUES ('Liste', :Name, :VS, :Pos, 0, 1)"));
        for (int i = 0; i < rows; ++i) {
            q.BindText(QStringLiteral("Name"), QStringLiteral("K%1").arg(i));
            q.BindText(QStringLiteral("VS"), QStringLiteral("Eintrag Nummer %1").arg(i));
            q.BindInteger(QStringLiteral("Pos"), i + 1);
            q.ExecSQL();
        }
        q.Close();
        db.Commit();
    }
    platform::SqlConnection& Connection() { return FData->DBConnection; }
    ~ListDatabase() {
        // Members are destroyed only after this body has run, so the data module is released by
        // hand here; otherwise it would outlive the services it was created under.
        FData.reset();
        verbora::bench::StopProgramServices();
    }

private:
    // Declared before FData so that the folder exists first and is removed last, after the
    // database is released and the services are stopped.
    QTemporaryDir FRoot;
    std::unique_ptr<TdmData> FData;
};

void BM_ChooserFill(benchmark::State& state) {
    ListDatabase db(int(state.range(0)));
    for (auto _ : state) {
        TfrmDLGAuswahldatenDBSelect dlg;
        // The timer is set before execute because the click has to arrive from the event loop that
        // runs while the dialog is open. With dlg as its context it cannot fire on a destroyed
        // dialog.
        QTimer::singleShot(0, &dlg, [&] { dlg.ButtonOk()->click(); });
        benchmark::DoNotOptimize(dlg.execute(QStringLiteral("Liste"), QStringLiteral("K1"), true));
    }
    // The counter is multiplied by the iterations and divided by the time: 10 passes over 5,000
    // rows in 2 seconds give 25,000 rows/s.
    state.counters["rows/s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EditorLoad(benchmark::State& state) {
    ListDatabase db(int(state.range(0)));
    for (auto _ : state) {
        TfrmDLGAuswahldatenDBEdit dlg;
        QTimer::singleShot(0, &dlg, [&] { dlg.ButtonClose()->click(); });
        benchmark::DoNotOptimize(dlg.execute(QStringLiteral("Liste"), QString()));
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EditorLoadAndSave(benchmark::State& state) {
    ListDatabase db(int(state.range(0)));
    for (auto _ : state) {
        TfrmDLGAuswahldatenDBEdit dlg;
        QTimer::singleShot(0, &dlg, [&] {
            // The cell is changed before the click on Close, so closing has an edit to save.
            // item() returns null for a missing cell, so the list needs at least one row.
            dlg.Grid()->item(0, 2)->setText(QStringLiteral("geändert"));
            dlg.ButtonClose()->click();
        });
        benchmark::DoNotOptimize(dlg.execute(QStringLiteral("Liste"), QString()));
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

// The report of the list as the preview lays it out: the rows read from
// the query, the document built and laid out on its pages.
void BM_ReportLayout(benchmark::State& state) {
    KtEngineStartup();
    {
        // The inner block destroys the database, and with it stops the services, before the engine
        // is shut down below.
        ListDatabase db(int(state.range(0)));
        int32_t pages = 0;
        for (auto _ : state) {
            // Query and report are made anew in each pass, so the time includes reading the rows
            // and creating the editor.
            platform::SqlQuery q(&db.Connection());
            q.SetSQL(QStringLiteral("SELECT *, VS AS Bezeichnung FROM Einstellungen WHERE "
                                    "Kategorie = 'Liste' ORDER BY Kategorie, \"POS\", Name"));
            q.Open();
            std::unique_ptr<verbora::TWPCustomRtfEdit> report =
                verbora::TWPCustomRtfEdit::CreateDynamic();
            benchmark::DoNotOptimize(LayOutAuswahldatenReport(q, *report));
            // Read while the report still exists; the counter after the loop shows the page count
            // of the last pass.
            pages = report->PageCount();
            q.Close();
        }
        state.counters["pages"] = pages;
        state.counters["rows/s"] = benchmark::Counter(
            double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
    }
    KtEngineShutdown();
}

// Each Arg arrives as state.range(0). The second size is double the first, so work that grows
// linearly takes about twice as long.
BENCHMARK(BM_ChooserFill)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorLoad)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorLoadAndSave)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportLayout)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
