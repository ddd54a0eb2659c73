// Importing a text-module collection of 2,000 and 10,000 modules into the
// settings database, the way the table window's import and the first start
// do it (the importer the file's extension chooses, after the import
// dialog): a stream file (".tbs"), an Excel workbook (".xls") and an
// SQLite exchange file (".kttbs"), each into an empty store and once more
// over the same modules (every module then updates its row). Prints the
// modules stored per second; an import of 10,000 modules is to take under
// two seconds.
#include "bench_app.h"
#include "bench_program.h"
#include "text_module_collection.h"

#include "app/school/school_units.h"
#include "app/school/text_modules.h"
#include "app/shell/app_units.h"
#include "app/shell/data_module.h"
#include "platform/sql_connection.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace kesto;

using verbora::bench::Source;
using verbora::bench::WriteCollection;

// A program with its settings database and the text-module store set up
// on it, as the program starts.
class Program {
public:
    Program() {
        verbora::bench::StartProgramServices(FRoot.path());
        RegisterSchoolUnits();
        TextbausteineStartup();
        FData = std::make_unique<TdmData>();
        FData->DBOpen();
    }
    ~Program() {
        FData.reset();
        TextbausteineShutdown();
        verbora::bench::StopProgramServices();
    }
    QString Folder() const { return FRoot.path(); }
    TKtTextbausteine& Store() { return *KtTextbausteine(); }
    void Empty() { FData->DBConnection.ExecSQL(QStringLiteral("DELETE FROM Textbausteine")); }

private:
    QTemporaryDir FRoot;
    std::unique_ptr<TdmData> FData;
};

void Import(TKtTextbausteine& store, Source kind, const QString& file) {
    switch (kind) {
    case Source::Tbs:
        store.ImportTBS(file, 1, 0, QString());
        break;
    case Source::Xls:
        store.ImportXLS(file, 1, 0, QString());
        break;
    case Source::Sqlite:
        store.ImportSQLite(file, 1, 0, QString());
        break;
    }
}

// range(0): modules in the file; range(1): 0 into an empty store, 1 over
// the same modules stored before (updates).
template <Source kind> void BM_Import(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool over = state.range(1) != 0;
    Program program;
    const char* ext = kind == Source::Tbs ? "tbs" : kind == Source::Xls ? "xls" : "kttbs";
    const QString file = program.Folder() + "/sammlung." + QString::fromLatin1(ext);
    WriteCollection(kind, file, n);
    for (auto _ : state) {
        state.PauseTiming();
        program.Empty();
        if (over) Import(program.Store(), kind, file);
        state.ResumeTiming();
        Import(program.Store(), kind, file);
    }
    if (program.Store().TBAnzahl() != n) state.SkipWithError("not every module was stored");
    state.counters["modules/s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_TEMPLATE(BM_Import, Source::Tbs)
    ->Args({2000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Import, Source::Xls)
    ->Args({2000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Import, Source::Sqlite)
    ->Args({2000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
